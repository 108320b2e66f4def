// Model calls of the data-center client against ttusim over a real broker:
// round trips, record capacities, the exact request bodies, model files, and
// refused or malformed answers.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "dbc_fixture.h"
#include "wire_helpers.h"

namespace ttutest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Requests go out under the client's own name, app1, so a peer subscribed here sees the set-model
// text as the broker carries it. SetModel, SetModelByString and the file tests all publish on this
// one topic.
constexpr const char *kSetModelTopic = "app1/dataCenter/JSON/set/request/model";

// One item in plain C types. SetItem writes it into a record and ExpectItem compares a record with
// it, so the sent and the expected values come from the same row and cannot drift apart.
struct ItemSpec {
  const char *name, *type, *unit;
  float deadzone, ratio;
  uint8_t report;
  const char *user, *desc;
};

// Each text is bounded by sizeof of its own field, so an overlong one is cut and still terminated.
// This works because the fields are arrays; sizeof of a pointer would give a few bytes only.
void SetItem(TDbcModelItem *it, const ItemSpec &s) {
  snprintf(it->szName, sizeof it->szName, "%s", s.name);
  snprintf(it->szType, sizeof it->szType, "%s", s.type);
  snprintf(it->szUnit, sizeof it->szUnit, "%s", s.unit);
  it->fDeadzone = s.deadzone;
  it->fRatio = s.ratio;
  it->bIsReport = s.report;
  snprintf(it->szUserDefine, sizeof it->szUserDefine, "%s", s.user);
  snprintf(it->szDesc, sizeof it->szDesc, "%s", s.desc);
}

// The fractions are sums of powers of two, so they pass through six-decimal text without loss:
// 0.25 becomes "0.250000" and reads back as exactly 0.25. That is why ExpectItem can use EXPECT_EQ
// on floats. The rows also cover an empty unit, an empty user text and both report values.
const ItemSpec kItems[] = {
    {"Ua", "float", "V", 0.5f, 1.0f, 1, "phase A", "phase A voltage"},
    {"Ia", "float", "A", 0.25f, 1.5f, 0, "", "phase A current"},
    {"Switch1", "int", "", 0.0f, 100.0f, 1, "custom:x", "breaker state"},
};

// The unary plus makes a temporary of each numeric field, so the macro binds its reference to a
// copy and not to the record's member. It also promotes the one-byte report flag to int, which a
// failure then prints as a number instead of a character.
void ExpectItem(const TDbcModelItem &got, const ItemSpec &want) {
  EXPECT_STREQ(got.szName, want.name);
  EXPECT_STREQ(got.szType, want.type);
  EXPECT_STREQ(got.szUnit, want.unit);
  EXPECT_EQ(+got.fDeadzone, want.deadzone);
  EXPECT_EQ(+got.fRatio, want.ratio);
  EXPECT_EQ(+got.bIsReport, want.report);
  EXPECT_STREQ(got.szUserDefine, want.user);
  EXPECT_STREQ(got.szDesc, want.desc);
}

// Built on the heap because the record has room for 512 items. Everything past the three filled
// items is zero, so a test can change single fields afterwards. An empty name is allowed here and
// gives the model that the simulator refuses.
std::unique_ptr<TDbcModel> ThreeItemModel(const char *name) {
  auto m = std::make_unique<TDbcModel>();
  memset(m.get(), 0, sizeof *m);
  snprintf(m->szModel, sizeof m->szModel, "%s", name);
  m->nCount = 3;
  for (int i = 0; i < 3; ++i) SetItem(&m->items[i], kItems[i]);
  return m;
}

// A set-model text of n items named by name(i), carrying token.
std::string ModelText(const std::string &model, int n, const std::string &token,
                      const std::function<std::string(int)> &name) {
  // The pieces are joined without JSON escaping, so model, token and names must hold no quotes or
  // backslashes. Numbers are written as texts, such as "ratio":"2". With n = 0 the body is an
  // empty array. The token has to equal the one passed to DBC_set_model_bystring, which waits for
  // it.
  std::string s = "{\"token\":\"" + token + "\",\"timestamp\":\"t\",\"model\":\"" + model +
                  "\",\"body\":[";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    s += "{\"name\":\"" + name(i) + "\",\"type\":\"float\",\"unit\":\"V\",\"desc\":\"d" +
         std::to_string(i) + "\",\"deadzone\":\"0.5\",\"ratio\":\"2\",\"isReport\":\"1\"," +
         "\"userdefine\":\"u\"}";
  }
  return s + "]}";
}

using DbcModels = DbcTest;

// Follows one model through its whole life: set, listed, read in the fixed and in the allocated
// form, freed, deleted, and asked for once more. The steps build on each other, so those whose
// result the next ones need use ASSERT.
TEST_F(DbcModels, SetModelReadsBackEveryFieldInBothForms) {
  Start();
  auto model = ThreeItemModel("meter");
  ASSERT_EQ(DBC_set_model(model.get(), 2000), 0);

  auto schema = std::make_unique<Guarded<TDbcModelSchema>>();
  ASSERT_EQ(DBC_get_modelschema(&schema->rec, 2000), 0);
  ASSERT_EQ(+schema->rec.nCount, 1);
  EXPECT_STREQ(schema->rec.szName[0], "meter");

  auto got = std::make_unique<Guarded<TDbcModel>>();
  ASSERT_EQ(DBC_get_model("meter", &got->rec, 2000), 0);
  EXPECT_STREQ(got->rec.szModel, "meter");
  ASSERT_EQ(+got->rec.nCount, 3);
  for (int i = 0; i < 3; ++i) ExpectItem(got->rec.items[i], kItems[i]);

  TDbcModelV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_model_v2("meter", &v2, 2000), 0);
  EXPECT_STREQ(v2.szModel, "meter");
  ASSERT_EQ(+v2.nCount, 3);
  // Without this stop a null array would be dereferenced by the loop below, and the test program
  // would crash instead of reporting a failure.
  ASSERT_NE(+v2.pItems, nullptr);
  // The item array is released by DBC_free_model_v2, so every read through pItems has to come
  // before that call.
  for (int i = 0; i < 3; ++i) ExpectItem(v2.pItems[i], kItems[i]);
  EXPECT_EQ(DBC_free_model_v2(&v2), 0);
  EXPECT_EQ(+v2.pItems, nullptr);
  EXPECT_EQ(+v2.nCount, 0);
  EXPECT_EQ(DBC_free_model_v2(&v2), 0);  // a reused record is not freed twice

  ASSERT_EQ(DBC_delete_model("meter", 2000), 0);
  ASSERT_EQ(DBC_get_modelschema(&schema->rec, 2000), 0);
  // Deleting the only model gives a successful answer with an empty list, and here the count is
  // written: it goes from 1 to 0.
  EXPECT_EQ(+schema->rec.nCount, 0);
  // An unknown model is answered with an empty body: accepted, record untouched.
  got->rec.nCount = -7;
  EXPECT_EQ(DBC_get_model("meter", &got->rec, 2000), 0);
  // No answer can produce a count of -7, so finding it again shows that the call returned 0
  // without writing. The return code alone therefore does not tell a caller that the model exists;
  // presetting nCount does.
  EXPECT_EQ(+got->rec.nCount, -7);
  // Asked last, after all the calls that write into the two records, so one check covers each of
  // them.
  EXPECT_TRUE(schema->intact());
  EXPECT_TRUE(got->intact());
}

TEST_F(DbcModels, SetModelBodyMembersOrderAndValueTexts) {
  Start();
  Peer sniff(broker.address(), "sniff");
  // The subscription has to stand before the call: an ordinary MQTT message goes only to clients
  // subscribed at the time it is published.
  sniff.subscribe(kSetModelTopic);
  auto model = ThreeItemModel("meter");
  // A report flag other than 0 or 1 shows whether the client normalises it. It does not: the text
  // "7" is expected below.
  model->items[1].bIsReport = 7;
  // All 64 bytes are used, so the sender must stop at the field's width. Reading on to a zero byte
  // would carry the following field into the name, and the check for exactly 64 letters would
  // fail.
  memset(model->items[2].szName, 'N', sizeof model->items[2].szName);  // no terminator
  ASSERT_EQ(DBC_set_model(model.get(), 2000), 0);

  Message m;
  ASSERT_TRUE(sniff.waitFor(kSetModelTopic, &m, seconds(2)));
  Json j = Parse(m.payload);
  ASSERT_TRUE(j);
  // The comparison is between ordered lists, so a member that moves fails the test just as a
  // missing one does.
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"token", "timestamp", "model", "body"}));
  EXPECT_EQ(Str(j.get(), "model"), "meter");
  const cJSON *body = cJSON_GetObjectItem(j.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(body), 3);
  const cJSON *it0 = cJSON_GetArrayItem(body, 0);
  EXPECT_EQ(Members(it0), (std::vector<std::string>{"name", "type", "unit", "desc", "deadzone",
                                                    "ratio", "isReport", "userdefine", "data_row"}));
  EXPECT_EQ(Str(it0, "name"), "Ua");
  // Floats travel as texts with six decimals, not as JSON numbers: 0.5 goes out as "0.500000".
  EXPECT_EQ(Str(it0, "deadzone"), "0.500000");
  EXPECT_EQ(Str(it0, "ratio"), "1.000000");
  EXPECT_EQ(Str(it0, "isReport"), "1");
  EXPECT_EQ(Str(it0, "userdefine"), "phase A");
  EXPECT_EQ(Str(it0, "desc"), "phase A voltage");
  const cJSON *rows = cJSON_GetObjectItem(it0, "data_row");
  ASSERT_EQ(cJSON_GetArraySize(rows), 2);
  EXPECT_STREQ(cJSON_GetArrayItem(rows, 0)->valuestring, "single");
  EXPECT_STREQ(cJSON_GetArrayItem(rows, 1)->valuestring, "single_p");
  EXPECT_EQ(Str(cJSON_GetArrayItem(body, 1), "isReport"), "7");
  EXPECT_EQ(Str(cJSON_GetArrayItem(body, 1), "ratio"), "1.500000");
  EXPECT_EQ(Str(cJSON_GetArrayItem(body, 2), "name"), std::string(64, 'N'));
  // Indented print, as every request of the client.
  EXPECT_NE(m.payload.find("\n\t"), std::string::npos);
}

// The count claims 600 items while the record holds 512. The client cuts the count to the capacity
// and still succeeds, so neither the request nor the read-back has more than 512 items.
TEST_F(DbcModels, SixHundredItemsSentAsTheRecordsFiveHundredTwelve) {
  Start();
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe(kSetModelTopic);
  auto model = std::make_unique<TDbcModel>();
  memset(model.get(), 0, sizeof *model);
  snprintf(model->szModel, sizeof model->szModel, "big");
  model->nCount = 600;  // more than the record holds
  // Bounded by the capacity and not by nCount, because items[512] would already lie outside the
  // array. The names run from p0 to p511.
  for (int i = 0; i < DBC_MODEL_ITEMS_MAX; ++i) snprintf(model->items[i].szName, 64, "p%d", i);
  ASSERT_EQ(DBC_set_model(model.get(), 3000), 0);
  Message m;
  ASSERT_TRUE(sniff.waitFor(kSetModelTopic, &m, seconds(2)));
  Json j = Parse(m.payload);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(j.get(), "body")), DBC_MODEL_ITEMS_MAX);

  auto got = std::make_unique<Guarded<TDbcModel>>();
  ASSERT_EQ(DBC_get_model("big", &got->rec, 3000), 0);
  EXPECT_EQ(+got->rec.nCount, DBC_MODEL_ITEMS_MAX);
  // The last slot holding its own name shows that the cut loses nothing inside the capacity.
  EXPECT_STREQ(got->rec.items[511].szName, "p511");
}

// Here the surplus is on the receiving side. DBC_set_model could send 512 items at most, so the
// model is stored through the text call, which has no such limit. The fixed record then takes the
// first 512, and the allocated form takes all 600.
TEST_F(DbcModels, SixHundredItemsReceivedFillFixedToCapacityAndV2Whole) {
  Start();
  // 40-character names: the handler keeps 32 of them.
  auto name = [](int i) {
    char b[48];
    // The prefix has 9 characters and the tail 31, so 40 plus the terminator fit in 48 bytes. Cut
    // to 32, name 511 reads "item0511_" and 23 times x: the number stays inside the kept part, so
    // the names remain distinct after the cut.
    snprintf(b, sizeof b, "item%04d_%s", i, std::string(31, 'x').c_str());
    return std::string(b);
  };
  ASSERT_EQ(DBC_set_model_bystring(ModelText("big", 600, "tok600", name).c_str(), "tok600", 3000), 0);

  auto got = std::make_unique<Guarded<TDbcModel>>();
  ASSERT_EQ(DBC_get_model("big", &got->rec, 3000), 0);
  EXPECT_EQ(+got->rec.nCount, DBC_MODEL_ITEMS_MAX);
  EXPECT_EQ(std::string(got->rec.items[511].szName), name(511).substr(0, 32));
  // Description and ratio belong to the same item as the cut name, which shows that the cut does
  // not shift or drop the fields around it.
  EXPECT_STREQ(got->rec.items[511].szDesc, "d511");
  EXPECT_EQ(+got->rec.items[511].fRatio, 2.0f);
  EXPECT_TRUE(got->intact());

  TDbcModelV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_model_v2("big", &v2, 3000), 0);
  // Items up to index 599 are read next, so a smaller count has to end the test here.
  ASSERT_EQ(+v2.nCount, 600);
  EXPECT_EQ(std::string(v2.pItems[599].szName), name(599).substr(0, 32));
  EXPECT_STREQ(v2.pItems[599].szDesc, "d599");
  DBC_free_model_v2(&v2);
}

// The record has room for 256 names, so of m000 to m299 the first 256 are kept and the other 44
// are left out, without an error from the call. A caller who sees a full count cannot tell whether
// there were more.
TEST_F(DbcModels, ThreeHundredModelNamesFillTheSchemaToCapacity) {
  Start();
  for (int i = 0; i < 300; ++i) {
    char model[16], token[16];
    snprintf(model, sizeof model, "m%03d", i);
    snprintf(token, sizeof token, "t%d", i);
    // Each call returns only after its own answer, matched by a token of its own, so the models
    // are stored in counting order. The checks on the first and the last name depend on that
    // order.
    ASSERT_EQ(DBC_set_model_bystring(
                  ModelText(model, 1, token, [](int) { return std::string("p"); }).c_str(), token,
                  2000),
              0);
  }
  auto schema = std::make_unique<Guarded<TDbcModelSchema>>();
  ASSERT_EQ(DBC_get_modelschema(&schema->rec, 3000), 0);
  EXPECT_EQ(+schema->rec.nCount, DBC_MODEL_SCHEMA_MAX);
  EXPECT_STREQ(schema->rec.szName[0], "m000");
  EXPECT_STREQ(schema->rec.szName[255], "m255");
  EXPECT_TRUE(schema->intact());
}

TEST_F(DbcModels, SetModelByStringSendsTextUnchangedAndSkipsEmptyText) {
  Start();
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe(kSetModelTopic);
  // Empty and null texts both count as nothing to do: success at once and no request.
  EXPECT_EQ(DBC_set_model_bystring("", "x", 1000), 0);
  EXPECT_EQ(DBC_set_model_bystring(nullptr, "x", 1000), 0);
  // The client does not put a token into this text, so the caller names the one inside it as the
  // second argument. If the two differed, no answer would match the wait.
  const std::string text = ModelText("m1", 2, "own-token", [](int i) { return "p" + std::to_string(i); });
  ASSERT_EQ(DBC_set_model_bystring(text.c_str(), "own-token", 2000), 0);
  Message m;
  ASSERT_TRUE(sniff.waitFor(kSetModelTopic, &m, seconds(2)));
  // Compared byte for byte. ModelText writes no spaces or line breaks, so parsing and printing the
  // text again in indented form would show up here.
  EXPECT_EQ(m.payload, text);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(sniff.messages().size(), 1u);  // nothing for the empty texts

  // A refused text: the handler's line, no call error line of its own.
  std::string out = FailsPrinting([] { return DBC_set_model_bystring(R"({"token":"bad","body":[]})", "bad", 2000); });
  EXPECT_TRUE(Has(out, "s_database_setmodel_handler FAIL!!!")) << out;
  EXPECT_FALSE(Has(out, "error!")) << out;
}

// Gives every test a directory of its own. The full path of a file is part of the client's
// messages, so the expected lines are put together from dir_.
class DbcModelFiles : public DbcTest {
 protected:
  std::string Write(const std::string &name, const std::string &content) {
    std::string path = dir_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the whole content is on
    // disk before the path is returned. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/ttu_models_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(DbcModelFiles, FileSentWithoutVersionAndWithEnvelopeAfterItsMembers) {
  Start();
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe(kSetModelTopic);
  const std::string path = Write("m.json", R"({"version": "1.2", "model": "fm", "body": [
      {"name": "Ua", "type": "float", "unit": "V", "desc": "d", "deadzone": "0.1",
       "ratio": "1", "isReport": "1", "userdefine": ""}], "extra": "kept"})");
  ASSERT_EQ(DBC_setmodel_byfile(path.c_str(), 2000), 0);
  Message m;
  ASSERT_TRUE(sniff.waitFor(kSetModelTopic, &m, seconds(2)));
  Json j = Parse(m.payload);
  // "version" is dropped, an unknown member such as "extra" passes through, and token and
  // timestamp are appended. DBC_set_model puts these two first instead.
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"model", "body", "extra", "token", "timestamp"}));
  TDbcModelV2 v2;
  memset(&v2, 0, sizeof v2);
  // The model is stored under the "model" member, fm, and not under the name of the file, m.json.
  ASSERT_EQ(DBC_get_model_v2("fm", &v2, 2000), 0);
  ASSERT_EQ(+v2.nCount, 1);
  EXPECT_STREQ(v2.pItems[0].szName, "Ua");
  DBC_free_model_v2(&v2);
}

// A file that already holds a token and a timestamp (in any letter case)
// goes out with the new ones only, so the answer carries the token waited
// for and the call ends with it.
TEST_F(DbcModelFiles, TokenAndTimestampOfTheFileAreReplaced) {
  Start();
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe(kSetModelTopic);
  const std::string path =
      Write("t.json", R"({"token": "file-token", "model": "tm", "Timestamp": "old",
      "body": [], "TOKEN": "again"})");
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(DBC_setmodel_byfile(path.c_str(), 3000), 0);
  EXPECT_LT(ElapsedMs(t0), 2000);  // ended by the answer, not the time-out
  Message m;
  ASSERT_TRUE(sniff.waitFor(kSetModelTopic, &m, seconds(2)));
  Json j = Parse(m.payload);
  // All three old members are gone: "token", "Timestamp" and "TOKEN". Two of them differ in letter
  // case only, so removing just the first match would leave one behind.
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"model", "body", "token", "timestamp"}));
  // Token and time change with every call, so only their form is compared.
  EXPECT_TRUE(Shaped(Str(j.get(), "token"), "*_*")) << m.payload;
  EXPECT_TRUE(Shaped(Str(j.get(), "timestamp"), "####-##-##T##:##:##.###+0800")) << m.payload;
}

TEST_F(DbcModelFiles, BadFilesFailWithTheirMessageAndSendNothing) {
  Start();
  Peer sniff(broker.address(), "sniff");
  sniff.subscribe(kSetModelTopic);
  // Larger than the 2 MiB read buffer: the truncated text does not parse.
  std::string huge = R"({"model": "h", "body": [)";
  while (huge.size() < 3u * 1024 * 1024) huge += R"({"name": "p", "type": "float"},)";
  // The closing part makes the complete 3 MiB text valid JSON, so its parse can fail only because
  // the end was cut off.
  huge += "{}]}";
  // Two kinds of failure with different lines. A missing file, an empty file and a directory fail
  // while loading. Text that is not JSON, a root that is an array and a cut text fail while
  // parsing. "[1, 2]" is valid JSON, yet only an object can be a model file.
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir_ + "/missing.json", "LoadFromFile " + dir_ + "/missing.json FAIL !!! \n"},
      {Write("empty.json", ""), "LoadFromFile " + dir_ + "/empty.json FAIL !!! \n"},
      {dir_, "LoadFromFile " + dir_ + " FAIL !!! \n"},
      {Write("text.json", "model = meter"), "DBC_setmodel_byfile parse " + dir_ + "/text.json FAIL !!! \n"},
      {Write("array.json", "[1, 2]"), "DBC_setmodel_byfile parse " + dir_ + "/array.json FAIL !!! \n"},
      {Write("huge.json", huge), "DBC_setmodel_byfile parse " + dir_ + "/huge.json FAIL !!! \n"},
  };
  for (const Case &c : cases) {
    std::string out = FailsPrinting([&] { return DBC_setmodel_byfile(c.path.c_str(), 1000); }, c.path);
    EXPECT_TRUE(Has(out, c.message)) << out;
  }
  std::string out = FailsPrinting([] { return DBC_setmodel_byfile(nullptr, 1000); });
  // A null path ends in the loading failure as well, and the message shows it as (null).
  EXPECT_TRUE(Has(out, "LoadFromFile (null) FAIL !!! \n")) << out;
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_TRUE(sniff.messages().empty());
}

TEST_F(DbcModels, ChildModelBodiesAndRoundTrip) {
  Start();
  Peer sniff(broker.address(), "sniff");
  // The plus matches one level, so this subscription covers both "set" for the new child model and
  // "action" for its deletion.
  sniff.subscribe("app1/dataCenter/JSON/+/request/#");
  auto child = std::make_unique<TDbcChildModel>();
  memset(child.get(), 0, sizeof *child);
  snprintf(child->szModelName, sizeof child->szModelName, "sel");
  child->nCount = 2;
  // With a total call of "1" the names do not matter: the count of 5 is ignored and the selection
  // goes out with an empty body. The second item, with "0", lists its three names.
  TDbcChildModelItem &all = child->items[0];
  snprintf(all.szKey, sizeof all.szKey, "dev");
  snprintf(all.szValue, sizeof all.szValue, "meter_1");
  snprintf(all.szTotalCall, sizeof all.szTotalCall, "1");
  all.nNameCount = 5;  // ignored: every point is selected
  TDbcChildModelItem &some = child->items[1];
  snprintf(some.szKey, sizeof some.szKey, "dev");
  snprintf(some.szValue, sizeof some.szValue, "meter_2");
  snprintf(some.szTotalCall, sizeof some.szTotalCall, "0");
  some.nNameCount = 3;
  for (int i = 0; i < 3; ++i) snprintf(some.szNames[i], 64, "P%d", i);
  ASSERT_EQ(DBC_set_childmode(child.get(), 2000), 0);

  Message m;
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/set/request/childModel", &m, seconds(2)));
  Json j = Parse(m.payload);
  EXPECT_EQ(Members(j.get()), (std::vector<std::string>{"token", "timestamp", "modelname", "body"}));
  const cJSON *body = cJSON_GetObjectItem(j.get(), "body");
  ASSERT_EQ(cJSON_GetArraySize(body), 2);
  const cJSON *s0 = cJSON_GetArrayItem(body, 0);
  // The key text becomes the name of a member: szKey "dev" with szValue "meter_1" is sent as
  // "dev":"meter_1".
  EXPECT_EQ(Members(s0), (std::vector<std::string>{"dev", "totalcall", "body"}));
  EXPECT_EQ(Str(s0, "dev"), "meter_1");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(s0, "body")), 0);
  const cJSON *names = cJSON_GetObjectItem(cJSON_GetArrayItem(body, 1), "body");
  ASSERT_EQ(cJSON_GetArraySize(names), 3);
  EXPECT_STREQ(cJSON_GetArrayItem(names, 2)->valuestring, "P2");

  ASSERT_EQ(DBC_delete_childmode("sel", 2000), 0);
  ASSERT_TRUE(sniff.waitFor("app1/dataCenter/JSON/action/request/delChildModel", &m, seconds(2)));
  EXPECT_EQ(Members(Parse(m.payload).get()),
            (std::vector<std::string>{"token", "timestamp", "modelname"}));
  // The first delete removed the child model, so the same call is now refused.
  std::string out = FailsPrinting([] { return DBC_delete_childmode("sel", 2000); });
  EXPECT_TRUE(Has(out, "[app1] DBC_setchildmode() error!\n")) << out;
}

// Each call has a time-out of 3000 ms and must end within 1500, so a refusal has to be recognised
// from the answer itself. The simulator refuses a model without a name and the deletion of names
// it does not know.
TEST_F(DbcModels, RefusedSetAndDeleteFailAtOnceWithTheirLines) {
  Start();
  auto noName = ThreeItemModel("");
  struct Case {
    const char *line;
    std::function<int()> call;
  } cases[] = {
      {"[app1] DBC_set_model() error!\n", [&] { return DBC_set_model(noName.get(), 3000); }},
      {"[app1] DBC_delete_model() error!\n", [] { return DBC_delete_model("nosuch", 3000); }},
      {"[app1] DBC_setchildmode() error!\n", [] { return DBC_delete_childmode("nosuch", 3000); }},
  };
  for (const Case &c : cases) {
    auto t0 = Clock::now();
    std::string out = FailsPrinting([&] { return c.call(); }, c.line);
    EXPECT_LT(ElapsedMs(t0), 1500) << c.line;  // ends with the answer, not the time-out
    EXPECT_TRUE(Has(out, c.line)) << out;
  }
  std::string out = FailsPrinting([&] { return DBC_set_model(noName.get(), 3000); });
  // A refused DBC_set_model prints two lines, the handler's and its own. The text form prints the
  // handler's line only.
  EXPECT_TRUE(Has(out, "s_database_setmodel_handler FAIL!!!")) << out;
}

TEST_F(DbcModels, AnswerBodyThatIsNotAnArrayIsAPacketError) {
  // Both answers of the simulator are switched off, leaving the fake ones as the only replies.
  // Otherwise a correct answer could arrive first and end the call with success.
  Start({"--fault", "getModel:drop", "--fault", "nameModel:drop"});
  // The fake answer repeats the request's token, because the client waits for that token. With
  // another one the call would run into its time-out and the body would never be judged.
  FakeAnswer model(broker.address(), "app1/dataCenter/JSON/get/request/model",
                   "dataCenter/app1/JSON/get/response/model",
                   [](const std::string &t) { return R"({"token":")" + t + R"(","body":{"model":"m"}})"; });
  auto got = std::make_unique<TDbcModel>();
  memset(got.get(), 0, sizeof *got);
  std::string out = FailsPrinting([&] { return DBC_get_model("m", got.get(), 2000); });
  EXPECT_TRUE(Has(out, "mqtt model json packet error")) << out;
  EXPECT_TRUE(Has(out, "[app1] DBC_get_model() error!\n")) << out;
  TDbcModelV2 v2;
  memset(&v2, 0, sizeof v2);
  out = FailsPrinting([&] { return DBC_get_model_v2("m", &v2, 2000); });
  EXPECT_TRUE(Has(out, "[app1] DBC_get_model_v2() error!\n")) << out;
  // A failed call leaves no array behind, so there is nothing to free here.
  EXPECT_EQ(+v2.pItems, nullptr);

  FakeAnswer schema(broker.address(), "app1/dataCenter/JSON/get/request/nameModel",
                    "dataCenter/app1/JSON/get/response/nameModel",
                    [](const std::string &t) { return R"({"token":")" + t + R"(","body":"m1"})"; });
  auto names = std::make_unique<TDbcModelSchema>();
  out = FailsPrinting([&] { return DBC_get_modelschema(names.get(), 2000); });
  EXPECT_TRUE(Has(out, "mqtt model schema json packet error")) << out;
  EXPECT_TRUE(Has(out, "[app1] DBC_get_modelschema() error!\n")) << out;
}

// The inner body has four elements, of which the text and the number are no items. The other two
// move together: "b" stands fourth in the answer and lands at index 1, and the count is 2. Both
// record forms follow the same rule.
TEST_F(DbcModels, ItemsThatAreNotObjectsAreSkipped) {
  Start({"--fault", "getModel:drop"});
  FakeAnswer model(broker.address(), "app1/dataCenter/JSON/get/request/model",
                   "dataCenter/app1/JSON/get/response/model", [](const std::string &t) {
                     return R"({"token":")" + t +
                            R"(","body":[{"model":"m","body":["x",{"name":"a","isReport":"1"},7,{"name":"b"}]}]})";
                   });
  auto got = std::make_unique<TDbcModel>();
  memset(got.get(), 0, sizeof *got);
  ASSERT_EQ(DBC_get_model("m", got.get(), 2000), 0);
  ASSERT_EQ(+got->nCount, 2);
  EXPECT_STREQ(got->items[0].szName, "a");
  // The flag arrives as the text "1" and is stored as a number. Item "b" has a name only and is
  // still accepted.
  EXPECT_EQ(+got->items[0].bIsReport, 1);
  EXPECT_STREQ(got->items[1].szName, "b");
  TDbcModelV2 v2;
  memset(&v2, 0, sizeof v2);
  ASSERT_EQ(DBC_get_model_v2("m", &v2, 2000), 0);
  ASSERT_EQ(+v2.nCount, 2);
  EXPECT_STREQ(v2.pItems[1].szName, "b");
  DBC_free_model_v2(&v2);
}

}  // namespace
}  // namespace ttutest
