// Notifications and SOE requests of other apps against ttusim over a real
// broker: each kind reaching its callback with the topic's model and device
// and the body's fields, dropped kinds, field limits, the publishers' exact
// topics and bodies, trans mode, a callback publishing while an exchange
// waits, and SOE requests becoming records of the SOE queues.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dbc_fixture.h"
#include "ttuapp/hdb.h"
#include "wire_helpers.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// What the callbacks saw, in arrival order.
struct Arrival {
  std::string kind;  // "changed", "read", "write", "control"
  // "<null>" here means that the callback was given a null pointer. For "control" both are empty,
  // because that callback receives its names inside the record.
  std::string model, dev;
  // A copy of the callback's record, so that later checks on the test thread do not read through a
  // pointer meant for the callback. It stays zero for "changed" and "control".
  TDbcParamNotify pairs;
  // Filled for "control" only, and zero for the other kinds.
  TDbcDevCtrl ctrl;
};

// Log shared by the receive thread, which adds, and the test thread, which waits and reads; mu
// guards the list. The entries are held by pointer, so a reference from at() stays valid when the
// vector grows and moves its elements.
struct Seen {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::unique_ptr<Arrival>> all;

  void add(std::unique_ptr<Arrival> a) {
    {
      std::lock_guard<std::mutex> g(mu);
      all.push_back(std::move(a));
    }
    // Called after the inner block has released the mutex, so a woken waiter can take it at once.
    cv.notify_all();
  }
  // Waits until n arrivals were seen.
  bool wait(size_t n, milliseconds timeout = milliseconds(3000)) {
    std::unique_lock<std::mutex> g(mu);
    // The condition is tested before sleeping, so arrivals that came before the call count too. n
    // is the total in the log, not the number of new ones: a test that waited for 2 waits for 3 to
    // get one more. The result is false if the time runs out.
    return cv.wait_for(g, timeout, [&] { return all.size() >= n; });
  }
  size_t size() {
    std::lock_guard<std::mutex> g(mu);
    return all.size();
  }
  const Arrival &at(size_t i) {
    std::lock_guard<std::mutex> g(mu);
    // An index without an arrival throws, so tests wait first. The reference outlives the lock,
    // which works because entries are neither changed nor removed once added.
    return *all.at(i);
  }
};

// Never deleted, so a callback that still runs on the receive thread while the program ends finds
// a live mutex. The tests read from index 0 and so rely on starting with an empty log.
Seen &Calls() {
  static Seen *s = new Seen;
  return *s;
}

// Clears both records first, so fields that a callback does not supply read as zero or as empty
// texts. A null name is turned into a visible text, because building a std::string from a null
// pointer is not allowed.
std::unique_ptr<Arrival> NewArrival(const char *kind, const char *model, const char *dev) {
  auto a = std::make_unique<Arrival>();
  memset(&a->pairs, 0, sizeof a->pairs);
  memset(&a->ctrl, 0, sizeof a->ctrl);
  a->kind = kind;
  a->model = model ? model : "<null>";
  a->dev = dev ? dev : "<null>";
  return a;
}

// A change notification brings no pairs, only the names taken from its topic.
void OnChanged(const char *model, const char *dev) {
  Calls().add(NewArrival("changed", model, dev));
}

void OnRead(const char *model, const char *dev, TDbcParamNotify *n) {
  auto a = NewArrival("read", model, dev);
  // The whole record is copied, including the part after nCount, so tests can also check that
  // unused entries stayed empty.
  a->pairs = *n;
  Calls().add(std::move(a));
}

void OnWrite(const char *model, const char *dev, TDbcParamNotify *n) {
  auto a = NewArrival("write", model, dev);
  a->pairs = *n;
  Calls().add(std::move(a));
}

void OnControl(TDbcDevCtrl *c) {
  auto a = NewArrival("control", "", "");
  a->ctrl = *c;
  Calls().add(std::move(a));
}

// The tests call this before Start(), so no notification can arrive while its kind still has no
// callback.
void RegisterAll() {
  DBC_SetParamNotifyFunPtr(OnChanged);
  DBC_SetParamReadNotifyFunPtr(OnRead);
  DBC_SetParamWriteNotifyFunPtr(OnWrite);
  DBC_SetDevCtrlNotifyFunPtr(OnControl);
}

class DbcNotify : public DbcTest {
 protected:
  // A ttusim command that must be accepted.
  void Command(const std::string &json) {
    // The newest message on the control peer is taken as the answer to this command. An ASSERT in
    // this helper leaves the helper only, and the calling test goes on, so a refused command
    // usually shows up a second time as a missing arrival.
    Control(json);
    std::vector<Message> acks = control->messages();
    ASSERT_FALSE(acks.empty());
    EXPECT_NE(acks.back().payload.find("\"ok\":true"), std::string::npos) << json << "\n"
                                                                          << acks.back().payload;
  }
  // The argument is the inside of a JSON object without its braces. Nothing is escaped, so it has
  // to be valid JSON text as it stands.
  void Notify(const std::string &members) { Command(R"({"cmd":"notify",)" + members + "}"); }
};

// Five notifications cover all four callbacks, with both directions of the control kind. The
// checks rely on arrival order: index 0 is the change, 1 the read, 2 the write, and 3 and 4 are
// the controls.
TEST_F(DbcNotify, EachKindReachesItsCallbackWithTopicAndBodyFields) {
  RegisterAll();
  Start();
  Notify(R"("kind":"parameter","from":"app2","model":"m1","dev":"d1")");
  Notify(
      R"("kind":"parameter_read","from":"app2","model":"m2","dev":"d2","type":"response",)"
      R"("body":[{"name":"n1","value":"v1"},"skipped",{"name":"n2","value":"v2"},{"name":"n3"}]})");
  Notify(R"("kind":"parameter_write","model":"m3","dev":"d3","body":[{"name":"w","value":"1"}])");
  Notify(R"("kind":"control","model":"m4","dev":"d4","type":"response",)"
         R"("body":{"cmd_obj":"breaker","cmd_code":"open","result_code":5}})");
  Notify(R"("kind":"control","model":"m5","dev":"d5","type":"request",)"
         R"("body":{"cmd_obj":"o","cmd_code":"c","result_code":"5"}})");
  // Has to come before the first at(), because the arrivals are added by another thread.
  ASSERT_TRUE(Calls().wait(5));

  const Arrival &changed = Calls().at(0);
  EXPECT_EQ(changed.kind, "changed");
  EXPECT_EQ(changed.model, "m1");
  EXPECT_EQ(changed.dev, "d1");

  const Arrival &read = Calls().at(1);
  EXPECT_EQ(read.kind, "read");
  EXPECT_EQ(read.model + "/" + read.dev, "m2/d2");
  // Only "type":"response" gives 1 in this test. "request" and a missing type both give 0, as the
  // checks below show.
  EXPECT_EQ(+read.pairs.bIsResponse, 1);
  ASSERT_EQ(+read.pairs.nCount, 3);  // the string element is skipped
  EXPECT_EQ(F(read.pairs.items[0].szName) + "=" + F(read.pairs.items[0].szValue), "n1=v1");
  EXPECT_EQ(F(read.pairs.items[1].szName) + "=" + F(read.pairs.items[1].szValue), "n2=v2");
  // A pair without "value" is kept and counted, with an empty value, whereas an element that is no
  // object is left out.
  EXPECT_EQ(F(read.pairs.items[2].szName) + "=" + F(read.pairs.items[2].szValue), "n3=");

  const Arrival &write = Calls().at(2);
  EXPECT_EQ(write.kind, "write");
  EXPECT_EQ(write.model + "/" + write.dev, "m3/d3");
  EXPECT_EQ(+write.pairs.bIsResponse, 0);  // no "type"
  ASSERT_EQ(+write.pairs.nCount, 1);
  EXPECT_EQ(F(write.pairs.items[0].szName), "w");

  const TDbcDevCtrl &c = Calls().at(3).ctrl;
  EXPECT_EQ(F(c.szModel) + "/" + F(c.szDev), "m4/d4");
  EXPECT_EQ(+c.bIsResponse, 1);
  EXPECT_EQ(F(c.szCmdObj), "breaker");
  EXPECT_EQ(F(c.szCmdCode), "open");
  EXPECT_EQ(+c.nResultCode, 5);
  const TDbcDevCtrl &c2 = Calls().at(4).ctrl;
  EXPECT_EQ(+c2.bIsResponse, 0);
  EXPECT_EQ(+c2.nResultCode, 0);  // a text is not a number
  // The exact total shows that no notification reached a second callback as well.
  EXPECT_EQ(Calls().size(), 5u);
}

TEST_F(DbcNotify, UnregisteredKindsAreDropped) {
  DBC_SetParamNotifyFunPtr(OnChanged);
  DBC_SetDevCtrlNotifyFunPtr(OnControl);
  DBC_SetDevCtrlNotifyFunPtr(nullptr);  // unregistered again
  Start();
  Notify(R"("kind":"parameter_read","model":"m","dev":"d","body":[{"name":"a","value":"b"}])");
  Notify(R"("kind":"parameter_write","model":"m","dev":"d"})");
  Notify(R"("kind":"control","model":"m","dev":"d","body":{"cmd_obj":"o","cmd_code":"c"}})");
  // Arrivals are handled in order: once this one is seen, the others were dropped.
  Notify(R"("kind":"parameter","model":"last","dev":"one")");
  // Waiting for the one registered kind stands in for waiting for nothing: the three dropped ones
  // were sent earlier.
  ASSERT_TRUE(Calls().wait(1));
  std::this_thread::sleep_for(milliseconds(100));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls().at(0).model, "last");
}

// Body texts and topic names are cut by different rules. A body text may fill all 64 bytes of its
// field and then has no terminator. A topic level keeps 63 characters and is terminated. Code that
// reads the body fields must therefore stop at their width.
TEST_F(DbcNotify, TextsAreCutToTheirFieldsAndPairsToTheCapacity) {
  RegisterAll();
  Start();
  std::string pairs;
  for (int i = 0; i < 200; ++i)
    pairs += std::string(i ? "," : "") + R"({"name":"n)" + std::to_string(i) + R"(","value":"v"})";
  Notify(R"("kind":"parameter_read","model":"m","dev":"d","body":[)" + pairs + "]");
  const std::string long80(80, 'L');
  Notify(R"("kind":"parameter_write","model":")" + std::string(100, 'M') +
         R"(","dev":"d",)"
         R"("body":[{"name":")" +
         long80 + R"(","value":")" + long80 + R"("}])");
  // The 64 letters of the code fit exactly, which is the largest text that loses nothing. The
  // number 1e20 lies far beyond the range of an int.
  Notify(R"("kind":"control","model":"m","dev":"d","body":{"cmd_obj":")" + long80 +
         R"(","cmd_code":")" + std::string(64, 'C') + R"(","result_code":1e20}})");
  ASSERT_TRUE(Calls().wait(3));

  const TDbcParamNotify &many = Calls().at(0).pairs;
  // Of the 200 pairs the first 128 are kept, so the last one is n127. The surplus is dropped
  // without refusing the notification.
  EXPECT_EQ(+many.nCount, DBC_NOTIFY_PAIRS_MAX);
  EXPECT_EQ(F(many.items[127].szName), "n127");

  const Arrival &w = Calls().at(1);
  EXPECT_EQ(w.model, std::string(63, 'M'));  // a topic level keeps 63 characters
  // Built with an explicit length, because the field has no zero byte at which a plain conversion
  // would stop.
  EXPECT_EQ(std::string(w.pairs.items[0].szName, 64), std::string(64, 'L'));  // no terminator
  EXPECT_EQ(std::string(w.pairs.items[0].szValue, 64), std::string(64, 'L'));
  // The 80-character texts end at their fields and do not run on into the next pair.
  EXPECT_EQ(w.pairs.items[1].szName[0], '\0');

  const TDbcDevCtrl &c = Calls().at(2).ctrl;
  EXPECT_EQ(std::string(c.szCmdObj, 64), std::string(64, 'L'));
  EXPECT_EQ(std::string(c.szCmdCode, 64), std::string(64, 'C'));
  EXPECT_EQ(+c.nResultCode, 0);  // out of range: left alone
}

// Counting from 0, the model is level 5 of a topic and the device level 6. Raw publishes are used
// because the notify command builds full topics by itself. A missing level gives an empty text,
// and levels after the device are ignored.
TEST_F(DbcNotify, TopicsWithTooFewLevelsGiveEmptyModelAndDevice) {
  RegisterAll();
  Start();
  Command(
      R"({"cmd":"publish","topic":"app2/notify/event/*/parameter/m1","payload":{"token":"t","body":[]}})");
  Command(
      R"({"cmd":"publish","topic":"app2/notify/event/*/control/mc","payload":{"token":"t","body":{}}})");
  Command(
      R"({"cmd":"publish","topic":"app2/notify/event/*/parameter_read/m/d/extra","payload":{"body":[]}})");
  ASSERT_TRUE(Calls().wait(3));
  EXPECT_EQ(Calls().at(0).model, "m1");
  EXPECT_EQ(Calls().at(0).dev, "");
  EXPECT_EQ(F(Calls().at(1).ctrl.szModel), "mc");
  EXPECT_EQ(F(Calls().at(1).ctrl.szDev), "");
  EXPECT_EQ(Calls().at(2).model + "/" + Calls().at(2).dev, "m/d");

  // With fewer than three levels the function returns 0 and leaves both buffers alone. From three
  // levels on it returns 1 and writes both, even if only as empty texts: "a/b/c" gives two empty
  // names.
  struct Case {
    const char *topic;
    int result;
    const char *model;
    const char *dev;
  } cases[] = {
      {"a/b", 0, "keep", "keep"},
      {"a", 0, "keep", "keep"},
      {"a/b/c", 1, "", ""},
      {"s/notify/event/*/parameter/m", 1, "m", ""},
      {"s/notify/event/*/parameter/m/d", 1, "m", "d"},
      {"s/notify/event/*/parameter/m/d/e/f", 1, "m", "d"},
  };
  for (const Case &c : cases) {
    char model[64], dev[64];
    // The preset text tells an untouched buffer from one set to an empty text.
    snprintf(model, sizeof model, "keep");
    snprintf(dev, sizeof dev, "keep");
    EXPECT_EQ(GetNotifyParamModelAndDev(c.topic, model, dev), c.result) << c.topic;
    EXPECT_STREQ(model, c.model) << c.topic;
    EXPECT_STREQ(dev, c.dev) << c.topic;
  }
}

// Every publisher is run through the same checks: topic, indentation, the two leading members, and
// then the remaining body as fixed text.
TEST_F(DbcNotify, PublishersSendExactTopicsAndIndentedBodies) {
  Start();
  Peer sniffer(broker.address(), "sniffer");
  sniffer.subscribe("app1/notify/#");
  TDbcNameValue pairs[3];
  memset(pairs, 0, sizeof pairs);
  snprintf(pairs[0].szName, sizeof pairs[0].szName, "Ua");
  snprintf(pairs[0].szValue, sizeof pairs[0].szValue, "220.1");
  // The publisher has to stop after 64 bytes, since the next field follows directly. The expected
  // text has exactly 64 letters.
  memset(pairs[1].szName, 'N', 64);  // full width, no terminator
  // The doubled signs make snprintf store "%s%d". A publisher that used the value as a format
  // string would change it, while the expected body has it letter for letter.
  snprintf(pairs[1].szValue, sizeof pairs[1].szValue, "%%s%%d");
  // Stands just after the two pairs that are passed on. If the count were ignored, this name would
  // appear in the body.
  snprintf(pairs[2].szName, sizeof pairs[2].szName, "not sent");
  const std::string n64(64, 'N');
  const std::string pairsJson =
      R"([{"name":"Ua","value":"220.1"},{"name":")" + n64 + R"(","value":"%s%d"}])";
  // One call with its topic and its body, the latter without token and timestamp. Counts of 0 and
  // -3 are both expected to give an empty list, so a negative count is not an error.
  struct Case {
    std::function<int()> call;
    const char *topic;
    std::string members;
  } cases[] = {
      {[] { return DBC_NotifyParamChanged("meter", "dev1"); },
       "app1/notify/event/*/parameter/meter/dev1", R"({"body":[]})"},
      {[&] { return DBC_NotifyReadDevParam("meter", "dev1", pairs, 2); },
       "app1/notify/event/*/parameter_read/meter/dev1",
       R"({"type":"request","body":)" + pairsJson + "}"},
      {[&] { return DBC_NotifyReadDevParamResp("m", "d", pairs, 2); },
       "app1/notify/event/*/parameter_read/m/d", R"({"type":"response","body":)" + pairsJson + "}"},
      {[&] { return DBC_NotifyWriteDevParam("m", "d", pairs, 0); },
       "app1/notify/event/*/parameter_write/m/d", R"({"type":"request","body":[]})"},
      {[&] { return DBC_NotifyWriteDevParamResp("m", "d", pairs, -3); },
       "app1/notify/event/*/parameter_write/m/d", R"({"type":"response","body":[]})"},
      {[] { return DBC_NotifyDevCtrl("m", "d", "breaker", "close"); },
       "app1/notify/event/*/control/m/d",
       R"({"type":"request","body":{"cmd_obj":"breaker","cmd_code":"close"}})"},
      {[] { return DBC_NotifyDevCtrlResp("m", "d", "breaker", "close", -7); },
       "app1/notify/event/*/control/m/d",
       R"({"type":"response","body":{"cmd_obj":"breaker","cmd_code":"close","result_code":-7}})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    // Several cases share a topic, and the wait below accepts any. Without clearing, the message
    // of the case before would be found again.
    sniffer.clear();
    ASSERT_EQ(c.call(), 0);
    Message m;
    ASSERT_TRUE(sniffer.waitFor("#", &m, seconds(3)));
    EXPECT_EQ(m.topic, c.topic);
    Json j = Parse(m.payload);
    // Makes sure that two members exist before child and next are followed below.
    ASSERT_TRUE(j && j->child && j->child->next) << m.payload;
    // Indented as the library prints requests.
    char *indented = cJSON_Print(j.get());
    // Parsing and printing again gives the same text only if the publisher used the library's own
    // indented layout.
    EXPECT_EQ(m.payload, indented);
    cJSON_free(indented);
    EXPECT_STREQ(j->child->string, "token");
    EXPECT_TRUE(Shaped(j->child->valuestring, "*_*")) << j->child->valuestring;
    EXPECT_STREQ(j->child->next->string, "timestamp");
    EXPECT_TRUE(Shaped(j->child->next->valuestring, "####-##-##T##:##:##.###+0800"));
    // The two changing members are removed after their checks, not before, since those checks find
    // them by position as first and second. What is left is the same on every run and can be
    // compared as a whole.
    cJSON_DeleteItemFromObjectCaseSensitive(j.get(), "token");
    cJSON_DeleteItemFromObjectCaseSensitive(j.get(), "timestamp");
    EXPECT_EQ(Print(j.get()), c.members);
  }
}

TEST_F(DbcNotify, PublisherFailures) {
  // Not connected: -1 without a message.
  testing::internal::CaptureStdout();
  // Start() has not been called yet, so there is no connection. This failure is silent, unlike the
  // null arguments below, which print a line.
  EXPECT_EQ(DBC_NotifyParamChanged("m", "d"), -1);
  EXPECT_EQ(DBC_NotifyDevCtrlResp("m", "d", "o", "c", 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  Start();
  // Each case passes one null that the call cannot do without: a model, a pair list with a count
  // of 1, a device, a command object. The response form of the write call prints the same line as
  // its request form.
  struct Case {
    std::function<int()> call;
    const char *line;
  } cases[] = {
      {[] { return DBC_NotifyParamChanged(nullptr, "d"); },
       "[app1] DBC_NotifyParamChanged() error!\n"},
      {[] { return DBC_NotifyReadDevParam("m", "d", nullptr, 1); },
       "[app1] DBC_NotifyReadDevParam() error!\n"},
      {[] { return DBC_NotifyWriteDevParamResp("m", nullptr, nullptr, 0); },
       "[app1] DBC_NotifyWriteDevParam() error!\n"},
      {[] { return DBC_NotifyDevCtrl("m", "d", nullptr, "c"); },
       "[app1] DBC_NotifyDevCtrl() error!\n"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    // The result is kept and judged after the capture has ended. A failure report printed during
    // the capture would go into the captured text and not to the console.
    const int rc = c.call();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(rc, -1) << c.line;
  }
}

// The app's own subscription also matches what it publishes, so a callback must expect
// notifications sent by its own process. The response mark and the pair survive the way out and
// back.
TEST_F(DbcNotify, AppReceivesItsOwnNotification) {
  RegisterAll();
  Start();
  TDbcNameValue p;
  memset(&p, 0, sizeof p);
  snprintf(p.szName, sizeof p.szName, "k");
  snprintf(p.szValue, sizeof p.szValue, "v");
  ASSERT_EQ(DBC_NotifyParamChanged("own", "dev"), 0);
  ASSERT_EQ(DBC_NotifyWriteDevParamResp("own", "dev", &p, 1), 0);
  ASSERT_TRUE(Calls().wait(2));
  EXPECT_EQ(Calls().at(0).kind + " " + Calls().at(0).model + "/" + Calls().at(0).dev,
            "changed own/dev");
  const Arrival &w = Calls().at(1);
  EXPECT_EQ(w.kind, "write");
  EXPECT_EQ(+w.pairs.bIsResponse, 1);
  EXPECT_EQ(F(w.pairs.items[0].szName) + "=" + F(w.pairs.items[0].szValue), "k=v");
}

// The notification subscriptions carry the user and terminal levels in
// trans mode, so other apps' notifications (and the app's own) arrive.
TEST_F(DbcNotify, TransModeNotificationsReachTheCallbacks) {
  RegisterAll();
  // Set before Start(), so the connection and its subscriptions are made in this mode.
  DBC_SetRunMode(1);
  Start();
  Peer sniffer(broker.address(), "sniffer");
  sniffer.subscribe("#");
  // The prefix puts two more levels in front of the sender's name. Model and device must still be
  // found correctly, although each of them now stands two levels further back.
  Notify(R"("kind":"parameter","from":"app2","prefix":"USERID/TTUID","model":"tm","dev":"td")");
  Notify(R"("kind":"control","from":"app2","prefix":"USERID/TTUID","model":"cm","dev":"cd",)"
         R"("body":{"cmd_obj":"o","cmd_code":"c"}})");
  ASSERT_TRUE(Calls().wait(2));
  EXPECT_EQ(Calls().at(0).model + "/" + Calls().at(0).dev, "tm/td");
  EXPECT_EQ(F(Calls().at(1).ctrl.szModel) + "/" + F(Calls().at(1).ctrl.szDev), "cm/cd");
  EXPECT_EQ(F(Calls().at(1).ctrl.szCmdObj), "o");

  ASSERT_EQ(DBC_NotifyParamChanged("own", "dev"), 0);
  // Publishing follows the mode too. In this topic "own" is level 7 counted from 0, where it would
  // be level 5 without the prefix.
  EXPECT_TRUE(
      sniffer.waitFor("USERID/TTUID/app1/notify/event/*/parameter/own/dev", nullptr, seconds(3)));
  ASSERT_TRUE(Calls().wait(3));
  EXPECT_EQ(Calls().at(2).model + "/" + Calls().at(2).dev, "own/dev");
}

// A callback runs on the receive thread while another thread's exchange
// waits for its answer under the client lock: the callback's publish must
// not wait for that lock, or the answer could not be dispatched.
TEST_F(DbcNotify, CallbackPublishesWhileAnExchangeWaits) {
  // Static, because the callback is a plain function pointer and its lambda can capture nothing.
  // Atomic, because the receive thread writes them and the test thread reads them. The 99 means
  // that the callback has not run, as the publishers checked here return 0 or -1.
  static std::atomic<int> publishResult{99};
  static std::atomic<Clock::rep> publishedAt{0};
  DBC_SetParamNotifyFunPtr([](const char *, const char *) {
    publishResult = DBC_NotifyDevCtrlResp("m", "d", "from", "callback", 0);
    publishedAt = Clock::now().time_since_epoch().count();
  });
  // The answer to the version request is held back for 1200 ms, which leaves time for a
  // notification in between. A publish that waited for the client lock could end only around the
  // end of the call, and so inside the 300 ms margin checked below.
  Start({"--version", "7.7", "--fault", "version:delay=1200"});
  Peer sniffer(broker.address(), "sniffer");
  sniffer.subscribe("app1/dataCenter/JSON/get/request/version");
  sniffer.subscribe("app1/notify/event/*/control/#");

  TDbcVersion v;
  memset(&v, 0, sizeof v);
  std::atomic<int> rc{99};
  Clock::time_point done;
  std::thread caller([&] {
    rc = DBC_get_version(&v, 4000);
    // Written by the caller thread and read after join(), which orders the two accesses, so a
    // plain variable is enough.
    done = Clock::now();
  });
  // Seeing the request on the broker proves that the exchange has begun. A notification sent
  // earlier might be handled before the lock is taken and would test nothing.
  ASSERT_TRUE(sniffer.waitFor("app1/dataCenter/JSON/get/request/version", nullptr, seconds(3)));
  Notify(R"("kind":"parameter","model":"m","dev":"d")");
  caller.join();

  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(v.szVersion, "7.7");
  EXPECT_EQ(publishResult, 0);
  // Still 0 if the callback never ran, and 0 would pass the comparison that follows.
  ASSERT_NE(publishedAt, 0);
  // The callback's publish ended well before the delayed answer released the caller.
  EXPECT_LT(publishedAt.load(), (done - milliseconds(300)).time_since_epoch().count());
  Message m;
  // The callback's result says only that the publish was accepted; this shows that the message
  // really reached the broker.
  ASSERT_TRUE(sniffer.waitFor("app1/notify/event/*/control/m/d", &m, seconds(3)));
  EXPECT_NE(m.payload.find("\"callback\""), std::string::npos);
}

// ---- SOE requests ----

class DbcSoeRequest : public DbcNotify {
 protected:
  // Receiving mode is asked for before the connection, as the SOE store's
  // start does; the test reads the queues with a reader of its own.
  void StartReceiving() {
    ASSERT_EQ(RDB_SOE_Init(1), 1);
    // Opened before any request is sent, so every record of the test is unread for this reader.
    reader = RTDB_SOE_OpenDatabase("TEST");
    Start();
    ASSERT_EQ(g_bSetSoeSub, 1);
  }
  // Like Notify, takes the inside of the object without its braces.
  void Soe(const std::string &members) { Command(R"({"cmd":"soe",)" + members + "}"); }
  // The records queued so far, all kinds in the order added.
  std::vector<TSoe> Records(size_t atLeast) {
    // A time-out is not reported here: whatever was queued is returned, and the caller checks the
    // number. Reading uses the records up, so a second call returns only newer ones.
    WaitUntil(
        [&] {
          return RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_ALL) >= static_cast<int32_t>(atLeast);
        },
        seconds(3));
    std::vector<TSoe> out;
    TSoe rec;
    while (RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_ALL, &rec)) out.push_back(rec);
    return out;
  }
  uint16_t reader = 0;
};

// The clock's fields are copied out: they are members of a packed record.
void ExpectClock(const OslClock &c, int y, int mo, int d, int h, int mi, int s, int ms) {
  const int got[] = {c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond};
  const int want[] = {y, mo, d, h, mi, s, ms};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
}

// The extra data decides the kind. A filled "extdata" gives an action record, and an empty one
// gives a status change. The value is the low 8 bits of "status", or 1 without it. One request
// yields its records in the order of its elements.
TEST_F(DbcSoeRequest, ElementsBecomeActionAndStatusChangeRecords) {
  StartReceiving();
  Soe(R"("from":"app2","body":[)"
      R"({"model":"m","dev":"breaker1","event":"trip","timestamp":"2024-01-02T03:04:05.678+0800",)"
      R"("status":"0","extdata":[{"name":"Ia","val":"12.5","type":"1","timestamp":"2024-01-02T03:04:05.600+0800"},)"
      R"({"name":"Ib","val":"7","type":"258","timestamp":"2024-01-02T03:04:05Z"}]},)"
      R"({"model":"m","dev":"breaker2","event":"close","timestamp":"2023-12-31T23:59:59.999+0800","extdata":[]},)"
      R"({"model":"m","dev":")" +
      std::string(100, 'D') +
      R"(","event":"e","timestamp":"2024-05-06T07:08:09.010+0800","status":"257","extdata":[]}])");
  std::vector<TSoe> recs = Records(3);
  ASSERT_EQ(recs.size(), 3u);

  const TSoe &a = recs[0];
  EXPECT_EQ(a.kind, SOE_KIND_ACTION);
  ExpectClock(a.clock, 2024, 1, 2, 3, 4, 5, 678);
  EXPECT_STREQ(a.dev, "breaker1");
  EXPECT_STREQ(a.name, "trip");
  EXPECT_EQ(a.value, 0);
  ASSERT_EQ(a.extCount, 2);
  EXPECT_STREQ(a.ext[0].name, "Ia");
  EXPECT_STREQ(a.ext[0].val, "12.5");
  EXPECT_EQ(a.ext[0].type, 1);
  ExpectClock(a.ext[0].clock, 2024, 1, 2, 3, 4, 5, 600);
  EXPECT_STREQ(a.ext[1].name, "Ib");
  EXPECT_EQ(a.ext[1].type, 2);  // low 8 bits of 258
  // The hour is 3 here as it is for the time ending in +0800, so the digits are taken as written
  // and the zone is not converted. A time without a fraction gives 0 milliseconds.
  ExpectClock(a.ext[1].clock, 2024, 1, 2, 3, 4, 5, 0);

  const TSoe &b = recs[1];
  EXPECT_EQ(b.kind, SOE_KIND_DI_EVT);
  EXPECT_STREQ(b.dev, "breaker2");
  EXPECT_STREQ(b.name, "close");
  EXPECT_EQ(b.value, 1);  // no "status"
  ExpectClock(b.clock, 2023, 12, 31, 23, 59, 59, 999);

  const TSoe &c = recs[2];
  EXPECT_EQ(c.kind, SOE_KIND_DI_EVT);
  EXPECT_EQ(std::string(c.dev), std::string(63, 'D'));  // 63 characters and the terminator
  EXPECT_EQ(c.value, 1);                                // low 8 bits of 257
}

// Everything useless is sent first and one usable element last. Records come out in the order
// added, so anything wrongly accepted would appear in front of "last".
TEST_F(DbcSoeRequest, UnusableElementsAndRequestsAddNothing) {
  StartReceiving();
  // A complete element, so that where it is refused the cause lies in the request around it.
  const std::string ok =
      R"({"model":"m","dev":"d","event":"e","timestamp":"2024-01-02T03:04:05.678+0800","extdata":[]})";
  // Not from a 104 source: the whole request is skipped.
  Soe(R"("SourType":"101","body":[)" + ok + "]");
  // Elements missing a required member or "extdata", or not objects.
  Soe(R"("body":[{"dev":"d","event":"e","timestamp":"t","extdata":[]},)"
      R"({"model":"m","event":"e","timestamp":"t","extdata":[]},)"
      R"({"model":"m","dev":"d","timestamp":"t","extdata":[]},)"
      R"({"model":"m","dev":"d","event":"e","extdata":[]},)"
      R"({"model":"m","dev":"d","event":"e","timestamp":"t"},"text",7])");
  // Without "token" the request is not taken.
  Command(R"({"cmd":"publish","topic":"app2/set/request/database/SOE",)"
          R"("payload":{"SourType":"104","body":[)" +
          ok + "]}}");
  // A request of 17 extra values keeps 16.
  std::string ext;
  for (int i = 0; i < 17; ++i)
    ext += std::string(i ? "," : "") + R"({"name":"x)" + std::to_string(i) + R"("})";
  // The time "t" cannot be read as a clock, yet the element is used. A missing "timestamp"
  // discards an element, but an unreadable one does not.
  Soe(R"("body":[{"model":"m","dev":"last","event":"e","timestamp":"t","extdata":[)" + ext + "]}]");
  std::vector<TSoe> recs = Records(1);
  // Gives a late record time to arrive before the queue is checked to be empty.
  std::this_thread::sleep_for(milliseconds(100));
  TSoe more;
  EXPECT_EQ(RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_ALL, &more), 0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_STREQ(recs[0].dev, "last");
  EXPECT_EQ(recs[0].kind, SOE_KIND_ACTION);
  // The first 16 of x0 to x16 are kept, so x15 is the last one and x16 is dropped.
  EXPECT_EQ(recs[0].extCount, SOE_EXT_MAX);
  EXPECT_STREQ(recs[0].ext[15].name, "x15");
}

TEST_F(DbcSoeRequest, RequestsAreIgnoredWithoutTheSubscription) {
  ASSERT_EQ(RDB_SOE_Init(0), 1);  // forwarding mode: no subscription asked for
  reader = RTDB_SOE_OpenDatabase("TEST");
  DBC_SetParamNotifyFunPtr(OnChanged);
  Start();
  EXPECT_EQ(g_bSetSoeSub, 0);
  Soe(R"("body":[{"model":"m","dev":"d","event":"e","timestamp":"t","extdata":[]}])");
  // Sent after the SOE request as a marker, since a request that is ignored leaves nothing to wait
  // for.
  Notify(R"("kind":"parameter","model":"after","dev":"soe")");
  ASSERT_TRUE(Calls().wait(1));  // arrived after the SOE request would have
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_ALL), 0);

  // Even a request that reaches the dispatcher is not an SOE request then.
  Json req = Parse(R"({"token":"t","SourType":"104","body":[{"model":"m","dev":"d","event":"e",)"
                   R"("timestamp":"t","extdata":[]}]})");
  // Calls the dispatcher directly on the test thread, without the broker. The message has every
  // member that a usable request needs, so only the missing subscription can explain the empty
  // queue.
  _DBC_MqttRecvCallback("app2/set/request/database/SOE", req.get());
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_ALL), 0);
}

}  // namespace
}  // namespace ttutest
