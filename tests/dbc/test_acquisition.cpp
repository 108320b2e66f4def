// Acquisition-configuration calls of the data-center client against ttusim
// over a real broker: every kind of object set, read back field for field,
// deleted and read again empty; the frame transfer through a simulated
// meter; the exact request bodies; capacities and malformed answers.
#include <functional>
#include <memory>

#include "dbc_fixture.h"
#include "wire_helpers.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

template <typename T>
std::unique_ptr<Guarded<T, 256>> New() {
  return std::make_unique<Guarded<T, 256>>();
}

// The request members after "token" and "timestamp", printed compactly.
std::string AfterEnvelope(const std::string &payload) {
  Json j = Parse(payload);
  if (!j || !j->child || !j->child->next) return "<no envelope>";
  EXPECT_STREQ(j->child->string, "token");
  EXPECT_STREQ(j->child->next->string, "timestamp");
  cJSON_DeleteItemFromObjectCaseSensitive(j.get(), "token");
  cJSON_DeleteItemFromObjectCaseSensitive(j.get(), "timestamp");
  return Print(j.get());
}

// Answers the requests on one topic in the data center's place (the
// simulator's own answer is dropped by a fault) with the request's token
// followed by fixed members.
class FixedAnswer {
 public:
  FixedAnswer(const std::string &broker, const std::string &request, const std::string &response,
              std::string members)
      : peer_(broker, "fake-dc-" + std::to_string(++count_)) {
    peer_.onMessage([this, response, members](const Message &m) {
      Json j = Parse(m.payload);
      const cJSON *t = cJSON_GetObjectItem(j.get(), "token");
      const std::string token = cJSON_IsString(t) ? t->valuestring : "";
      peer_.publish(response, R"({"token":")" + token + R"(",)" + members + "}");
    });
    peer_.subscribe(request);
  }

 private:
  static inline int count_ = 0;
  Peer peer_;
};

class DbcAcquisition : public DbcTest {
 protected:
  // Captures the request the call makes on the app's topic for op and words.
  // One sniffer serves the whole test: clients made and destroyed in quick
  // succession can crash the MQTT library's receive thread.
  std::string Sniff(const std::string &op, const std::string &words,
                    const std::function<void()> &call) {
    if (!sniffer_) {
      sniffer_ = std::make_unique<Peer>(broker.address(), "sniffer");
      sniffer_->subscribe("app1/dataCenter/JSON/+/request/#");
    }
    sniffer_->clear();
    const std::string topic = "app1/dataCenter/JSON/" + op + "/request/" + words;
    call();
    Message m;
    EXPECT_TRUE(sniffer_->waitFor(topic, &m, seconds(3))) << topic;
    return m.payload;
  }
  std::unique_ptr<Peer> sniffer_;
  std::string FakeRequest(const std::string &op, const std::string &words) {
    return "app1/dataCenter/JSON/" + op + "/request/" + words;
  }
  std::string FakeResponse(const std::string &op, const std::string &words) {
    return "dataCenter/app1/JSON/" + op + "/response/" + words;
  }
};

TDbcRangeList Range(const char *from, const char *to) {
  TDbcRangeList r;
  memset(&r, 0, sizeof r);
  r.nCount = 1;
  Set(r.ranges[0].szStart, from);
  Set(r.ranges[0].szEnd, to);
  return r;
}

std::unique_ptr<TDbcKey16List> Keys16(const std::vector<std::string> &keys) {
  auto k = std::make_unique<TDbcKey16List>();
  memset(k.get(), 0, sizeof *k);
  k->nCount = static_cast<int32_t>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) Set(k->keys[i].szKey, keys[i]);
  return k;
}

std::unique_ptr<TDbcKey64List> Keys64(const std::vector<std::string> &keys) {
  auto k = std::make_unique<TDbcKey64List>();
  memset(k.get(), 0, sizeof *k);
  k->nCount = static_cast<int32_t>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) Set(k->keys[i].szKey, keys[i]);
  return k;
}

// ---- files ----

char (TDbcAcqFile::*const kFileFields[])[32] = {&TDbcAcqFile::szCfgSN,
                                                &TDbcAcqFile::szAcqAddr,
                                                &TDbcAcqFile::szPort,
                                                &TDbcAcqFile::szCommBaud,
                                                &TDbcAcqFile::szCommPSW,
                                                &TDbcAcqFile::szProType,
                                                &TDbcAcqFile::szDevType,
                                                &TDbcAcqFile::szWireType,
                                                &TDbcAcqFile::szRatedVolt,
                                                &TDbcAcqFile::szRatedCurr,
                                                &TDbcAcqFile::szCollectorAddr,
                                                &TDbcAcqFile::szAssetNum,
                                                &TDbcAcqFile::szRateCnt,
                                                &TDbcAcqFile::szPT,
                                                &TDbcAcqFile::szCT,
                                                &TDbcAcqFile::szAnnexInfo};

// File n: serial number n, port "P<n % 2>", address "A<n>", every other
// member a text of its own (the last one fills its field without terminator).
void FillFile(TDbcAcqFile &f, int n) {
  int k = 0;
  for (auto field : kFileFields) Set(f.*field, "f" + std::to_string(n) + "_" + std::to_string(k++));
  Set(f.szCfgSN, std::to_string(n));
  Set(f.szPort, "P" + std::to_string(n % 2));
  Set(f.szAcqAddr, "A" + std::to_string(n));
  Set(f.szAnnexInfo, std::string(31, 'x') + std::to_string(n % 10));
}

// Every field equal except szRateCnt, which the answer does not fill.
void ExpectFileRead(const TDbcAcqFile &got, const TDbcAcqFile &sent) {
  for (auto field : kFileFields) {
    if (field == &TDbcAcqFile::szRateCnt) continue;
    EXPECT_EQ(std::string(got.*field, 32), std::string(sent.*field, 32));
  }
  EXPECT_EQ(std::string(got.szRateCnt, 32), std::string(32, '\0'));
}

TEST_F(DbcAcquisition, FilesRoundTripBySerialPortAndAddress) {
  Start();
  auto files = New<TDbcAcqFileList>();
  files->rec.nCount = 3;
  for (int i = 0; i < 3; ++i) FillFile(files->rec.files[i], i + 1);
  ASSERT_EQ(DBC_set_AcqFiles(&files->rec, 2000), 0);

  struct Query {
    const char *what;
    std::function<int(TDbcAcqFileList *)> call;
    int expected;  // file number of the first file of the answer
  } queries[] = {
      {"range 2..3",
       [](TDbcAcqFileList *o) {
         TDbcRangeList r = Range("2", "3");
         return DBC_get_AcqFiles_1(&r, o, 2000);
       },
       2},
      {"port P1",
       [](TDbcAcqFileList *o) { return DBC_get_AcqFiles_2(Keys16({"P1"}).get(), o, 2000); }, 1},
      {"address A3",
       [](TDbcAcqFileList *o) { return DBC_get_AcqFiles_3(Keys16({"A3"}).get(), o, 2000); }, 3},
  };
  for (const Query &q : queries) {
    SCOPED_TRACE(q.what);
    auto out = New<TDbcAcqFileList>();
    out->rec.nCount = 77;  // not written by the answer
    ASSERT_EQ(q.call(&out->rec), 0);
    ExpectFileRead(out->rec.files[0], files->rec.files[q.expected - 1]);
    EXPECT_EQ(+out->rec.nCount, 77);
    EXPECT_EQ(out->rec.files[1].szCfgSN[0], '\0');  // only the first file is filled
    EXPECT_TRUE(out->intact());
  }

  TDbcRangeList r = Range("1", "2");
  ASSERT_EQ(DBC_del_AcqFiles_1(&r, nullptr, 2000), 0);
  ASSERT_EQ(DBC_del_AcqFiles_2(Keys16({"P1"}).get(), nullptr, 2000), 0);  // file 3
  auto out = New<TDbcAcqFileList>();
  r = Range("0", "9");
  ASSERT_EQ(DBC_get_AcqFiles_1(&r, &out->rec, 2000), 0);
  EXPECT_EQ(out->rec.files[0].szCfgSN[0], '\0');  // nothing left
  // Deleting what is not there is refused.
  testing::internal::CaptureStdout();
  EXPECT_EQ(DBC_del_AcqFiles_1(&r, nullptr, 2000), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[app1] DBC_delAcqFiles1() error!\n"),
            std::string::npos);
}

TEST_F(DbcAcquisition, FileRequestBodiesCarryEveryMemberInOrder) {
  Start();
  auto files = New<TDbcAcqFileList>();
  files->rec.nCount = 1;
  FillFile(files->rec.files[0], 5);
  Set(files->rec.files[0].szCommPSW, std::string(32, 'p'));  // full width, no terminator
  const std::string body =
      AfterEnvelope(Sniff("set", "AcqFiles", [&] { DBC_set_AcqFiles(&files->rec, 2000); }));
  const std::string expected =
      R"({"body":[{"CfgSN":"5","AcqAddr":"A5","Port":"P1","CommBaud":"f5_3","CommPSW":")" +
      std::string(32, 'p') +
      R"(","ProType":"f5_5","DevType":"f5_6","WireType":"f5_7","RatedVolt":"f5_8",)"
      R"("RatedCurr":"f5_9","CollectorAddr":"f5_10","AssetNum":"f5_11","RateCnt":"f5_12",)"
      R"("PT":"f5_13","CT":"f5_14","AnnexInfo":")" +
      std::string(31, 'x') + R"(5"}]})";
  EXPECT_EQ(body, expected);

  auto ranges = std::make_unique<TDbcRangeList>();
  memset(ranges.get(), 0, sizeof *ranges);
  ranges->nCount = 2;
  Set(ranges->ranges[0].szStart, "1");
  Set(ranges->ranges[0].szEnd, "9");
  Set(ranges->ranges[1].szStart, "20");
  Set(ranges->ranges[1].szEnd, "29");
  auto out = New<TDbcAcqFileList>();
  EXPECT_EQ(AfterEnvelope(Sniff("get", "AcqFiles",
                                [&] { DBC_get_AcqFiles_1(ranges.get(), &out->rec, 2000); })),
            R"({"body":[{"StartCfgSN":"1","EndCfgSN":"9"},{"StartCfgSN":"20","EndCfgSN":"29"}]})");
  EXPECT_EQ(AfterEnvelope(Sniff("action", "DelAcqFiles",
                                [&] {
                                  DBC_del_AcqFiles_2(Keys16({"P1", "P2"}).get(), nullptr, 2000);
                                })),
            R"({"body":[{"Port":"P1"},{"Port":"P2"}]})");
  // A count beyond the capacity sends the capacity.
  ranges->nCount = 100000;
  Json sent = Parse(Sniff("action", "DelAcqTasks", [&] { DBC_del_acqtask(ranges.get(), 500); }));
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(sent.get(), "body")), DBC_ACQ_RANGES_MAX);
}

// ---- tasks ----

void FillTask(TDbcAcqTask &t, int id, int runs) {
  Set(t.szTaskID, std::to_string(id));
  Set(t.szInvUnit, "min");
  Set(t.szInvValue, std::to_string(15 * id));
  Set(t.szDelayUnit, "s");
  Set(t.szDelayValue, "5");
  Set(t.szPrio, "2");
  Set(t.szAcqSchType, "1");
  Set(t.szAcqSchNo, std::string(16, 'S'));
  t.nRunCount = runs;
  for (int i = 0; i < runs; ++i) {
    Set(t.runs[i].szStartTime, "0" + std::to_string(i) + ":00");
    Set(t.runs[i].szEnableEndTime, "0" + std::to_string(i) + ":59");
  }
}

TEST_F(DbcAcquisition, TasksRoundTripWithTheirRuns) {
  Start();
  auto tasks = New<TDbcAcqTaskList>();
  tasks->rec.nCount = 2;
  FillTask(tasks->rec.tasks[0], 1, 3);
  FillTask(tasks->rec.tasks[1], 2, 0);
  // The runs follow the other members.
  Json sent =
      Parse(Sniff("set", "AcqTasks", [&] { ASSERT_EQ(DBC_set_AcqTask(&tasks->rec, 2000), 0); }));
  const cJSON *first = cJSON_GetArrayItem(cJSON_GetObjectItem(sent.get(), "body"), 0);
  std::vector<std::string> members;
  for (const cJSON *c = first ? first->child : nullptr; c; c = c->next)
    members.push_back(c->string);
  EXPECT_EQ(members,
            (std::vector<std::string>{"TaskID", "InvUnit", "InvValue", "DelayUnit", "DelayValue",
                                      "Prio", "AcqSchType", "AcqSchNo", "EnableRun"}));
  EXPECT_EQ(
      Print(cJSON_GetObjectItem(first, "EnableRun")),
      R"([{"StartTime":"00:00","EnableEndTime":"00:59"},{"StartTime":"01:00","EnableEndTime":"01:59"},)"
      R"({"StartTime":"02:00","EnableEndTime":"02:59"}])");

  auto out = New<TDbcAcqTaskList>();
  TDbcRangeList r = Range("1", "2");
  ASSERT_EQ(DBC_get_acqtask(&r, &out->rec, 2000), 0);
  EXPECT_EQ(memcmp(&out->rec, &tasks->rec, sizeof out->rec), 0);  // every field, counts included
  EXPECT_TRUE(out->intact());

  ASSERT_EQ(DBC_del_acqtask(&r, 2000), 0);
  out = New<TDbcAcqTaskList>();
  ASSERT_EQ(DBC_get_acqtask(&r, &out->rec, 2000), 0);
  EXPECT_EQ(+out->rec.nCount, 0);
  EXPECT_EQ(out->rec.tasks[0].szTaskID[0], '\0');
}

// ---- schemes ----

void FillCom(TDbcComAcqSch &s, int no) {
  Set(s.szSchNo, std::to_string(no));
  Set(s.szStoreDepth, "100");
  Set(s.szAcqMode, "2");
  Set(s.szAcqContent, std::string(64, 'c'));
  Set(s.szAcqIDType, "1");
  Set(s.szStoreTimeFlag, "0");
  s.nDevTypeCount = 2;
  Set(s.szDevType[0], "meter");
  Set(s.szDevType[1], std::string(64, 'd'));
  s.nAcqIDCount = 3;
  for (int i = 0; i < 3; ++i) Set(s.szAcqID[i], "0001020" + std::to_string(i));
}

void FillEvt(TDbcEvtAcqSch &s, int no) {
  Set(s.szSchNo, std::to_string(no));
  Set(s.szAcqMode, "1");
  Set(s.szIsNeedRpt, "1");
  Set(s.szStoreDepth, std::string(64, '9'));
  s.nDevTypeCount = 1;
  Set(s.szDevType[0], "switch");
  s.nContentCount = 2;
  Set(s.szAcqContent[0], "30110200");
  Set(s.szAcqContent[1], "30120200");
}

// Contents of three packets each, with texts that tell them apart.
void FillTrans(TDbcTransAcqSch &s, int no, int contents) {
  Set(s.szSchNo, std::to_string(no));
  Set(s.szStoreDepth, "10");
  s.nContentCount = contents;
  for (int c = 0; c < contents; ++c) {
    TDbcTransContent &ct = s.contents[c];
    Set(ct.szSN, std::to_string(c + 1));
    Set(ct.szComAddr, "00000000000" + std::to_string(c + 1));
    ct.nPacketCount = 3;
    for (int p = 0; p < 3; ++p) {
      Set(ct.packets[p].szPacketSN, std::to_string(p + 1));
      Set(ct.packets[p].szContent, "68" + std::to_string(c) + std::to_string(p) + "16");
    }
  }
}

TEST_F(DbcAcquisition, SchemesOfEachKindRoundTripAndDelete) {
  Start();
  {
    auto in = New<TDbcComAcqSchList>();
    in->rec.nCount = 2;
    FillCom(in->rec.schemes[0], 1);
    FillCom(in->rec.schemes[1], 2);
    ASSERT_EQ(DBC_set_ComAcqSchs(&in->rec, 2000), 0);
    auto out = New<TDbcComAcqSchList>();
    TDbcRangeList r = Range("1", "2");
    ASSERT_EQ(DBC_get_ComAcqSchs(&r, &out->rec, 2000), 0);
    EXPECT_EQ(memcmp(&out->rec, &in->rec, sizeof in->rec), 0) << "common";
    ASSERT_EQ(DBC_del_ComAcqSchs(&r, 2000), 0);
    out = New<TDbcComAcqSchList>();
    ASSERT_EQ(DBC_get_ComAcqSchs(&r, &out->rec, 2000), 0);
    EXPECT_EQ(+out->rec.nCount, 0);
  }
  {
    auto in = New<TDbcEvtAcqSchList>();
    in->rec.nCount = 1;
    FillEvt(in->rec.schemes[0], 4);
    ASSERT_EQ(DBC_set_EvtAcqSchs(&in->rec, 2000), 0);
    auto out = New<TDbcEvtAcqSchList>();
    TDbcRangeList r = Range("4", "4");
    ASSERT_EQ(DBC_get_EvtAcqSchs(&r, &out->rec, 2000), 0);
    EXPECT_EQ(memcmp(&out->rec, &in->rec, sizeof in->rec), 0) << "event";
    ASSERT_EQ(DBC_del_EvtAcqSchs(&r, 2000), 0);
    out = New<TDbcEvtAcqSchList>();
    ASSERT_EQ(DBC_get_EvtAcqSchs(&r, &out->rec, 2000), 0);
    EXPECT_EQ(+out->rec.nCount, 0);
  }
  {
    // Two contents of three packets: each content's packets start at its
    // own first packet slot.
    auto in = New<TDbcTransAcqSchList>();
    in->rec.nCount = 2;
    FillTrans(in->rec.schemes[0], 7, 2);
    FillTrans(in->rec.schemes[1], 8, 1);
    ASSERT_EQ(DBC_set_TransAcqSchs(&in->rec, 2000), 0);
    auto out = New<TDbcTransAcqSchList>();
    TDbcRangeList r = Range("7", "8");
    ASSERT_EQ(DBC_get_TransAcqSchs(&r, &out->rec, 2000), 0);
    EXPECT_EQ(memcmp(&out->rec, &in->rec, sizeof in->rec), 0) << "transparent";
    EXPECT_STREQ(out->rec.schemes[0].contents[1].packets[0].szContent, "681016");
    EXPECT_TRUE(out->intact());
    ASSERT_EQ(DBC_del_TransAcqSchs(&r, 2000), 0);
    out = New<TDbcTransAcqSchList>();
    ASSERT_EQ(DBC_get_TransAcqSchs(&r, &out->rec, 2000), 0);
    EXPECT_EQ(+out->rec.nCount, 0);
  }
}

TEST_F(DbcAcquisition, SchemeRequestBodiesSendUsedEntriesOnly) {
  Start();
  auto com = New<TDbcComAcqSchList>();
  com->rec.nCount = 1;
  FillCom(com->rec.schemes[0], 3);
  com->rec.schemes[0].nAcqIDCount = 1;
  Set(com->rec.schemes[0].szDevType[1], "d2");
  EXPECT_EQ(
      AfterEnvelope(Sniff("set", "ComAcqSchs", [&] { DBC_set_ComAcqSchs(&com->rec, 2000); })),
      R"({"body":[{"SchNo":"3","StoreDepth":"100","AcqMode":"2","AcqContent":")" +
          std::string(64, 'c') +
          R"(","AcqIDType":"1","StoreTimeFlag":"0","DevType":["meter","d2"],"AcqID":["00010200"]}]})");
  auto evt = New<TDbcEvtAcqSchList>();
  evt->rec.nCount = 1;
  FillEvt(evt->rec.schemes[0], 4);
  Set(evt->rec.schemes[0].szStoreDepth, "50");
  EXPECT_EQ(AfterEnvelope(Sniff("set", "EvtAcqSchs", [&] { DBC_set_EvtAcqSchs(&evt->rec, 2000); })),
            R"({"body":[{"SchNo":"4","AcqMode":"1","IsNeedRpt":"1","StoreDepth":"50",)"
            R"("DevType":["switch"],"AcqContent":["30110200","30120200"]}]})");
  auto trans = New<TDbcTransAcqSchList>();
  trans->rec.nCount = 1;
  FillTrans(trans->rec.schemes[0], 9, 1);
  trans->rec.schemes[0].contents[0].nPacketCount = 2;
  EXPECT_EQ(
      AfterEnvelope(Sniff("set", "TransAcqSchs", [&] { DBC_set_TransAcqSchs(&trans->rec, 2000); })),
      R"({"body":[{"SchNo":"9","StoreDepth":"10","AcqContent":[{"SN":"1","ComAddr":"000000000001",)"
      R"("PacketData":[{"PacketSN":"1","Content":"680016"},{"PacketSN":"2","Content":"680116"}]}]}]})");
  TDbcRangeList r = Range("1", "5");
  auto out = New<TDbcEvtAcqSchList>();
  EXPECT_EQ(
      AfterEnvelope(Sniff("get", "EvtAcqSchs", [&] { DBC_get_EvtAcqSchs(&r, &out->rec, 500); })),
      R"({"body":[{"StartAcqSchNo":"1","EndAcqSchNo":"5"}]})");
  EXPECT_EQ(AfterEnvelope(Sniff("action", "DelComAcqSchs", [&] { DBC_del_ComAcqSchs(&r, 500); })),
            R"({"body":[{"StartSchNo":"1","EndSchNo":"5"}]})");
}

// Answers with more entries than the records hold fill the records to their
// capacity and no further.
TEST_F(DbcAcquisition, AnswersBeyondCapacityStopAtIt) {
  Start();
  Peer raw(broker.address(), "raw-app1");
  raw.subscribe("dataCenter/app1/JSON/set/response/#");
  auto ask = [&](const std::string &words, const std::string &body) {
    raw.publish(FakeRequest("set", words), R"({"token":"x","timestamp":"x","body":)" + body + "}");
  };
  std::string types = "[";
  for (int i = 0; i < 80; ++i) types += (i ? ",\"t" : "\"t") + std::to_string(i) + "\"";
  types += "]";
  std::string schemes = "[";
  for (int i = 0; i < 20; ++i)
    schemes += (i ? "," : "") + std::string(R"({"SchNo":")") + std::to_string(i + 1) +
               R"(","DevType":)" + types + R"(,"AcqID":)" + types + "}";
  ask("ComAcqSchs", schemes + "]");
  // The last task that fits has 70 runs, the fourth scheme 70 contents of
  // which the 64th has 70 packets.
  auto many = [](int n, const std::string &item) {
    std::string a = "[";
    for (int i = 0; i < n; ++i) a += (i ? "," : "") + item;
    return a + "]";
  };
  std::string tasks = "[";
  for (int i = 0; i < 40; ++i)
    tasks += (i ? "," : "") + std::string(R"({"TaskID":")") + std::to_string(i + 1) +
             R"(","EnableRun":)" +
             many(i == DBC_ACQ_TASKS_MAX - 1 ? 70 : 1, R"({"StartTime":"s"})") + "}";
  ask("AcqTasks", tasks + "]");
  const std::string packet = R"({"PacketSN":"p"})";
  std::string contents = "[";
  for (int c = 0; c < 70; ++c)
    contents += (c ? "," : "") + std::string(R"({"SN":"c","PacketData":)") +
                many(c == DBC_TRANS_CONTENTS_MAX - 1 ? 70 : 1, packet) + "}";
  contents += "]";
  std::string trans = "[";
  for (int i = 0; i < 6; ++i)
    trans += (i ? "," : "") + std::string(R"({"SchNo":")") + std::to_string(i + 1) +
             R"(","AcqContent":)" +
             (i == 3 ? contents : R"([{"SN":"c","PacketData":)" + many(1, packet) + "}]") + "}";
  ask("TransAcqSchs", trans + "]");
  for (const char *words : {"ComAcqSchs", "AcqTasks", "TransAcqSchs"}) {
    Message m;
    ASSERT_TRUE(raw.waitFor(FakeResponse("set", words), &m, seconds(5))) << words;
    EXPECT_NE(m.payload.find("\"OK\""), std::string::npos) << m.payload;
  }

  TDbcRangeList r = Range("1", "100");
  auto com = New<TDbcComAcqSchList>();
  ASSERT_EQ(DBC_get_ComAcqSchs(&r, &com->rec, 3000), 0);
  EXPECT_EQ(+com->rec.nCount, DBC_COM_SCHS_MAX);
  EXPECT_EQ(+com->rec.schemes[0].nDevTypeCount, DBC_SCH_ITEMS_MAX);
  EXPECT_EQ(+com->rec.schemes[0].nAcqIDCount, DBC_SCH_ITEMS_MAX);
  EXPECT_STREQ(com->rec.schemes[0].szDevType[DBC_SCH_ITEMS_MAX - 1], "t63");
  EXPECT_TRUE(com->intact());
  auto task = New<TDbcAcqTaskList>();
  ASSERT_EQ(DBC_get_acqtask(&r, &task->rec, 3000), 0);
  EXPECT_EQ(+task->rec.nCount, DBC_ACQ_TASKS_MAX);
  EXPECT_EQ(+task->rec.tasks[DBC_ACQ_TASKS_MAX - 1].nRunCount, DBC_ACQ_RUNS_MAX);
  EXPECT_TRUE(task->intact());
  auto tr = New<TDbcTransAcqSchList>();
  ASSERT_EQ(DBC_get_TransAcqSchs(&r, &tr->rec, 5000), 0);
  EXPECT_EQ(+tr->rec.nCount, DBC_TRANS_SCHS_MAX);
  EXPECT_EQ(+tr->rec.schemes[3].nContentCount, DBC_TRANS_CONTENTS_MAX);
  EXPECT_EQ(+tr->rec.schemes[3].contents[63].nPacketCount, DBC_TRANS_PACKETS_MAX);
  EXPECT_TRUE(tr->intact());
}

// ---- status arrays, event reports, frames ----

TEST_F(DbcAcquisition, StatusArraysAreReadByEachKey) {
  Start();
  TDbcStatus s;
  memset(&s, 0, sizeof s);
  Set(s.szMailAddr, "mail-1");
  Set(s.szPort, "port-1");
  Set(s.szTaskId, "task-1");
  Set(s.szOrderNo, "order-1");
  Set(s.szBody, std::string(64, 'b'));
  EXPECT_EQ(
      AfterEnvelope(
          Sniff("set", "statusArray", [&] { ASSERT_EQ(DBC_set_statusArray(&s, 2000), 0); })),
      R"({"mailAddr":"mail-1","port":"port-1","taskId":"task-1","orderNo":"order-1","body":")" +
          std::string(64, 'b') + R"("})");
  struct Query {
    const char *key;
    int (*call)(const TDbcKey64List *, TDbcStatusResult *, int);
    const char *value;
  } queries[] = {{"mailAddr", DBC_get1_statusArray, "mail-1"},
                 {"taskId", DBC_get2_statusArray, "task-1"},
                 {"orderNo", DBC_get3_statusArray, "order-1"}};
  for (const Query &q : queries) {
    SCOPED_TRACE(q.key);
    Guarded<TDbcStatusResult, 256> out;
    out.rec.nReserved = 1234;
    auto keys = Keys64({q.value});
    EXPECT_EQ(AfterEnvelope(Sniff("get", "statusArray",
                                  [&] { ASSERT_EQ(q.call(keys.get(), &out.rec, 2000), 0); })),
              std::string(R"({"body":[{")") + q.key + R"(":")" + q.value + R"("}]})");
    EXPECT_EQ(+out.rec.nReserved, 1234);
    EXPECT_EQ(memcmp(out.rec.szMailAddr, &s, sizeof s), 0);
    EXPECT_TRUE(out.intact());
  }
}

TEST_F(DbcAcquisition, EventReportSubscriptionSendsTheNamesAsStrings) {
  Start();
  auto events = Keys64({"evt-a", std::string(64, 'e')});
  EXPECT_EQ(AfterEnvelope(Sniff("action", "SubEvtRpt",
                                [&] { ASSERT_EQ(DBC_set_SubEvtRpt(events.get(), 2000), 0); })),
            R"({"body":["evt-a",")" + std::string(64, 'e') + R"("]})");
}

TEST_F(DbcAcquisition, FrameTransferReturnsTheMetersAnswer) {
  Start();
  Control(R"({"cmd":"meter","addr":"202100000001","answer":"68010203040506071681"})");
  auto frames = New<TDbcTransTxList>();
  frames->rec.nCount = 1;
  TDbcTransTx &f = frames->rec.frames[0];
  Set(f.szDestAddr, "202100000001");
  Set(f.szTimeOut, "10");
  Set(f.szRecvTimeOut, "5");
  Set(f.szByteTimeOut, "1");
  Set(f.szPortNo, "1");
  Set(f.szProtoType, "2");
  Set(f.szbaud, "9600");
  Set(f.szPrio, "1");
  Set(f.szTransData, "FEFE6811");
  Guarded<TDbcTransRx, 256> rx;
  rx.rec.nReserved = 99;
  const std::string body = AfterEnvelope(Sniff("action", "AcqMgtApp/TransTxFrm", [&] {
    ASSERT_EQ(DBC_set_TransTxFrm(&frames->rec, &rx.rec, 2000), 0);
  }));
  EXPECT_EQ(body, R"({"body":[{"DestAddr":"202100000001","TimeOut":"10","RecvTimeOut":"5",)"
                  R"("ByteTimeOut":"1","PortNo":"1","ProtoType":"2","baud":"9600","Prio":"1",)"
                  R"("TransData":"FEFE6811"}]})");
  EXPECT_STREQ(rx.rec.szSrcAddr, "202100000001");
  EXPECT_STREQ(rx.rec.szTransData, "68010203040506071681");
  EXPECT_EQ(+rx.rec.nReserved, 99);
  EXPECT_TRUE(rx.intact());
}

// ---- malformed and refused answers ----

TEST_F(DbcAcquisition, AnswersWithoutBodyArrayArePacketErrors) {
  struct Case {
    const char *service;  // ttusim row dropped
    const char *op;
    const char *request;
    const char *response;
    const char *packetError;
    std::function<int()> call;
  };
  TDbcRangeList r = Range("1", "2");
  Guarded<TDbcTransRx, 256> rx;
  Guarded<TDbcStatusResult, 256> status;
  auto files = New<TDbcAcqFileList>();
  auto tasks = New<TDbcAcqTaskList>();
  auto com = New<TDbcComAcqSchList>();
  auto evt = New<TDbcEvtAcqSchList>();
  auto trans = New<TDbcTransAcqSchList>();
  auto tx = New<TDbcTransTxList>();
  auto keys = Keys64({"m"});
  const Case cases[] = {
      {"TransTxFrm", "action", "AcqMgtApp/TransTxFrm", "TransRxFrm",
       "mqtt model transtxfrm json packet error",
       [&] { return DBC_set_TransTxFrm(&tx->rec, &rx.rec, 2000); }},
      {"getAcqFiles", "get", "AcqFiles", "AcqFiles", "mqtt model getAcqFiles json packet error",
       [&] { return DBC_get_AcqFiles_1(&r, &files->rec, 2000); }},
      {"getAcqTasks", "get", "AcqTasks", "AcqTasks", "mqtt getAcqTask json packet error",
       [&] { return DBC_get_acqtask(&r, &tasks->rec, 2000); }},
      {"getComAcqSchs", "get", "ComAcqSchs", "ComAcqSchs", "mqtt getComAcqSchs json packet error",
       [&] { return DBC_get_ComAcqSchs(&r, &com->rec, 2000); }},
      {"getEvtAcqSchs", "get", "EvtAcqSchs", "EvtAcqSchs", "mqtt getEvtAcqSchs json packet error",
       [&] { return DBC_get_EvtAcqSchs(&r, &evt->rec, 2000); }},
      {"getTransAcqSchs", "get", "TransAcqSchs", "TransAcqSchs",
       "mqtt getTransAcqSchs json packet error",
       [&] { return DBC_get_TransAcqSchs(&r, &trans->rec, 2000); }},
      {"getStatusArray", "get", "statusArray", "statusArray",
       "mqtt getstatusArray json packet error",
       [&] { return DBC_get1_statusArray(keys.get(), &status.rec, 2000); }},
  };
  std::vector<std::string> args;
  for (const Case &c : cases)
    args.insert(args.end(), {"--fault", std::string(c.service) + ":drop"});
  Start(args);
  std::vector<std::unique_ptr<FixedAnswer>> fakes;
  for (const Case &c : cases)
    fakes.push_back(std::make_unique<FixedAnswer>(broker.address(), FakeRequest(c.op, c.request),
                                                  FakeResponse(c.op, c.response),
                                                  R"("status":"OK","body":{"SrcAddr":"x"})"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.service);
    testing::internal::CaptureStdout();
    auto t0 = Clock::now();
    const int rc = c.call();
    const long long ms = ElapsedMs(t0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, -1) << out;
    EXPECT_LT(ms, 1500);  // refused on arrival, not timed out
    EXPECT_NE(out.find(c.packetError), std::string::npos) << out;
  }
  EXPECT_EQ(rx.rec.szSrcAddr[0], '\0');
  EXPECT_EQ(status.rec.szMailAddr[0], '\0');
}

TEST_F(DbcAcquisition, EveryCallPrintsItsErrorLineOnTimeOut) {
  Start({"--fault", "*:drop"});
  TDbcRangeList r = Range("1", "2");
  auto keys16 = Keys16({"k"});
  auto keys64 = Keys64({"k"});
  TDbcStatus status;
  memset(&status, 0, sizeof status);
  Guarded<TDbcTransRx, 256> rx;
  Guarded<TDbcStatusResult, 256> st;
  auto tx = New<TDbcTransTxList>();
  auto files = New<TDbcAcqFileList>();
  auto tasks = New<TDbcAcqTaskList>();
  auto com = New<TDbcComAcqSchList>();
  auto evt = New<TDbcEvtAcqSchList>();
  auto trans = New<TDbcTransAcqSchList>();
  const std::pair<const char *, std::function<int()>> calls[] = {
      {"DBC_setTransTxFrm", [&] { return DBC_set_TransTxFrm(&tx->rec, &rx.rec, 30); }},
      {"DBC_setAcqFiles", [&] { return DBC_set_AcqFiles(&files->rec, 30); }},
      {"DBC_setAcqFiles", [&] { return DBC_get_AcqFiles_1(&r, &files->rec, 30); }},
      {"DBC_setAcqFiles2", [&] { return DBC_get_AcqFiles_2(keys16.get(), &files->rec, 30); }},
      {"DBC_setAcqFiles2", [&] { return DBC_get_AcqFiles_3(keys16.get(), &files->rec, 30); }},
      {"DBC_delAcqFiles1", [&] { return DBC_del_AcqFiles_1(&r, nullptr, 30); }},
      {"DBC_delAcqFiles2", [&] { return DBC_del_AcqFiles_2(keys16.get(), nullptr, 30); }},
      {"DBC_set_AcqTask", [&] { return DBC_set_AcqTask(&tasks->rec, 30); }},
      {"DBC_get_acqtask", [&] { return DBC_get_acqtask(&r, &tasks->rec, 30); }},
      {"DBC_del_acqtask", [&] { return DBC_del_acqtask(&r, 30); }},
      {"DBC_set_ComAcqSchs", [&] { return DBC_set_ComAcqSchs(&com->rec, 30); }},
      {"DBC_get_ComAcqSchs", [&] { return DBC_get_ComAcqSchs(&r, &com->rec, 30); }},
      {"DBC_del_ComAcqSchs", [&] { return DBC_del_ComAcqSchs(&r, 30); }},
      {"DBC_set_EvtAcqSchs", [&] { return DBC_set_EvtAcqSchs(&evt->rec, 30); }},
      {"DBC_get_EvtAcqSchs", [&] { return DBC_get_EvtAcqSchs(&r, &evt->rec, 30); }},
      {"DBC_del_EvtAcqSchs", [&] { return DBC_del_EvtAcqSchs(&r, 30); }},
      {"DBC_set_TransAcqSchs", [&] { return DBC_set_TransAcqSchs(&trans->rec, 30); }},
      {"DBC_get_TransAcqSchs", [&] { return DBC_get_TransAcqSchs(&r, &trans->rec, 30); }},
      {"DBC_del_TransAcqSchs", [&] { return DBC_del_TransAcqSchs(&r, 30); }},
      {"DBC_set_statusArray", [&] { return DBC_set_statusArray(&status, 30); }},
      {"DBC_get_statusArray", [&] { return DBC_get1_statusArray(keys64.get(), &st.rec, 30); }},
      {"DBC_get2_statusArray", [&] { return DBC_get2_statusArray(keys64.get(), &st.rec, 30); }},
      {"DBC_get3_statusArray", [&] { return DBC_get3_statusArray(keys64.get(), &st.rec, 30); }},
      {"DBC_subevtrpt", [&] { return DBC_set_SubEvtRpt(keys64.get(), 30); }},
  };
  for (const auto &c : calls) {
    testing::internal::CaptureStdout();
    const int rc = c.second();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, -2) << c.first;
    EXPECT_EQ(out, std::string("[app1] ") + c.first + "() error!\n");
  }
  // A missing argument record is not sent and fails at once.
  testing::internal::CaptureStdout();
  EXPECT_EQ(DBC_get_acqtask(nullptr, &tasks->rec, 1000), -1);
  EXPECT_EQ(DBC_set_SubEvtRpt(nullptr, 1000), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[app1] DBC_get_acqtask() error!\n[app1] DBC_subevtrpt() error!\n");
}

TEST_F(DbcAcquisition, RefusedSetsReturnMinusOneOnArrival) {
  Start({"--fault", "setAcqTasks:status=FAIL", "--fault", "SubEvtRpt:status=ok"});
  auto tasks = New<TDbcAcqTaskList>();
  tasks->rec.nCount = 1;
  FillTask(tasks->rec.tasks[0], 1, 1);
  testing::internal::CaptureStdout();
  auto t0 = Clock::now();
  EXPECT_EQ(DBC_set_AcqTask(&tasks->rec, 2000), -1);
  EXPECT_LT(ElapsedMs(t0), 1500);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[app1] DBC_set_AcqTask() error!\n");
  // "ok" in any letter case is accepted.
  EXPECT_EQ(DBC_set_SubEvtRpt(Keys64({"e"}).get(), 2000), 0);
}

}  // namespace
}  // namespace ttutest
