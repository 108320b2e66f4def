// Registration of the 104 device list with ttusim over a real broker: pages
// and their lines, a failed page, the delete before registering, devices
// still unnamed, answers naming unknown numbers or filling their fields,
// requests too large for their records; and names resolved from the
// attached-device listing or by GUID.
#include "db104_fixture.h"

namespace ttutest {
namespace {

using rdbtest::Dev;
using rdbtest::Station;
using ttu::CopyTerminated;

// A station of n devices of model "meter" (those in badFrom..badTo of model
// "nosuch", which ttusim does not know).
Station Devices(int n, int badFrom = 0, int badTo = -1) {
  Station s;
  for (int i = 1; i <= n; ++i) s.devices.push_back(Dev(i, i >= badFrom && i <= badTo ? "nosuch" : "meter"));
  return s;
}

int Named(const T104Db &db) {
  int n = 0;
  for (int i = 0; i < db.devCount; ++i) n += db.devItems[i].devInst[0] != '\0';
  return n;
}

using Register104 = Db104Test;

TEST_F(Register104, PagesOfTenGiveTenTenFiveAndAFailedPageLeavesItsDevices) {
  StartAll();
  SetModel("meter", {"Ua"});
  T104Db db;
  ASSERT_TRUE(rdbtest::Load(Devices(25), db));
  sniff->clear();
  int32_t rc = -1;
  std::string out = Printed([&] { rc = RDB104_RegDevListWithTimeoutPage(&db, 2000, 10); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(BodySizes(kDevListRequest).size(), 3u);
  std::vector<int> devs;
  for (const Json &r : Requests(kDevListRequest, 3)) {
    const cJSON *list = cJSON_GetArrayItem(cJSON_GetObjectItem(r.get(), "body"), 0);
    EXPECT_EQ(Text(list, "devList"), "L104");
    devs.push_back(cJSON_GetArraySize(cJSON_GetObjectItem(list, "body")));
  }
  EXPECT_EQ(devs, (std::vector<int>{10, 10, 5}));
  for (int page = 0; page < 3; ++page)
    EXPECT_TRUE(Has(out, "DBC_set_104Register devListName=L104 PageIndex=" + std::to_string(page) +
                             " OK. \n"))
        << out;
  EXPECT_EQ(Named(db), 25);
  EXPECT_TRUE(Get(db.devItems[24].devInst).rfind("meter_", 0) == 0);

  // The middle page names a model ttusim does not know: it fails, the
  // others go through.
  T104Db bad;
  ASSERT_TRUE(rdbtest::Load(Devices(25, 11, 20), bad));
  out = Printed([&] { rc = RDB104_RegDevListWithTimeoutPage(&bad, 2000, 10); });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(Has(out, "PageIndex=0 OK. \n")) << out;
  EXPECT_TRUE(Has(out, "DBC_set_104Register devListName=L104 PageIndex=1 FAIL. \n")) << out;
  EXPECT_TRUE(Has(out, "PageIndex=2 OK. \n")) << out;
  for (int i = 0; i < 25; ++i) EXPECT_EQ(bad.devItems[i].devInst[0] != '\0', i < 10 || i >= 20) << i;

  // Page size 0 or less: one request, the list's own line.
  out = Printed([&] { rc = RDB104_RegDevListWithTimeoutPage(&db, 2000, 0); });
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(Has(out, "DBC_set_104Register devListName=L104 OK. \n")) << out;
}

TEST_F(Register104, TheListIsDeletedFirstAndOnlyUnnamedDevicesRegisterAgain) {
  StartAll();
  SetModel("meter", {"Ua"});
  Station s = Devices(3);
  s.devices.push_back(
      "{\"devNo\":\"4\",\"port\":\"" + std::string(64, 'p') + "\",\"addr\":\"a4\",\"model\":\"meter\","
      "\"desc\":\"d4\",\"protocol\":\"" + std::string(70, 'q') + "\"}");
  T104Db db;
  ASSERT_TRUE(rdbtest::Load(s, db));
  DBC_SetGlobalTimeout(2000);
  sniff->clear();
  ASSERT_EQ(RDB104_RegDevList(&db), 1);
  EXPECT_EQ(Named(db), 4);
  // The delete goes out before the registration, naming the list.
  std::vector<Message> seen;
  for (const Message &m : sniff->messages())
    if (m.topic == kDelDevListRequest || m.topic == kDevListRequest) seen.push_back(m);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].topic, kDelDevListRequest);
  EXPECT_EQ(Texts(cJSON_GetObjectItem(Parse(seen[0].payload).get(), "body")),
            std::vector<std::string>{"L104"});
  Json reg = Parse(seen[1].payload);
  const cJSON *devs = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(reg.get(), "body"), 0), "body");
  ASSERT_EQ(cJSON_GetArraySize(devs), 4);
  const cJSON *d1 = cJSON_GetArrayItem(devs, 0);
  EXPECT_EQ(Members(d1), (std::vector<std::string>{"devNo", "port", "addr", "model", "desc", "protocol"}));
  EXPECT_EQ(Text(d1, "devNo"), "1");
  EXPECT_EQ(Text(d1, "addr"), "000000000001");
  const cJSON *d4 = cJSON_GetArrayItem(devs, 3);
  EXPECT_EQ(Text(d4, "port"), std::string(31, 'p'));  // 63 characters into 32-character fields
  EXPECT_EQ(Text(d4, "protocol"), std::string(31, 'q'));

  // Registered again, the same devices keep their names.
  const std::string name2 = Get(db.devItems[1].devInst);
  memset(db.devItems[1].devInst, 0, sizeof db.devItems[1].devInst);
  sniff->clear();
  ASSERT_EQ(RDB104_UpdateDevListWithTimeout(&db, 2000), 1);
  std::vector<Json> regs = Requests(kDevListRequest, 1);
  ASSERT_EQ(regs.size(), 1u);
  const cJSON *only = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(regs[0].get(), "body"), 0), "body");
  ASSERT_EQ(cJSON_GetArraySize(only), 1);
  EXPECT_EQ(Text(cJSON_GetArrayItem(only, 0), "devNo"), "2");
  EXPECT_EQ(Get(db.devItems[1].devInst), name2);
  // Nothing left unnamed: nothing is sent.
  sniff->clear();
  EXPECT_EQ(RDB104_UpdateDevListWithTimeout(&db, 2000), 1);
  EXPECT_TRUE(Requests(kDevListRequest).empty());
}

TEST_F(Register104, AnswersNameOnlyKnownNumbersWithinTheirFields) {
  StartAll({"--fault", "devList:drop"});
  const std::string name64(64, 'n');
  FakeAnswer fake(broker.address(), kDevListRequest, kDevListAnswer, [&](const std::string &token) {
    return "{\"token\":\"" + token + "\",\"status\":\"OK\",\"body\":["
           "{\"devList\":\"L104\",\"devNo\":\"9\",\"dev\":\"unknown\"},"
           "{\"devList\":\"L104\",\"devNo\":\"\",\"dev\":\"empty\"},"
           "{\"devList\":\"L104\",\"devNo\":\"1\",\"dev\":\"first\"},"
           "{\"devList\":\"L104\",\"devNo\":\"1\",\"dev\":\"again\"},"
           "{\"devList\":\"L104\",\"devNo\":\"2\",\"dev\":\"" + name64 + "\"}]}";
  });
  Station s = Devices(2);
  s.devices.insert(s.devices.begin(), Dev(0, "meter", "P0", "a0"));
  s.devices.push_back(Dev(1, "meter", "P9", "a9"));
  T104Db db;
  ASSERT_TRUE(rdbtest::Load(s, db));
  memset(db.devItems[2].devInst, 'z', sizeof db.devItems[2].devInst);
  ASSERT_EQ(RDB104_RegDevListWithTimeout(&db, 2000), 1);
  EXPECT_EQ(Get(db.devItems[0].devInst), "");       // an empty number names no device 0
  EXPECT_EQ(Get(db.devItems[1].devInst), "again");  // each answer in turn, to the first device 1
  EXPECT_EQ(Get(db.devItems[3].devInst), "");
  // An unterminated 64-character name fills 64 of the 68 characters, terminated.
  EXPECT_EQ(Get(db.devItems[2].devInst), name64);

  // The reference database's 64-character field takes 63 of them.
  TRefDb ref;
  memset(&ref, 0, sizeof ref);
  TRefDevItem refDevs[2];
  memset(refDevs, 'z', sizeof refDevs);
  refDevs[0].devNo = 1;
  refDevs[1].devNo = 2;
  ref.devItems = refDevs;
  ref.devCount = 2;
  CopyTerminated(ref.devList, "L104");
  ASSERT_EQ(RDBRef_RegDevListWithTimeout(&ref, 2000), 1);
  EXPECT_EQ(Get(refDevs[0].devInst), "again");
  EXPECT_EQ(Get(refDevs[1].devInst), std::string(63, 'n'));
  EXPECT_EQ(Get(refDevs[1].userdefine), std::string(260, 'z'));  // nothing written past it
}

TEST_F(Register104, RequestsBeyondTheRecordAreRefusedUnsent) {
  StartAll();
  SetModel("meter", {"Ua"});
  T104Db db;
  ASSERT_TRUE(rdbtest::Load(Devices(600), db));
  sniff->clear();
  EXPECT_EQ(RDB104_RegDevListWithTimeout(&db, 2000), 0);
  EXPECT_EQ(RDB104_UpdateDevListWithTimeout(&db, 2000), 0);
  EXPECT_EQ(RDB104_RegDevListWithTimeoutPage(&db, 2000, 513), 0);
  EXPECT_EQ(RDB104_RegDevListWithTimeoutPage(&db, 2000, 0), 0);
  EXPECT_TRUE(Requests(kDevListRequest).empty());
  EXPECT_EQ(Named(db), 0);
  // Pages within the record go through.
  std::string out = Printed([&] { EXPECT_EQ(RDB104_RegDevListWithTimeoutPage(&db, 5000, 512), 1); });
  EXPECT_EQ(Named(db), 600);
  EXPECT_TRUE(Has(out, "PageIndex=1 OK. \n")) << out;
  EXPECT_EQ(RDB104_RegDevListWithTimeout(nullptr, 2000), 0);
}

TEST_F(Register104, NamesFromTheAttachedDevicesOrByGuid) {
  StartAll();
  SetModel("meter", {"Ua"});
  T104Db db;
  ASSERT_TRUE(rdbtest::Load(Devices(2), db));
  ASSERT_EQ(RDB104_RegDevListWithTimeout(&db, 2000), 1);

  rdbtest::ScratchDir files;
  const std::string path = files.File(
      "devs.json", "{\"devlist\":[" + Dev(1) + "," + Dev(2) + "," + Dev(3) + "," +
                       Dev(4, "meter", "P2", "000000000001") + "]}");
  TDevList list{0, nullptr};
  ASSERT_EQ(RDB104_CreateDevListFrom104DevFile(&list, path.c_str()), 1);
  ASSERT_EQ(+list.count, 4);
  CopyTerminated(list.items[1].devInst, "kept");
  EXPECT_EQ(RDB104_UpdateDevListDbByVt(&list, 2000), 0);
  EXPECT_EQ(Get(list.items[0].devInst), Get(db.devItems[0].devInst));
  EXPECT_EQ(Get(list.items[1].devInst), "kept");  // only empty names are filled
  EXPECT_EQ(Get(list.items[2].devInst), "");      // not registered
  EXPECT_EQ(Get(list.items[3].devInst), "");      // another port

  memset(list.items[1].devInst, 0, sizeof list.items[1].devInst);
  EXPECT_EQ(RDB104_UpdateDevListDbByGUID(&list, 2000), 1);
  EXPECT_EQ(Get(list.items[1].devInst), Get(db.devItems[1].devInst));
  EXPECT_EQ(Get(list.items[2].devInst), "");  // the data center knows no such device

  // The unnamed ones register under "104devlist".
  sniff->clear();
  EXPECT_EQ(RDB104_UpdateDevListDb(&list, 2000), 1);
  std::vector<Json> regs = Requests(kDevListRequest, 1);
  ASSERT_EQ(regs.size(), 1u);
  const cJSON *l = cJSON_GetArrayItem(cJSON_GetObjectItem(regs[0].get(), "body"), 0);
  EXPECT_EQ(Text(l, "devList"), RDB104_DEVLIST_NAME);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(l, "body")), 2);
  EXPECT_NE(Get(list.items[2].devInst), "");
  EXPECT_NE(Get(list.items[3].devInst), "");

  // Failures: the listing's result, and 0 once a GUID request failed.
  Control(R"({"cmd":"fault","service":"vT","mode":"drop","count":1})");
  memset(list.items[0].devInst, 0, sizeof list.items[0].devInst);
  EXPECT_EQ(RDB104_UpdateDevListDbByVt(&list, 300), -2);
  EXPECT_EQ(Get(list.items[0].devInst), "");
  Control(R"({"cmd":"fault","service":"guid","mode":"drop","count":1})");
  memset(list.items[1].devInst, 0, sizeof list.items[1].devInst);
  EXPECT_EQ(RDB104_UpdateDevListDbByGUID(&list, 300), 0);
  EXPECT_EQ(Get(list.items[0].devInst), "");
  EXPECT_EQ(Get(list.items[1].devInst), Get(db.devItems[1].devInst));  // the next one still asked
}

}  // namespace
}  // namespace ttutest
