// Parameter calls of the data-center client against ttusim over a real
// broker: round trips per device, 698 parameters, record capacities, the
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

std::vector<std::string> Strings(const cJSON *array) {
  std::vector<std::string> out;
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    out.push_back(cJSON_IsString(e) ? e->valuestring : "<not a string>");
  return out;
}

std::unique_ptr<TDbcParam> NewParam() {
  auto p = std::make_unique<TDbcParam>();
  memset(p.get(), 0, sizeof *p);
  return p;
}

// One device block: the device and its first names (values, types, units
// derived from them).
TDbcParamDev &Block(TDbcParam *p, int i, const std::string &dev, const char *total,
                    const std::vector<std::string> &names) {
  TDbcParamDev &d = p->devs[i];
  snprintf(d.szDev, sizeof d.szDev, "%s", dev.c_str());
  snprintf(d.szTotalCall, sizeof d.szTotalCall, "%s", total);
  d.nCount = static_cast<int32_t>(names.size());
  for (size_t k = 0; k < names.size() && k < DBC_PARAM_ITEMS_MAX; ++k) {
    TDbcParamItem &it = d.params[k];
    snprintf(it.szName, sizeof it.szName, "%s", names[k].c_str());
    snprintf(it.szVal, sizeof it.szVal, "v_%s", names[k].c_str());
    snprintf(it.szDataType, sizeof it.szDataType, "Float");
    snprintf(it.szUnit, sizeof it.szUnit, "kV");
  }
  if (p->nCount < i + 1) p->nCount = i + 1;
  return d;
}

using DbcParameters = DbcTest;

class DbcParametersOnDevice : public DbcTest {
 protected:
  // A model and a registered device whose name parameters are kept under.
  void StartWithDevice() {
    Start();
    auto m = std::make_unique<TDbcModel>();
    memset(m.get(), 0, sizeof *m);
    snprintf(m->szModel, sizeof m->szModel, "meter");
    m->nCount = 1;
    snprintf(m->items[0].szName, 64, "Ua");
    ASSERT_EQ(DBC_set_model(m.get(), 2000), 0);
    TDbcDevInfo d;
    memset(&d, 0, sizeof d);
    snprintf(d.szModel, sizeof d.szModel, "meter");
    snprintf(d.szPort, sizeof d.szPort, "P1");
    snprintf(d.szAddr, sizeof d.szAddr, "1");
    ASSERT_EQ(DBC_set_register(&d, 2000), 0);
    TDbcGuid g;
    memset(&g, 0, sizeof g);
    ASSERT_EQ(DBC_get_guid(&d, &g, 2000), 0);
    dev = g.szDev;
    ASSERT_FALSE(dev.empty());
  }
  std::string dev;
};

TEST_F(DbcParametersOnDevice, ThreeParametersReadBackSinglyAndAllAndGoWhenDeleted) {
  StartWithDevice();
  auto set = NewParam();
  Block(set.get(), 0, dev, "0", {"Ki", "Kp", "Td"});
  set->devs[0].params[2].szUnit[0] = '\0';
  snprintf(set->devs[0].params[2].szDataType, 16, "Int");
  ASSERT_EQ(DBC_set_parameter(set.get(), 2000), 0);

  auto out = std::make_unique<Guarded<TDbcParam>>();
  for (int i = 0; i < 3; ++i) {
    const TDbcParamItem &want = set->devs[0].params[i];
    auto one = NewParam();
    Block(one.get(), 0, dev, "0", {want.szName});
    memset(&out->rec, 0, sizeof out->rec);
    ASSERT_EQ(DBC_get_parameter(one.get(), &out->rec, 2000), 0);
    ASSERT_EQ(+out->rec.nCount, 1);
    EXPECT_STREQ(out->rec.devs[0].szDev, dev.c_str());
    ASSERT_EQ(+out->rec.devs[0].nCount, 1);
    EXPECT_STREQ(out->rec.devs[0].params[0].szName, want.szName);
    EXPECT_STREQ(out->rec.devs[0].params[0].szVal, want.szVal);
    EXPECT_STREQ(out->rec.devs[0].params[0].szDataType, want.szDataType);
    EXPECT_STREQ(out->rec.devs[0].params[0].szUnit, "");  // the unit is not read
  }

  auto all = NewParam();
  Block(all.get(), 0, dev, "1", {});
  memset(&out->rec, 0, sizeof out->rec);
  ASSERT_EQ(DBC_get_parameter(all.get(), &out->rec, 2000), 0);
  ASSERT_EQ(+out->rec.devs[0].nCount, 3);
  EXPECT_STREQ(out->rec.devs[0].params[0].szName, "Ki");
  EXPECT_STREQ(out->rec.devs[0].params[2].szVal, "v_Td");
  EXPECT_STREQ(out->rec.devs[0].params[2].szDataType, "Int");

  // Setting again replaces the value in place.
  auto again = NewParam();
  Block(again.get(), 0, dev, "0", {"Kp"});
  snprintf(again->devs[0].params[0].szVal, 64, "42.5");
  ASSERT_EQ(DBC_set_parameter(again.get(), 2000), 0);
  auto del = NewParam();
  Block(del.get(), 0, dev, "0", {"Ki"});
  ASSERT_EQ(DBC_delete_parameter(del.get(), 2000), 0);
  memset(&out->rec, 0, sizeof out->rec);
  ASSERT_EQ(DBC_get_parameter(all.get(), &out->rec, 2000), 0);
  ASSERT_EQ(+out->rec.devs[0].nCount, 2);
  EXPECT_STREQ(out->rec.devs[0].params[0].szName, "Kp");
  EXPECT_STREQ(out->rec.devs[0].params[0].szVal, "42.5");
  EXPECT_STREQ(out->rec.devs[0].params[1].szName, "Td");

  // A deleted name is no longer answered.
  memset(&out->rec, 0, sizeof out->rec);
  ASSERT_EQ(DBC_get_parameter(del.get(), &out->rec, 2000), 0);
  EXPECT_EQ(+out->rec.devs[0].nCount, 0);
  EXPECT_TRUE(out->intact());
}

TEST_F(DbcParametersOnDevice, RefusedRequestsFailAtOnceWithTheirLines) {
  StartWithDevice();
  auto unknownDev = NewParam();
  Block(unknownDev.get(), 0, "nosuch", "0", {"Ki"});
  auto unknownName = NewParam();
  Block(unknownName.get(), 0, dev, "0", {"nosuch"});
  struct Case {
    const char *line;
    std::function<int()> call;
  } cases[] = {
      {"[app1] DBC_setparam() error!\n", [&] { return DBC_set_parameter(unknownDev.get(), 3000); }},
      {"[app1] DBC_deleteparam() error!\n", [&] { return DBC_delete_parameter(unknownDev.get(), 3000); }},
      {"[app1] DBC_deleteparam() error!\n", [&] { return DBC_delete_parameter(unknownName.get(), 3000); }},
  };
  for (const Case &c : cases) {
    auto t0 = Clock::now();
    std::string out = FailsPrinting([&] { return c.call(); }, c.line);
    EXPECT_LT(ElapsedMs(t0), 1500) << c.line;
    EXPECT_TRUE(Has(out, c.line)) << out;
  }
  // A read for an unknown device: an empty body, accepted, record untouched.
  auto out = NewParam();
  out->nCount = -3;
  EXPECT_EQ(DBC_get_parameter(unknownDev.get(), out.get(), 2000), 0);
  EXPECT_EQ(+out->nCount, -3);
}

TEST_F(DbcParametersOnDevice, ThreeHundredParametersFillTheDeviceToCapacity) {
  StartWithDevice();
  std::vector<std::string> first, rest;
  for (int i = 0; i < 300; ++i) (i < DBC_PARAM_ITEMS_MAX ? first : rest).push_back("p" + std::to_string(i));
  auto set = NewParam();
  Block(set.get(), 0, dev, "0", first);
  Block(set.get(), 1, dev, "0", rest);  // a second block of the same device
  ASSERT_EQ(DBC_set_parameter(set.get(), 3000), 0);

  auto all = NewParam();
  Block(all.get(), 0, dev, "1", {});
  auto out = std::make_unique<Guarded<TDbcParam>>();
  ASSERT_EQ(DBC_get_parameter(all.get(), &out->rec, 3000), 0);
  ASSERT_EQ(+out->rec.nCount, 1);
  EXPECT_EQ(+out->rec.devs[0].nCount, DBC_PARAM_ITEMS_MAX);
  EXPECT_STREQ(out->rec.devs[0].params[255].szName, "p255");
  EXPECT_EQ(+out->rec.devs[1].nCount, 0);
  EXPECT_TRUE(out->intact());
}

TEST_F(DbcParameters, RequestBodiesMembersAndCapacities) {
  Start({"--fault", "getParameter:drop", "--fault", "setParameter:drop", "--fault",
         "delParameter:drop"});
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe("app1/dataCenter/JSON/+/request/#");
  std::vector<std::string> many;
  for (int i = 0; i < DBC_PARAM_ITEMS_MAX; ++i) many.push_back("n" + std::to_string(i));
  auto p = NewParam();
  Block(p.get(), 0, "d1", "1", {"a", "b", "c", "d", "e"});  // every parameter: no names sent
  Block(p.get(), 1, "d2", "0", many).nCount = 300;          // more names than the record holds
  p->nCount = 3;                                             // more devices than the record holds
  Message m;

  DBC_get_parameter(p.get(), p.get(), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/get/request/parameter", &m, seconds(2)));
  Json j = Parse(m.payload);
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"token", "timestamp", "body"}));
  const cJSON *devs = cJSON_GetObjectItem(j.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(devs), DBC_PARAM_DEVS_MAX);
  const cJSON *d0 = cJSON_GetArrayItem(devs, 0), *d1 = cJSON_GetArrayItem(devs, 1);
  EXPECT_EQ(Members(d0), (std::vector<std::string>{"dev", "totalcall", "body"}));
  EXPECT_EQ(Str(d0, "totalcall"), "1");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(d0, "body")), 0);
  EXPECT_EQ(Strings(cJSON_GetObjectItem(d1, "body")), many);

  sniff.clear();
  DBC_delete_parameter(p.get(), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/action/request/delParameter", &m, seconds(2)));
  j = Parse(m.payload);
  d0 = cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "body"), 0);
  EXPECT_EQ(Members(d0), (std::vector<std::string>{"dev", "body"}));
  EXPECT_EQ(Strings(cJSON_GetObjectItem(d0, "body")), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

  sniff.clear();
  DBC_set_parameter(p.get(), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/set/request/parameter", &m, seconds(2)));
  j = Parse(m.payload);
  d0 = cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "body"), 0);
  EXPECT_EQ(Members(d0), (std::vector<std::string>{"dev", "body"}));
  const cJSON *item = cJSON_GetArrayItem(cJSON_GetObjectItem(d0, "body"), 1);
  EXPECT_EQ(Members(item), (std::vector<std::string>{"name", "val", "datatype", "unit"}));
  EXPECT_EQ(Str(item, "val"), "v_b");
  EXPECT_EQ(Str(item, "datatype"), "Float");
  EXPECT_EQ(Str(item, "unit"), "kV");
  d1 = cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "body"), 1);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(d1, "body")), DBC_PARAM_ITEMS_MAX);
}

TEST_F(DbcParameters, Param698RoundTripAndBodies) {
  Start();
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe("app1/dataCenter/JSON/+/request/#");
  TDbc698Param set;
  memset(&set, 0, sizeof set);
  snprintf(set.szSourType, sizeof set.szSourType, "terminal");
  set.nCount = 2;
  snprintf(set.items[0].szParaType, 64, "40000200");
  snprintf(set.items[0].szBody, 64, "0102030405");
  snprintf(set.items[1].szParaType, 64, "40010200");
  snprintf(set.items[1].szBody, 64, "A1B2");
  ASSERT_EQ(DBC_set_698Param(&set, 2000), 0);
  Message m;
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/set/request/698parameter", &m, seconds(2)));
  Json j = Parse(m.payload);
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"token", "timestamp", "SourType", "body"}));
  const cJSON *it = cJSON_GetArrayItem(cJSON_GetObjectItem(j.get(), "body"), 1);
  EXPECT_EQ(Members(it), (std::vector<std::string>{"ParaType", "body"}));
  EXPECT_EQ(Str(it, "body"), "A1B2");

  for (int i = 0; i < 2; ++i) {
    TDbc698Query q;
    memset(&q, 0, sizeof q);
    snprintf(q.szSourType, sizeof q.szSourType, "terminal");
    snprintf(q.szParaType, sizeof q.szParaType, "%s", set.items[i].szParaType);
    TDbc698Value v;
    memset(&v, 0, sizeof v);
    ASSERT_EQ(DBC_get_698Param(&q, &v, 2000), 0);
    EXPECT_STREQ(v.szSourType, "terminal");
    EXPECT_STREQ(v.szParaType, set.items[i].szParaType);
    EXPECT_STREQ(v.szBody, set.items[i].szBody);
  }
  sniff.clear();
  TDbc698Query unknown;
  memset(&unknown, 0, sizeof unknown);
  snprintf(unknown.szSourType, sizeof unknown.szSourType, "terminal");
  snprintf(unknown.szParaType, sizeof unknown.szParaType, "nosuch");
  TDbc698Value v;
  memset(&v, 0x5A, sizeof v);
  EXPECT_EQ(DBC_get_698Param(&unknown, &v, 2000), 0);
  EXPECT_STREQ(v.szBody, "");
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/get/request/698parameter", &m, seconds(2)));
  EXPECT_EQ(Members(Parse(m.payload).get()),
            (std::vector<std::string>{"token", "timestamp", "SourType", "ParaType"}));

  TDbc698Param bad;
  memset(&bad, 0, sizeof bad);  // no items: refused
  std::string out = FailsPrinting([&] { return DBC_set_698Param(&bad, 2000); });
  EXPECT_TRUE(Has(out, "[app1] DBC_set698param() error!\n")) << out;
}

TEST_F(DbcParameters, ReadAnswerDetails) {
  Start({"--fault", "getParameter:drop", "--fault", "get698Parameter:drop"});
  FakeAnswer fake(broker.address(), "app1/dataCenter/JSON/get/request/parameter",
                  "dataCenter/app1/JSON/get/response/parameter", [](const std::string &t) {
                    return R"({"token":")" + t + R"(","body":[)"
                           R"({"dev":"d1","body":[{"name":"a","val":"1","datatype":"Int","unit":"V"},)"
                           R"({"name":"b","val":"2","datatype":"Int","dataType":"Float"},"skip"]},)"
                           R"({"dev":"d2","body":[]},{"dev":"d3","body":[{"name":"c"}]}]})";
                  });
  auto out = std::make_unique<Guarded<TDbcParam>>();
  auto req = NewParam();
  Block(req.get(), 0, "d1", "1", {});
  ASSERT_EQ(DBC_get_parameter(req.get(), &out->rec, 2000), 0);
  ASSERT_EQ(+out->rec.nCount, DBC_PARAM_DEVS_MAX);  // three devices answered, two kept
  EXPECT_STREQ(out->rec.devs[1].szDev, "d2");
  ASSERT_EQ(+out->rec.devs[0].nCount, 2);
  EXPECT_STREQ(out->rec.devs[0].params[0].szDataType, "Int");
  EXPECT_STREQ(out->rec.devs[0].params[1].szDataType, "Float");  // "dataType" wins
  EXPECT_STREQ(out->rec.devs[0].params[0].szUnit, "");
  EXPECT_TRUE(out->intact());

  FakeAnswer p698(broker.address(), "app1/dataCenter/JSON/get/request/698parameter",
                  "dataCenter/app1/JSON/get/response/parameter698", [](const std::string &t) {
                    return R"({"token":")" + t + R"(","SourType":"s","ParaType":"p","body":{"a":1}})";
                  });
  TDbc698Query q;
  memset(&q, 0, sizeof q);
  TDbc698Value v;
  memset(&v, 0x5A, sizeof v);
  ASSERT_EQ(DBC_get_698Param(&q, &v, 2000), 0);
  EXPECT_STREQ(v.szSourType, "s");
  EXPECT_EQ(static_cast<unsigned char>(v.szBody[0]), 0x5A);  // an object body is not a text
}

TEST_F(DbcParameters, ReadAnswerBodyThatIsNotAnArrayIsAPacketError) {
  Start({"--fault", "getParameter:drop"});
  FakeAnswer fake(broker.address(), "app1/dataCenter/JSON/get/request/parameter",
                  "dataCenter/app1/JSON/get/response/parameter",
                  [](const std::string &t) { return R"({"token":")" + t + R"(","body":"none"})"; });
  auto req = NewParam();
  Block(req.get(), 0, "d1", "1", {});
  auto out = NewParam();
  std::string text = FailsPrinting([&] { return DBC_get_parameter(req.get(), out.get(), 2000); });
  EXPECT_TRUE(Has(text, "mqtt getparam json packet error")) << text;
  EXPECT_TRUE(Has(text, "[app1] DBC_getparam() error!\n")) << text;
}

}  // namespace
}  // namespace ttutest
