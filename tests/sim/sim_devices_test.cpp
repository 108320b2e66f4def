// ttusim's data-center device services: registration with stable names and
// GUIDs, the register and attached-device listings, 104 lists sent in pages,
// refusals, and state that survives a restart with --db.
#include <unistd.h>

#include <filesystem>
#include <map>

#include "sim_fixture.h"

namespace simtest {
namespace {

using std::chrono::seconds;

// Adds request helpers to the common fixture: ask() sends and waits, status() and guid() pick one
// result out of its answer. The simulator must be running before any of them is used.
class SimDevices : public SimFixture {
 protected:
  // Sends {"token", "timestamp", members} from app on the request words and
  // returns the answer on the same words (null when none came).
  Json ask(const std::string &op, const std::string &words, const std::string &members,
           const std::string &app = "app1") {
    // A new token per request (t1, t2, ...) ties an answer to its own request, even when many
    // requests share the same answer topic.
    const std::string token = "t" + std::to_string(++n_);
    // The members are pasted in as they are after a comma, so they must be a non-empty list such
    // as "body":[] without the outer braces. With op "get" and words "guid" the topic is
    // app1/dataCenter/JSON/get/request/guid.
    peer_->publish(app + "/dataCenter/JSON/" + op + "/request/" + words,
                   R"({"token":")" + token + R"(","timestamp":"x",)" + members + "}");
    // The answer topic has the app and dataCenter exchanged and "response" for "request".
    Msg m = answer(token, seconds(3), "dataCenter/" + app + "/JSON/" + op + "/response/" + words);
    return m.topic.empty() ? nullptr : m.json();
  }
  std::string status(const std::string &op, const std::string &words, const std::string &members,
                     const std::string &app = "app1") {
    Json a = ask(op, words, members, app);
    // Silence gets its own text, so a test that expects "FAIL" cannot pass because nothing was
    // answered.
    return a ? Str(a.get(), "status") : "<no answer>";
  }
  // Registrations name these models, and an unknown model is refused, so this has to run before a
  // device is registered. The helper returns void because ASSERT needs that, and a failed ASSERT
  // leaves only the helper.
  void setModels() {
    for (const char *m : {"meter", "switch"})
      ASSERT_EQ(status("set", "model", std::string(R"("model":")") + m + R"(","body":[])"), "OK")
          << sim_.output();
  }
  // {"dev", "guid"} of a device, or empty texts.
  std::pair<std::string, std::string> guid(const std::string &dev) {
    Json a = ask("get", "guid", R"("body":[)" + dev + "]");
    // Null when there was no answer or the body is empty, as cJSON's getters pass a null on; an
    // unknown device thus ends as two empty texts.
    const cJSON *first = a ? cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0) : nullptr;
    return first ? std::make_pair(Str(first, "dev"), Str(first, "guid")) : std::make_pair(std::string(), std::string());
  }
  // Starts at 0 for each test, since GoogleTest builds a new fixture object per test.
  int n_ = 0;
};

// Builds one device entry by plain pasting, with no escaping, so arguments must not contain quotes
// or backslashes. The description follows from the address: "1" gives "d 1", which the listing
// test looks for.
std::string Dev(const char *model, const char *port, const char *addr) {
  return std::string(R"({"model":")") + model + R"(","port":")" + port + R"(","addr":")" + addr +
         R"(","desc":"d )" + addr + R"(","manuID":"M","isreport":"1"})";
}

TEST_F(SimDevices, RegisteredDevicesGetStableNamesAndAppearInBothListings) {
  start();
  setModels();
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "2") + "]"), "OK");
  // Another app, model and port, so the two listings below can be told apart by how they group the
  // devices.
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("switch", "P2", "1") + "]", "app2"), "OK");
  auto d1 = guid(Dev("meter", "P1", "1"));
  auto d2 = guid(Dev("meter", "P1", "2"));
  EXPECT_FALSE(d1.first.empty());
  EXPECT_EQ(d1.second.size(), 36u);  // GUID text shape
  EXPECT_NE(d1.first, d2.first);
  EXPECT_NE(d1.second, d2.second);
  // Registering the same model, port and address again must change neither name nor GUID; the next
  // line compares both at once.
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  EXPECT_EQ(guid(Dev("meter", "P1", "1")), d1);

  Json reg = ask("get", "devRegister", R"("body":[])");
  ASSERT_TRUE(reg);
  const cJSON *groups = cJSON_GetObjectItem(reg.get(), "body");
  // Three devices make two groups: meter on P1 with two entries and switch on P2 with one.
  ASSERT_EQ(cJSON_GetArraySize(groups), 2);
  const cJSON *g0 = cJSON_GetArrayItem(groups, 0);
  EXPECT_EQ(Str(g0, "model"), "meter");
  EXPECT_EQ(Str(g0, "port"), "P1");
  const cJSON *devs = cJSON_GetObjectItem(g0, "body");
  // Two and not three: the repeated registration of address 1 added no entry.
  ASSERT_EQ(cJSON_GetArraySize(devs), 2);
  const cJSON *e = cJSON_GetArrayItem(devs, 0);
  EXPECT_EQ(Str(e, "dev"), d1.first);
  EXPECT_EQ(Str(e, "guid"), d1.second);
  EXPECT_EQ(Str(e, "addr"), "1");
  EXPECT_EQ(Str(e, "appname"), "app1");
  EXPECT_EQ(Str(e, "desc"), "d 1");
  EXPECT_EQ(Str(e, "manuID"), "M");
  EXPECT_EQ(Str(e, "isreport"), "1");
  EXPECT_EQ(Str(cJSON_GetArrayItem(groups, 1), "model"), "switch");

  // The same devices again, now grouped by app: two under app1, one under app2.
  Json vt = ask("get", "vT", R"("body":"")");
  ASSERT_TRUE(vt);
  const cJSON *apps = cJSON_GetObjectItem(vt.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(apps), 2);
  EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 0), "appname"), "app1");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(apps, 0), "body")), 2);
  const cJSON *other = cJSON_GetArrayItem(cJSON_GetObjectItem(cJSON_GetArrayItem(apps, 1), "body"), 0);
  EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 1), "appname"), "app2");
  EXPECT_EQ(Str(other, "model"), "switch");
  EXPECT_EQ(Str(other, "port"), "P2");

  ASSERT_EQ(status("action", "devUnregister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  EXPECT_TRUE(guid(Dev("meter", "P1", "1")).first.empty());
  // The assignment frees the earlier answer and with it the tree that groups, g0, devs and e point
  // into, so the check below starts again from the new one.
  reg = ask("get", "devRegister", R"("body":[])");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(reg.get(), "body"), 0), "body")), 1);
}

TEST_F(SimDevices, UnknownModelsAndDevicesAreRefused) {
  start();
  setModels();
  // members is a std::string because several rows are built by concatenation; a plain pointer
  // would outlive the temporary text.
  struct Case {
    const char *op, *words;
    std::string members;
  } refused[] = {
      {"set", "devRegister", R"("body":[)" + Dev("nosuch", "P1", "1") + "]"},
      {"set", "devRegister", R"("body":[])"},
      {"set", "devRegister", R"("body":[{"model":"meter"}])"},  // no port or address
      {"action", "devUnregister", R"("body":[)" + Dev("meter", "P1", "9") + "]"},
      {"set", "devList", R"("body":[{"devList":"L","body":[{"devNo":"1","model":"nosuch","port":"p","addr":"a"}]}])"},
      {"set", "devList", R"("body":[{"devList":"L","body":[{"model":"meter","port":"p","addr":"a"}]}])"},
      {"action", "delDevList", R"("body":["nosuch"])"},
  };
  // Besides unknown names, the rows cover an empty body, a device without port and address, and a
  // list entry without its devNo.
  for (const Case &c : refused) EXPECT_EQ(status(c.op, c.words, c.members), "FAIL") << c.members;
  EXPECT_TRUE(guid(Dev("meter", "P1", "9")).first.empty());
  Json reg = ask("get", "devRegister", R"("body":[])");
  ASSERT_TRUE(reg);
  // None of the refused requests may leave a part of its work behind, so the register is still
  // empty.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(reg.get(), "body")), 0);
}

// An entry of a 104 list. The number is sent as text and identifies the device within its list, so
// sending it again with another address moves the device.
std::string ListDev(int no, const char *addr) {
  return R"({"devNo":")" + std::to_string(no) + R"(","port":"P1","addr":")" + addr +
         R"(","model":"meter","desc":"x","protocol":"104"})";
}

TEST_F(SimDevices, DevListPagesGrowTheListAndDeleteRemovesItsDevices) {
  start();
  setModels();
  Json a = ask("set", "devList",
               R"("body":[{"devList":"L1","body":[)" + ListDev(1, "a1") + "," + ListDev(2, "a2") + "]}]");
  ASSERT_TRUE(a);
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  const cJSON *acks = cJSON_GetObjectItem(a.get(), "body");
  // One acknowledgement per device, in the order sent, so index 1 belongs to devNo 2.
  ASSERT_EQ(cJSON_GetArraySize(acks), 2);
  EXPECT_EQ(Str(cJSON_GetArrayItem(acks, 1), "devList"), "L1");
  EXPECT_EQ(Str(cJSON_GetArrayItem(acks, 1), "devNo"), "2");
  const std::string dev2 = Str(cJSON_GetArrayItem(acks, 1), "dev");
  // The lookup needs only model, port and address, and it finds list devices just as it does
  // registered ones.
  EXPECT_EQ(guid(R"({"model":"meter","port":"P1","addr":"a2"})").first, dev2);

  // A second page, and device 1 again at another address: it replaces the old one.
  a = ask("set", "devList", R"("body":[{"devList":"L1","body":[)" + ListDev(3, "a3") + "," +
                                ListDev(1, "b1") + "]}]");
  ASSERT_EQ(Str(a.get(), "status"), "OK");
  EXPECT_TRUE(guid(R"({"model":"meter","port":"P1","addr":"a1"})").first.empty());
  Json reg = ask("get", "devRegister", R"("body":[])");
  std::vector<std::string> addrs;
  for (const cJSON *d = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(reg.get(), "body"), 0), "body")->child; d; d = d->next)
    addrs.push_back(Str(d, "addr"));
  // After the first page the list holds a1 and a2. The second adds a3 and moves device 1 from a1
  // to b1. a2 stays although the second page does not name it, so a page adds to the list and does
  // not replace it.
  EXPECT_EQ(addrs, (std::vector<std::string>{"a2", "a3", "b1"}));

  ASSERT_EQ(status("action", "delDevList", R"("body":["L1"])"), "OK");
  reg = ask("get", "devRegister", R"("body":[])");
  // Deleting the list also unregisters its devices, which were the only ones.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(reg.get(), "body")), 0);
  // The list is gone by now, so deleting it a second time is refused.
  EXPECT_EQ(status("action", "delDevList", R"("body":["L1"])"), "FAIL");
}

// Devices of a 104 list hold a simulated value per point of their model,
// the same on every run, until a report replaces it; devices registered
// otherwise hold none.
TEST_F(SimDevices, DevListDevicesHoldSimulatedValuesOfTheirModelsPoints) {
  start();
  ASSERT_EQ(status("set", "model",
                   R"("model":"meter","body":[{"name":"Ua","type":"float"},{"name":"sw","type":"Boolean"},)"
                   R"({"name":"n","type":"int"}])"),
            "OK");
  Json a = ask("set", "devList", R"("body":[{"devList":"L1","body":[)" + ListDev(1, "a1") + "]}]");
  ASSERT_TRUE(a);
  const std::string dev = Str(cJSON_GetArrayItem(cJSON_GetObjectItem(a.get(), "body"), 0), "dev");
  // A device of the same model and port but registered on its own, to show that the values come
  // from the list and not from the model.
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "other") + "]"), "OK");
  const std::string other = guid(Dev("meter", "P1", "other")).first;
  // Reads all points of a device into a map from name to value: "totalcall" is "1" and the body
  // names no points. A missing part of the answer gives an empty map.
  auto read = [&](const std::string &d) {
    Json r = ask("get", "realtime", R"("body":[{"dev":")" + d + R"(","totalcall":"1","body":[]}])");
    std::map<std::string, std::string> v;
    const cJSON *pts = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(r.get(), "body"), 0), "body");
    for (const cJSON *p = pts ? pts->child : nullptr; p; p = p->next) v[Str(p, "name")] = Str(p, "val");
    return v;
  };
  auto values = read(dev);
  // One value per point of the model. The checks below rely on it, since operator[] would add an
  // empty text for a missing name and stoi would throw on that.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_TRUE(values["sw"] == "0" || values["sw"] == "1") << values["sw"];
  // The form follows the point's type: no decimal point for an int, one for a float, and 0 or 1
  // for a Boolean.
  EXPECT_EQ(values["n"].find('.'), std::string::npos);
  EXPECT_LT(std::stoi(values["n"]), 1000);
  EXPECT_NE(values["Ua"].find('.'), std::string::npos);
  EXPECT_TRUE(read(other).empty());

  // A report replaces a value; registering again keeps it.
  ASSERT_EQ(status("set", "meter/" + dev, R"("data_row":"single","body":[{"name":"Ua","val":"230.5"}])"), "OK");
  // The same number at the same address, so the device is kept, unlike in the paging test where
  // the address changed.
  ASSERT_EQ(Str(ask("set", "devList", R"("body":[{"devList":"L1","body":[)" + ListDev(1, "a1") + "]}]").get(),
                "status"),
            "OK");
  auto again = read(dev);
  // This is the telling check: filling in simulated values again would have overwritten 230.5,
  // while "n" would come out the same either way.
  EXPECT_EQ(again["Ua"], "230.5");
  EXPECT_EQ(again["n"], values["n"]);
}

TEST_F(SimDevices, UnregisteringADeviceDropsItsParameters) {
  start();
  setModels();
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  // The name is taken before unregistering, because the lookup gives empty texts afterwards.
  const std::string dev = guid(Dev("meter", "P1", "1")).first;
  ASSERT_EQ(status("set", "parameter",
                   R"("body":[{"dev":")" + dev + R"(","body":[{"name":"k","val":"1","datatype":"Int","unit":""}]}])"),
            "OK");
  ASSERT_EQ(status("action", "devUnregister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  // Asks by the name from the first registration; the parameter "k" must be gone although the
  // device has been registered again.
  Json p = ask("get", "parameter", R"("body":[{"dev":")" + dev + R"(","totalcall":"1","body":[]}])");
  ASSERT_TRUE(p);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(p.get(), "body"), 0), "body")), 0);
}

TEST_F(SimDevices, DevicesSurviveARestartWithDb) {
  // The process id keeps test runs side by side from sharing a file.
  const std::string db = "/tmp/ttusim_devices_" + std::to_string(getpid()) + ".db";
  // A file left over from an earlier run with the same id would bring its devices along.
  std::filesystem::remove(db);
  start({"--db", db});
  setModels();
  ASSERT_EQ(status("set", "devRegister", R"("body":[)" + Dev("meter", "P1", "1") + "]"), "OK");
  ASSERT_EQ(status("set", "devList", R"("body":[{"devList":"L1","body":[)" + ListDev(1, "a1") + "]}]"), "OK");
  const auto before = guid(Dev("meter", "P1", "1"));
  // The first simulator has to end, and end cleanly, before the second opens the same file.
  ASSERT_EQ(sim_.stop(SIGTERM), 0) << sim_.output();

  ttutest::Process again;
  // Joins the same broker, so peer_ stays connected and the helpers work on unchanged with the
  // second process.
  ttutest::StartSim(again, broker_, {"--db", db});
  EXPECT_EQ(guid(Dev("meter", "P1", "1")), before);
  Json reg = ask("get", "devRegister", R"("body":[])");
  ASSERT_TRUE(reg) << again.output();
  // One device came by devRegister and one by the list; both share model and port and so stand in
  // one group.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(reg.get(), "body"), 0), "body")), 2);
  // Deleting an unknown list gives FAIL, so OK shows that the list itself was stored and not just
  // its device.
  EXPECT_EQ(status("action", "delDevList", R"("body":["L1"])"), "OK");
  EXPECT_EQ(again.stop(SIGTERM), 0) << again.output();
  std::filesystem::remove(db);
}

}  // namespace
}  // namespace simtest
