// Device registration calls of the data-center client against ttusim over a
// real broker: register, GUID, listings and 104 lists, record capacities, the
// exact request bodies, and refused or malformed answers.
#include <functional>
#include <memory>

#include "dbc_fixture.h"
#include "wire_helpers.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Sets a one-item model so that devices of it can be registered.
void SetModel(const char *name) {
  auto m = std::make_unique<TDbcModel>();
  memset(m.get(), 0, sizeof *m);
  snprintf(m->szModel, sizeof m->szModel, "%s", name);
  m->nCount = 1;
  snprintf(m->items[0].szName, 64, "Ua");
  // ASSERT_EQ compiles only in a function returning void, so this helper can't hand back a result;
  // a failure is recorded in the running test.
  ASSERT_EQ(DBC_set_model(m.get(), 2000), 0);
}

// model, port and addr tell devices apart in the tests below, desc is derived from addr, and the
// rest is fixed text. nIsReport starts at 1; tests that need another value set it afterwards.
TDbcDevInfo Device(const char *model, const char *port, const char *addr) {
  TDbcDevInfo d;
  memset(&d, 0, sizeof d);
  snprintf(d.szModel, sizeof d.szModel, "%s", model);
  snprintf(d.szPort, sizeof d.szPort, "%s", port);
  snprintf(d.szAddr, sizeof d.szAddr, "%s", addr);
  snprintf(d.szDesc, sizeof d.szDesc, "meter at %s", addr);
  snprintf(d.szManuID, sizeof d.szManuID, "M01");
  snprintf(d.szManuName, sizeof d.szManuName, "maker");
  snprintf(d.szProType, sizeof d.szProType, "DLT645");
  snprintf(d.szDeviceType, sizeof d.szDeviceType, "meter");
  snprintf(d.szNodeID, sizeof d.szNodeID, "n1");
  snprintf(d.szProductID, sizeof d.szProductID, "pr1");
  d.nIsReport = 1;
  return d;
}

// A 104 list of n devices of one model on one port, numbered from 1.
std::unique_ptr<TDbcDevList104Req> DevList(const char *name, const char *model, int n) {
  auto req = std::make_unique<TDbcDevList104Req>();
  memset(req.get(), 0, sizeof *req);
  req->nCount = 1;
  TDbcDevList104 &l = req->lists[0];
  snprintf(l.szDevList, sizeof l.szDevList, "%s", name);
  l.nCount = n;
  for (int i = 0; i < n && i < DBC_DEVLIST104_DEVS_MAX; ++i) {
    TDbcDevList104Dev &d = l.devs[i];
    snprintf(d.szDevNo, sizeof d.szDevNo, "%d", i + 1);
    snprintf(d.szPort, sizeof d.szPort, "P1");
    // Twelve digits with leading zeros: device 2 gets 000000000002, the form a test passes to
    // Device when it looks the same device up by GUID.
    snprintf(d.szAddr, sizeof d.szAddr, "%012d", i + 1);
    snprintf(d.szModel, sizeof d.szModel, "%s", model);
    snprintf(d.szDesc, sizeof d.szDesc, "dev %d", i + 1);
    snprintf(d.szProtocol, sizeof d.szProtocol, "104");
  }
  return req;
}

using DbcRegistration = DbcTest;

TEST_F(DbcRegistration, TwoDevicesShowUpEverywhereAndGoWhenUnregistered) {
  Start();
  SetModel("meter");
  // Model and port are the same, so both devices fall into one group of the listing. Their
  // nIsReport values differ, which lets the listing show that each device keeps its own flag.
  TDbcDevInfo devs[2] = {Device("meter", "RS485-1", "000000000001"),
                         Device("meter", "RS485-1", "000000000002")};
  devs[1].nIsReport = 0;
  TDbcGuid ids[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(DBC_set_register(&devs[i], 2000), 0);
    // Cleared first because a lookup can succeed and leave the record untouched, as the end of
    // this test shows; leftover bytes must not pass for a name or GUID.
    memset(&ids[i], 0, sizeof ids[i]);
    ASSERT_EQ(DBC_get_guid(&devs[i], &ids[i], 2000), 0);
    EXPECT_NE(ids[i].szDev[0], '\0');
    EXPECT_NE(ids[i].szGuid[0], '\0');
  }
  EXPECT_STRNE(ids[0].szGuid, ids[1].szGuid);
  EXPECT_STRNE(ids[0].szDev, ids[1].szDev);
  // Registering again keeps the name and GUID.
  ASSERT_EQ(DBC_set_register(&devs[0], 2000), 0);
  TDbcGuid again;
  memset(&again, 0, sizeof again);
  ASSERT_EQ(DBC_get_guid(&devs[0], &again, 2000), 0);
  EXPECT_STREQ(again.szGuid, ids[0].szGuid);
  EXPECT_STREQ(again.szDev, ids[0].szDev);

  // The same record is filled twice in this test, and intact() is asked once at the end, which
  // covers both fills.
  auto reg = std::make_unique<Guarded<TDbcRegister>>();
  ASSERT_EQ(DBC_get_register(&reg->rec, 2000), 0);
  ASSERT_EQ(+reg->rec.nCount, 1);
  const TDbcRegEntry &g = reg->rec.entries[0];
  EXPECT_STREQ(g.szModel, "meter");
  EXPECT_STREQ(g.szPort, "RS485-1");
  // The group holds the model and port for its devices, which come in the order of registration,
  // so devs[i] lines up with ids[i].
  ASSERT_EQ(+g.nCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(g.devs[i].szDev, ids[i].szDev);
    EXPECT_STREQ(g.devs[i].szGuid, ids[i].szGuid);
    EXPECT_STREQ(g.devs[i].szAddr, devs[i].szAddr);
    EXPECT_STREQ(g.devs[i].szDesc, devs[i].szDesc);
    EXPECT_STREQ(g.devs[i].szAppName, "app1");
    EXPECT_STREQ(g.devs[i].szManuID, "M01");
    EXPECT_EQ(+g.devs[i].nIsReport, i == 0 ? 1 : 0);
  }

  TDbcRegisterV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_register_v2(&v2, 2000), 0);
  ASSERT_EQ(+v2.nCount, 1);
  ASSERT_EQ(+v2.pEntries[0].nCount, 2);
  EXPECT_STREQ(v2.pEntries[0].szPort, "RS485-1");
  EXPECT_STREQ(v2.pEntries[0].pDevs[1].szGuid, ids[1].szGuid);
  // Releasing clears the pointer and the count, so a repeated call has nothing left to free.
  // Success is 0 here, whereas the attach counterpart further down returns 1.
  EXPECT_EQ(DBC_free_register_v2(&v2), 0);
  EXPECT_EQ(+v2.pEntries, nullptr);
  EXPECT_EQ(+v2.nCount, 0);
  EXPECT_EQ(DBC_free_register_v2(&v2), 0);  // a reused record is not freed twice

  // Here the grouping is by application, and both devices were registered by app1, so one app
  // holds both. Model and port are therefore read from each device and not from the group.
  auto att = std::make_unique<Guarded<TDbcAttach>>();
  ASSERT_EQ(DBC_get_attachdevice(&att->rec, 2000), 0);
  ASSERT_EQ(+att->rec.nCount, 1);
  EXPECT_STREQ(att->rec.apps[0].szAppName, "app1");
  ASSERT_EQ(+att->rec.apps[0].nCount, 2);
  EXPECT_STREQ(att->rec.apps[0].devs[0].szModel, "meter");
  EXPECT_STREQ(att->rec.apps[0].devs[0].szPort, "RS485-1");
  EXPECT_STREQ(att->rec.apps[0].devs[1].szAddr, "000000000002");
  EXPECT_STREQ(att->rec.apps[0].devs[1].szDev, ids[1].szDev);
  EXPECT_STREQ(att->rec.apps[0].devs[1].szDesc, devs[1].szDesc);

  TDbcAttachV2 av2;
  memset(&av2, 0, sizeof av2);
  ASSERT_EQ(DBC_get_attachdevice_v2(&av2, 2000), 0);
  ASSERT_EQ(+av2.nCount, 1);
  ASSERT_EQ(+av2.pApps[0].nCount, 2);
  EXPECT_STREQ(av2.pApps[0].pDevs[0].szDev, ids[0].szDev);
  EXPECT_EQ(DBC_free_attachdevice_v2(&av2), 1);
  EXPECT_EQ(+av2.pApps, nullptr);
  EXPECT_EQ(DBC_free_attachdevice_v2(&av2), 1);

  ASSERT_EQ(DBC_set_unregister(&devs[0], 2000), 0);
  // The record is not cleared in between, so the call has to overwrite the old count of 2. The
  // remaining device moves up to index 0.
  ASSERT_EQ(DBC_get_register(&reg->rec, 2000), 0);
  ASSERT_EQ(+reg->rec.entries[0].nCount, 1);
  EXPECT_STREQ(reg->rec.entries[0].devs[0].szGuid, ids[1].szGuid);
  // The GUID of an unregistered device: an empty body, accepted, record untouched.
  TDbcGuid gone;
  // A non-zero fill makes a write visible; after a fill with zeros, a record set to empty texts
  // would look untouched.
  memset(&gone, 0x5A, sizeof gone);
  EXPECT_EQ(DBC_get_guid(&devs[0], &gone, 2000), 0);
  EXPECT_EQ(static_cast<unsigned char>(gone.szDev[0]), 0x5A);
  std::string out = FailsPrinting([&] { return DBC_set_unregister(&devs[0], 2000); });
  EXPECT_TRUE(Has(out, "[app1] DBC_set_unregister() error!\n")) << out;
  EXPECT_TRUE(reg->intact());
  EXPECT_TRUE(att->intact());
}

TEST_F(DbcRegistration, RequestBodiesMembersAndValueTexts) {
  Start();
  SetModel("meter");
  // This peer joins after the model was set, so that request is not recorded. The + stands for the
  // verb (set, get or action) and the # for the service, so one filter covers the calls below.
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe("app1/dataCenter/JSON/+/request/#");
  TDbcDevInfo d = Device("meter", "P1", "A1");
  // The field goes out as a flag and not as a number: 5 must appear as "1" in the request, and 0
  // as "0".
  d.nIsReport = 5;
  ASSERT_EQ(DBC_set_register(&d, 2000), 0);
  Message m;
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/set/request/devRegister", &m, seconds(2)));
  Json j = Parse(m.payload);
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"token", "timestamp", "body"}));
  const cJSON *o = cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "body"), 0);
  EXPECT_EQ(Members(o), (std::vector<std::string>{"model", "port", "addr", "desc", "manuID",
                                                  "manuName", "ProType", "deviceType", "nodeID",
                                                  "productID", "isreport"}));
  EXPECT_EQ(Str(o, "isreport"), "1");
  EXPECT_EQ(Str(o, "ProType"), "DLT645");
  EXPECT_EQ(Str(o, "productID"), "pr1");

  d.nIsReport = 0;
  ASSERT_EQ(DBC_set_unregister(&d, 2000), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/action/request/devUnregister", &m, seconds(2)));
  // Parse returns a temporary tree that lives until the end of this statement, so the lookup and
  // the comparison have to be done within it.
  EXPECT_EQ(Str(cJSON_GetArrayItem(cJSON_GetObjectItem(Parse(m.payload).get(), "body"), 0), "isreport"), "0");

  TDbcGuid g;
  // Neither the return code nor g is examined; the test looks at the request alone, which carries
  // four members per device where registration carries eleven.
  DBC_get_guid(&d, &g, 2000);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/get/request/guid", &m, seconds(2)));
  EXPECT_EQ(Members(cJSON_GetArrayItem(cJSON_GetObjectItem(Parse(m.payload).get(), "body"), 0)),
            (std::vector<std::string>{"model", "port", "addr", "desc"}));

  TDbcAttachV2 a;
  memset(&a, 0, sizeof a);
  ASSERT_EQ(DBC_get_attachdevice_v2(&a, 2000), 0);
  DBC_free_attachdevice_v2(&a);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/get/request/vT", &m, seconds(2)));
  // This frees the tree that o points into, so o must not be used from here on. Unlike the other
  // requests in this test, this one has a string as its body and not an array.
  j = Parse(m.payload);
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"token", "timestamp", "body"}));
  EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(j.get(), "body")));
  EXPECT_EQ(Str(j.get(), "body"), "");

  auto req = DevList("L1", "meter", 2);
  req->nCount = 5;  // more lists than the record holds: both are sent
  // The second list has a name and a device count of zero, so the check below also shows that a
  // list without devices is still sent.
  snprintf(req->lists[1].szDevList, 64, "L2");
  auto res = std::make_unique<TDbcDevList104Result>();
  ASSERT_EQ(DBC_set_104Register(req.get(), res.get(), 2000), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/set/request/devList", &m, seconds(2)));
  j = Parse(m.payload);
  const cJSON *lists = cJSON_GetObjectItem(j.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(lists), DBC_DEVLIST104_LISTS_MAX);
  EXPECT_EQ(Members(cJSON_GetArrayItem(lists, 0)), (std::vector<std::string>{"devList", "body"}));
  const cJSON *dev = cJSON_GetArrayItem(cJSON_GetObjectItem(cJSON_GetArrayItem(lists, 0), "body"), 1);
  EXPECT_EQ(Members(dev), (std::vector<std::string>{"devNo", "port", "addr", "model", "desc", "protocol"}));
  EXPECT_EQ(Str(dev, "devNo"), "2");
  EXPECT_EQ(Str(dev, "addr"), "000000000002");

  // The deletion request carries list names as plain strings in its body array, not objects with
  // members.
  ASSERT_EQ(DBC_del_104Register("L1", 2000), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/action/request/delDevList", &m, seconds(2)));
  j = Parse(m.payload);
  const cJSON *body = cJSON_GetObjectItem(j.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(body), 1);
  EXPECT_STREQ(cJSON_GetArrayItem(body, 0)->valuestring, "L1");
}

TEST_F(DbcRegistration, DevListGetsANamePerDeviceAndDeletesThem) {
  Start();
  SetModel("meter");
  auto req = DevList("L1", "meter", 3);
  auto res = std::make_unique<Guarded<TDbcDevList104Result>>();
  ASSERT_EQ(DBC_set_104Register(req.get(), &res->rec, 2000), 0);
  // The result is flat, one entry per device, so each entry repeats the name of its list. Entry i
  // belongs to the device numbered i + 1.
  ASSERT_EQ(+res->rec.nCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(res->rec.entries[i].szDevList, "L1");
    EXPECT_EQ(std::string(res->rec.entries[i].szDevNo), std::to_string(i + 1));
    EXPECT_NE(res->rec.entries[i].szDev[0], '\0');
  }
  // The same device by GUID lookup has the name the list got.
  TDbcDevInfo d = Device("meter", "P1", "000000000002");
  TDbcGuid g;
  memset(&g, 0, sizeof g);
  ASSERT_EQ(DBC_get_guid(&d, &g, 2000), 0);
  EXPECT_STREQ(g.szDev, res->rec.entries[1].szDev);

  ASSERT_EQ(DBC_del_104Register("L1", 2000), 0);
  TDbcRegisterV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_register_v2(&v2, 2000), 0);
  // Deleting the list has also unregistered its three devices, and a model alone makes no group.
  // An empty listing is a success with a count of 0, not an error.
  EXPECT_EQ(+v2.nCount, 0);
  DBC_free_register_v2(&v2);
  std::string out = FailsPrinting([] { return DBC_del_104Register("L1", 2000); });
  EXPECT_TRUE(Has(out, "[app1] DBC_del_104Register() error!\n")) << out;
  EXPECT_TRUE(res->intact());
}

TEST_F(DbcRegistration, TwoHundredDevicesInOneGroupFillFixedToCapacityAndV2Whole) {
  Start();
  SetModel("meter");
  // All 200 devices share one model and port, so they form a single group larger than
  // DBC_REG_DEVS_MAX. The fixed record keeps the first ones, with device 128 in slot 127, and the
  // v2 record returns them all.
  auto req = DevList("L1", "meter", 200);
  auto res = std::make_unique<TDbcDevList104Result>();
  ASSERT_EQ(DBC_set_104Register(req.get(), res.get(), 5000), 0);
  ASSERT_EQ(+res->nCount, 200);

  auto reg = std::make_unique<Guarded<TDbcRegister>>();
  ASSERT_EQ(DBC_get_register(&reg->rec, 5000), 0);
  ASSERT_EQ(+reg->rec.nCount, 1);
  EXPECT_EQ(+reg->rec.entries[0].nCount, DBC_REG_DEVS_MAX);
  EXPECT_STREQ(reg->rec.entries[0].devs[127].szAddr, "000000000128");
  EXPECT_EQ(+reg->rec.entries[1].nCount, 0);  // the next group is not touched
  EXPECT_TRUE(reg->intact());

  TDbcRegisterV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_register_v2(&v2, 5000), 0);
  ASSERT_EQ(+v2.nCount, 1);
  ASSERT_EQ(+v2.pEntries[0].nCount, 200);
  EXPECT_STREQ(v2.pEntries[0].pDevs[199].szAddr, "000000000200");
  // The listing keeps the order of the 104 list, so slot 199 must have the name that was given to
  // device 200.
  EXPECT_STREQ(v2.pEntries[0].pDevs[199].szDev, res->entries[199].szDev);
  DBC_free_register_v2(&v2);
}

TEST_F(DbcRegistration, HundredAttachedDevicesFillFixedToCapacityAndV2Whole) {
  Start();
  SetModel("meter");
  auto req = DevList("L1", "meter", 100);
  auto res = std::make_unique<TDbcDevList104Result>();
  ASSERT_EQ(DBC_set_104Register(req.get(), res.get(), 5000), 0);

  auto att = std::make_unique<Guarded<TDbcAttach>>();
  ASSERT_EQ(DBC_get_attachdevice(&att->rec, 5000), 0);
  ASSERT_EQ(+att->rec.nCount, 1);
  // The fixed record stops at its limit, yet the call returned 0. Slot 63 holds device 64, so the
  // devices kept are the first ones in list order.
  EXPECT_EQ(+att->rec.apps[0].nCount, DBC_ATTACH_DEVS_MAX);
  EXPECT_STREQ(att->rec.apps[0].devs[63].szAddr, "000000000064");
  EXPECT_TRUE(att->intact());

  TDbcAttachV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_attachdevice_v2(&v2, 5000), 0);
  ASSERT_EQ(+v2.pApps[0].nCount, 100);
  EXPECT_STREQ(v2.pApps[0].pDevs[99].szAddr, "000000000100");
  DBC_free_attachdevice_v2(&v2);
}

// More groups and apps than the fixed records hold: filled to capacity, no further.
TEST_F(DbcRegistration, GroupsAndAppsBeyondTheRecordsStopAtCapacity) {
  Start();
  SetModel("meter");
  // A bare peer plays the other apps, since the client calls in these tests go out as app1. It
  // subscribes before publishing so that no answer is missed; the + matches any app name.
  Peer other(broker.address(), "other-apps");
  other.subscribe("dataCenter/+/JSON/set/response/devRegister");
  // Must be larger than both DBC_REG_GROUPS_MAX and DBC_ATTACH_APPS_MAX; otherwise the fixed
  // records would never fill up and their count checks would fail.
  const int n = 20;
  for (int i = 0; i < n; ++i) {
    // Each device on its own port, registered by its own app.
    const std::string body = R"({"token":"r)" + std::to_string(i) +
                             R"(","timestamp":"t","body":[{"model":"meter","port":"P)" +
                             std::to_string(i) + R"(","addr":"1","desc":"","manuID":"","isreport":"0"}]})";
    // With i = 3 this is app103, token r3 and port P3. Model and address are the same throughout,
    // so the port alone makes twenty groups and the topic alone makes twenty apps.
    other.publish("app" + std::to_string(100 + i) + "/dataCenter/JSON/set/request/devRegister", body);
  }
  // A listing taken before the last answer could miss devices still being registered. The count
  // must come to exactly one answer per request, and the loop after it checks that each was
  // accepted.
  ASSERT_TRUE(WaitUntil([&] { return other.messages().size() == static_cast<size_t>(n); }, seconds(5)));
  for (const Message &m : other.messages()) EXPECT_NE(m.payload.find("\"OK\""), std::string::npos);

  auto reg = std::make_unique<Guarded<TDbcRegister>>();
  ASSERT_EQ(DBC_get_register(&reg->rec, 3000), 0);
  EXPECT_EQ(+reg->rec.nCount, DBC_REG_GROUPS_MAX);
  EXPECT_TRUE(reg->intact());
  auto att = std::make_unique<Guarded<TDbcAttach>>();
  ASSERT_EQ(DBC_get_attachdevice(&att->rec, 3000), 0);
  EXPECT_EQ(+att->rec.nCount, DBC_ATTACH_APPS_MAX);
  EXPECT_TRUE(att->intact());

  TDbcRegisterV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_register_v2(&v2, 3000), 0);
  EXPECT_EQ(+v2.nCount, n);
  DBC_free_register_v2(&v2);
  TDbcAttachV2 av2;
  memset(&av2, 0, sizeof av2);
  ASSERT_EQ(DBC_get_attachdevice_v2(&av2, 3000), 0);
  EXPECT_EQ(+av2.nCount, n);
  DBC_free_attachdevice_v2(&av2);
}

TEST_F(DbcRegistration, RefusedRequestsFailAtOnceWithTheirLines) {
  Start();
  // No model is set in this test, so the requests that name one are refused. The deletion fails
  // for a different reason: no list of that name was registered.
  TDbcDevInfo unknownModel = Device("nosuch", "P1", "A1");
  auto req = DevList("L1", "nosuch", 1);
  auto res = std::make_unique<TDbcDevList104Result>();
  struct Case {
    const char *line;
    std::function<int()> call;
  } cases[] = {
      {"[app1] DBC_set_register() error!\n", [&] { return DBC_set_register(&unknownModel, 3000); }},
      {"[app1] DBC_set_unregister() error!\n", [&] { return DBC_set_unregister(&unknownModel, 3000); }},
      {"[app1] DBC_104register() error!\n", [&] { return DBC_set_104Register(req.get(), res.get(), 3000); }},
      {"[app1] DBC_del_104Register() error!\n", [] { return DBC_del_104Register("nosuch", 3000); }},
  };
  for (const Case &c : cases) {
    // The calls may wait up to 3000 ms. Ending within 1500 shows that they returned on the refusal
    // and did not run out of time.
    auto t0 = Clock::now();
    std::string out = FailsPrinting([&] { return c.call(); }, c.line);
    EXPECT_LT(ElapsedMs(t0), 1500) << c.line;
    EXPECT_TRUE(Has(out, c.line)) << out;
  }
}

TEST_F(DbcRegistration, AnswerBodiesThatAreNotArraysArePacketErrors) {
  Start({"--fault", "getRegister:drop", "--fault", "vT:drop", "--fault", "guid:drop", "--fault",
         "devList:drop"});
  // The token handed in is repeated in the answer, and the body is valid JSON of the wrong kind,
  // an object. What fails is thus the shape of the body, not the parsing or a missing answer.
  auto notArray = [](const std::string &t) { return R"({"token":")" + t + R"(","body":{"a":"b"}})"; };
  const char *words[] = {"devRegister", "vT", "guid"};
  // The fakes must live as long as the calls below, and this vector keeps them until the test
  // ends. The simulator was started to drop the same services, so the answers received are the
  // fakes'.
  std::vector<std::unique_ptr<FakeAnswer>> fakes;
  for (const char *w : words)
    fakes.push_back(std::make_unique<FakeAnswer>(
        broker.address(), std::string("app1/dataCenter/JSON/get/request/") + w,
        std::string("dataCenter/app1/JSON/get/response/") + w, notArray));
  // devList is a set request, so it can't come from the loop, which builds get topics.
  fakes.push_back(std::make_unique<FakeAnswer>(broker.address(), "app1/dataCenter/JSON/set/request/devList",
                                               "dataCenter/app1/JSON/set/response/devList", notArray));
  auto reg = std::make_unique<TDbcRegister>();
  TDbcRegisterV2 reg2{};
  auto att = std::make_unique<TDbcAttach>();
  TDbcAttachV2 att2{};
  TDbcGuid guid{};
  TDbcDevInfo dev = Device("m", "p", "a");
  auto list = DevList("L", "m", 1);
  auto res = std::make_unique<TDbcDevList104Result>();
  struct Case {
    const char *packet;  // nullptr: no packet line
    const char *line;
    std::function<int()> call;
  } cases[] = {
      {"mqtt register json packet error", "[app1] DBC_get_register() error!\n",
       [&] { return DBC_get_register(reg.get(), 2000); }},
      {"mqtt register json packet error", "[app1] DBC_get_register() error!\n",
       [&] { return DBC_get_register_v2(&reg2, 2000); }},
      {"mqtt gethookup json packet error", "[app1] DBC_getattachdevice() error!\n",
       [&] { return DBC_get_attachdevice(att.get(), 2000); }},
      {nullptr, "[app1] DBC_getattachdevice() error!\n",
       [&] { return DBC_get_attachdevice_v2(&att2, 2000); }},
      {"mqtt model schema json packet error", "[app1] DBC_getguid() error!\n",
       [&] { return DBC_get_guid(&dev, &guid, 2000); }},
      {"mqtt model schema json packet error", "[app1] DBC_104register() error!\n",
       [&] { return DBC_set_104Register(list.get(), res.get(), 2000); }},
  };
  for (const Case &c : cases) {
    auto t0 = Clock::now();
    std::string out = FailsPrinting([&] { return c.call(); }, c.line);
    EXPECT_LT(ElapsedMs(t0), 1500) << c.line;
    EXPECT_TRUE(Has(out, c.line)) << out;
    if (c.packet) {
      EXPECT_TRUE(Has(out, c.packet)) << out;
    } else {
      // Of the cases above, the v2 attach call alone comes here: it prints the same closing line
      // as the fixed one but no packet line.
      EXPECT_FALSE(Has(out, "packet error")) << out;
    }
  }
  // A failed call leaves the v2 records without an allocation, so the test has nothing to release.
  EXPECT_EQ(+reg2.pEntries, nullptr);
  EXPECT_EQ(+att2.pApps, nullptr);
}

TEST_F(DbcRegistration, ListingDetailsFromTheAnswer) {
  Start({"--fault", "getRegister:drop"});
  // No "isreport" gives 0; non-object groups and devices are skipped; a
  // group without a device array keeps its count; long texts are cut.
  FakeAnswer fake(broker.address(), "app1/dataCenter/JSON/get/request/devRegister",
                  "dataCenter/app1/JSON/get/response/devRegister", [](const std::string &t) {
                    return R"({"token":")" + t + R"(","body":["x",{"model":"m","port":")" +
                           std::string(40, 'p') +
                           R"(","body":[1,{"dev":"d1","manuID":")" + std::string(40, 'i') +
                           R"("},{"dev":"d2","isreport":"1"}]},{"model":"m2","port":"q"}]})";
                  });
  auto reg = std::make_unique<Guarded<TDbcRegister>>();
  // The presets 9 and 7 tell a field that was skipped from one that was written. The 9 must
  // survive because m2 has no device array; the 7 must become 0 because d1 has no "isreport".
  reg->rec.entries[1].nCount = 9;
  reg->rec.entries[0].devs[0].nIsReport = 7;
  ASSERT_EQ(DBC_get_register(&reg->rec, 2000), 0);
  ASSERT_EQ(+reg->rec.nCount, 2);
  const TDbcRegEntry &e = reg->rec.entries[0];
  // Forty letters were sent and 32 are kept. The text is read with an explicit length, so the
  // check does not depend on a terminator after a cut text.
  EXPECT_EQ(std::string(e.szPort, 32), std::string(32, 'p'));
  EXPECT_STREQ(e.szModel, "m");
  ASSERT_EQ(+e.nCount, 2);
  EXPECT_STREQ(e.devs[0].szDev, "d1");
  EXPECT_EQ(std::string(e.devs[0].szManuID, 32), std::string(32, 'i'));
  EXPECT_EQ(+e.devs[0].nIsReport, 0);
  EXPECT_EQ(+e.devs[1].nIsReport, 1);
  EXPECT_STREQ(reg->rec.entries[1].szModel, "m2");
  EXPECT_EQ(+reg->rec.entries[1].nCount, 9);

  TDbcRegisterV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_register_v2(&v2, 2000), 0);
  ASSERT_EQ(+v2.nCount, 2);
  EXPECT_EQ(+v2.pEntries[0].nCount, 2);
  // The v2 listing has no earlier count to keep, so m2 gets a count of 0 and a null pDevs, where
  // the fixed record above kept its 9.
  EXPECT_EQ(+v2.pEntries[1].nCount, 0);
  EXPECT_EQ(+v2.pEntries[1].pDevs, nullptr);
  DBC_free_register_v2(&v2);
}

}  // namespace
}  // namespace ttutest
