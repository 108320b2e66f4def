// The shared wire layer: bounded field copies, list fills against their
// capacities, status rules, range-checked numbers, the envelope, the
// trans-mode levels and the masking of secrets in traces.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "ttuapp/dbc.h"
#include "wire/drain.h"
#include "wire/envelope.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/status.h"
#include "wire/trace.h"

namespace {

using namespace ttu::wire;

Json J(const char *text) { return Parse(text); }

TEST(WireText, CopiesAreBoundedAndTerminatedOnlyWhenAsked) {
  struct {
    char field[4];
    char guard[4];
  } rec;
  memset(&rec, 'G', sizeof rec);
  ttu::CopyField(rec.field, "abcdef");  // the client's rule: fills, no terminator
  EXPECT_EQ(std::string(rec.field, 4), "abcd");
  EXPECT_EQ(ttu::FieldText(rec.field), "abcd");
  EXPECT_EQ(std::string(rec.guard, 4), "GGGG");
  ttu::CopyTerminated(rec.field, "abcdef");
  EXPECT_STREQ(rec.field, "abc");
  EXPECT_EQ(std::string(rec.guard, 4), "GGGG");
  EXPECT_TRUE(ttu::FieldEquals(rec.field, "abc"));
  EXPECT_FALSE(ttu::FieldEquals(rec.field, "ab"));

  Json o = J(R"({"a":"xy","n":5})");
  char f[8] = "keep";
  EXPECT_FALSE(CopyMember(f, o.get(), "n"));  // a number is not a text
  EXPECT_STREQ(f, "keep");
  EXPECT_TRUE(CopyMember(f, o.get(), "a"));
  EXPECT_STREQ(f, "xy");
}

TEST(WireLists, FillsStopAtCapacityAndSkipOtherElements) {
  Json list = J(R"([{"v":"1"}, 7, {"v":"2"}, "x", {"v":"3"}])");
  struct Entry {
    char v[4];
  };
  Entry fixed[2 + 1];
  memset(fixed, 'G', sizeof fixed);
  const int n = FillFixed(fixed, 2, list.get(),
                          [](Entry *e, const cJSON *o) { CopyMember(e->v, o, "v"); });
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(fixed[1].v, "2");
  EXPECT_EQ(std::string(fixed[2].v, 4), "GGGG");

  auto all = FillAllocated<Entry>(list.get(),
                                  [](Entry *e, const cJSON *o) { CopyMember(e->v, o, "v"); });
  ASSERT_TRUE(all.ok);
  ASSERT_EQ(all.count, 3);
  EXPECT_STREQ(all.items[2].v, "3");
  free(all.items);

  Json empty = J("[1,2]");
  auto none = FillAllocated<Entry>(empty.get(), [](Entry *, const cJSON *) {});
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.items, nullptr);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(Clamp(-3, 4), 0);
  EXPECT_EQ(Clamp(9, 4), 4);
}

TEST(WireStatus, EachRuleOnItsCases) {
  struct Case {
    const char *answer;
    Verdict text, code0, code200, number;
  } cases[] = {
      {R"({"status":"OK"})", Verdict::Accepted, Verdict::Absent, Verdict::Absent, Verdict::Absent},
      {R"({"status":"ok"})", Verdict::Accepted, Verdict::Absent, Verdict::Absent, Verdict::Absent},
      {R"({"status":"FAIL"})", Verdict::Refused, Verdict::Absent, Verdict::Absent, Verdict::Absent},
      {R"({"status":0})", Verdict::Absent, Verdict::Absent, Verdict::Absent, Verdict::Accepted},
      {R"({"status":2})", Verdict::Absent, Verdict::Absent, Verdict::Absent, Verdict::Refused},
      {R"({"statusCode":0})", Verdict::Absent, Verdict::Accepted, Verdict::Refused, Verdict::Absent},
      {R"({"statusCode":200})", Verdict::Absent, Verdict::Refused, Verdict::Accepted, Verdict::Absent},
      // 256 has the low byte of 0, but is not 0.
      {R"({"statusCode":256})", Verdict::Absent, Verdict::Refused, Verdict::Refused, Verdict::Absent},
      {R"({"statusCode":0.5})", Verdict::Absent, Verdict::Refused, Verdict::Refused, Verdict::Absent},
      {R"({"statusCode":"0"})", Verdict::Absent, Verdict::Refused, Verdict::Refused, Verdict::Absent},
      {R"({})", Verdict::Absent, Verdict::Absent, Verdict::Absent, Verdict::Absent},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    Json a = J(c.answer);
    EXPECT_EQ(StatusText(a.get()), c.text);
    EXPECT_EQ(StatusCode(a.get(), 0), c.code0);
    EXPECT_EQ(StatusCode(a.get(), 200), c.code200);
    EXPECT_EQ(StatusNumber(a.get()), c.number);
  }
}

// A text whose decoded form holds a NUL is not the text before the NUL: it
// reads as absent to every typed reader, a status is refused in every rule,
// the tree still prints as JSON, and a member named with a NUL is gone.
TEST(WireParse, TextsHoldingANulAreNotTheirPrefix) {
  using std::string;
  struct Case {
    string text;
    const char *member;  // the member looked at
    bool nul;            // it is a NUL text
    const char *value;   // else its text (null: absent)
  } cases[] = {
      {R"({"status":"OK\u0000FAIL"})", "status", true, nullptr},
      {R"({"status":"OK\u0000"})", "status", true, nullptr},
      {string("{\"status\":\"OK\0FAIL\"}", 20), "status", true, nullptr},  // a raw zero byte
      {R"({"status":"OK\\u0000"})", "status", false, "OK\\u0000"},  // an escaped backslash
      {R"({"status":"OK","token":"7\u0000x"})", "status", false, "OK"},
      {R"({"status":"OK","token":"7\u0000x"})", "token", true, nullptr},
      {R"({"a\u0000b":"1","status":"OK"})", "status", false, "OK"},
      {R"({"status\u0000x":"OK"})", "status", false, nullptr},  // the member is removed
      {R"({"x":["\u0000",{"k\u0000":"v","status":"\u0000"}],"status":"ok"})", "status", false,
       "ok"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Json j = Parse(c.text);
    ASSERT_TRUE(j);
    const cJSON *m = cJSON_GetObjectItem(j.get(), c.member);
    EXPECT_EQ(IsNulText(m), c.nul);
    const char *t = Text(j.get(), c.member);
    EXPECT_EQ(t ? string(t) : "(absent)", c.value ? string(c.value) : "(absent)");
    // Still JSON when printed, with the NUL texts as sent.
    JsonText printed = PrintCompact(j.get());
    ASSERT_TRUE(printed);
    Json again = Parse(printed.get());
    EXPECT_TRUE(again) << printed.get();
    if (c.nul) {
      EXPECT_NE(string(printed.get()).find("\\u0000"), string::npos) << printed.get();
    }
    EXPECT_EQ(string(printed.get()).find('\0'), string::npos);
  }
  // The nested ones too; the member whose name holds a NUL is gone.
  Json nested = Parse(R"({"x":["\u0000",{"k\u0000":"v","n":"\u0000","s":"fine"}]})");
  const cJSON *x = Array(nested.get(), "x");
  ASSERT_TRUE(x);
  EXPECT_TRUE(IsNulText(cJSON_GetArrayItem(x, 0)));
  const cJSON *o = cJSON_GetArrayItem(x, 1);
  EXPECT_EQ(cJSON_GetArraySize(o), 2);
  EXPECT_FALSE(cJSON_GetObjectItem(o, "k"));
  EXPECT_TRUE(IsNulText(cJSON_GetObjectItem(o, "n")));
  EXPECT_STREQ(Text(o, "s"), "fine");
  // A whole payload that is one such text.
  Json bare = Parse(R"("a\u0000b")");
  EXPECT_TRUE(IsNulText(bare.get()));
  EXPECT_EQ(TextOf(bare.get()), nullptr);

  for (const char *answer : {R"({"status":"OK\u0000FAIL"})", R"({"status":"\u0000"})"}) {
    Json a = Parse(answer);
    EXPECT_EQ(StatusText(a.get()), Verdict::Refused) << answer;
    EXPECT_EQ(StatusNumber(a.get()), Verdict::Refused) << answer;
  }
  Json code = Parse(R"({"statusCode":"0\u0000"})");
  EXPECT_EQ(StatusCode(code.get(), 0), Verdict::Refused);
}

TEST(WireNumbers, RangesAndSaturation) {
  Json a = J(R"({"i":-2147483648,"big":2147483648,"neg":-1,"f":1e39,"w":3.5,"t":"12"})");
  EXPECT_EQ(Int32Member(a.get(), "i").value(), INT32_MIN);
  EXPECT_FALSE(Int32Member(a.get(), "big"));
  EXPECT_FALSE(Uint32Member(a.get(), "neg"));
  EXPECT_FALSE(FloatMember(a.get(), "f"));
  EXPECT_FALSE(ToWhole(cJSON_GetObjectItem(a.get(), "w")));
  EXPECT_FALSE(Int32Member(a.get(), "t"));  // a text is not a number
  EXPECT_EQ(Saturate<int16_t>(1e9), INT16_MAX);
  EXPECT_EQ(Saturate<int16_t>(-1e9), INT16_MIN);
  EXPECT_EQ(Saturate<uint8_t>(-5.0), 0);
  EXPECT_EQ(Saturate<int32_t>(std::nan("")), 0);
  EXPECT_EQ(Saturate<int32_t>(12.9), 12);
}

TEST(WireEnvelope, TokenRequiredTimestampOptional) {
  EXPECT_EQ(Envelope(nullptr, "ts"), nullptr);
  JsonText with = PrintCompact(Envelope("t1", "ts").get());
  EXPECT_STREQ(with.get(), R"({"token":"t1","timestamp":"ts"})");
  JsonText without = PrintCompact(Envelope("t1", nullptr).get());
  EXPECT_STREQ(without.get(), R"({"token":"t1"})");
}

TEST(WireTrans, PrefixStripAndFilterFollowTheRunMode) {
  DBC_SetTtuUser("T9", "U7");
  DBC_SetRunMode(0);
  EXPECT_EQ(TransPrefixed("a/b/c"), "a/b/c");
  EXPECT_STREQ(TransStripped("a/b/c"), "a/b/c");
  EXPECT_EQ(TransFilter("+/x/#"), "+/x/#");
  DBC_SetRunMode(1);
  EXPECT_EQ(TransPrefixed("a/b/c"), "U7/T9/a/b/c");
  EXPECT_STREQ(TransStripped("U7/T9/a/b/c"), "a/b/c");
  EXPECT_EQ(TransStripped("U7"), nullptr);
  EXPECT_EQ(TransStripped("U7/T9"), nullptr);
  EXPECT_EQ(TransFilter("+/x/#"), "+/+/+/x/#");
  DBC_SetRunMode(0);
}


// Traced messages: secret members masked at any depth, any letter case and
// any kind; everything else printed exactly as sent.
TEST(WireTrace, SecretsAreMaskedOthersUntouched) {
  struct Case {
    const char *payload;
    const char *traced;
  } cases[] = {
      {R"({"token":1, "body":{"user":"u"}})", R"({"token":1, "body":{"user":"u"}})"},
      {R"({"body":{"passwd":"s3cret","auth":2}})", R"({"body":{"passwd":"***","auth":2}})"},
      {R"({"Password":"a","x":[{"PASSWD":7}],"y":{"password":{"k":"v"}}})",
       R"({"Password":"***","x":[{"PASSWD":"***"}],"y":{"password":"***"}})"},
      {R"({"password":"a","password":"b"})", R"({"password":"***","password":"***"})"},
      {R"(not json, password=x)", R"(not json, password=x)"},   // nothing to parse: as sent
      {R"({"passwords":"kept"})", R"({"passwords":"kept"})"},  // not a secret member
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(TraceText(c.payload, static_cast<int>(strlen(c.payload))), c.traced);
  }
  EXPECT_EQ(TraceText("abc\0def", 7), "abc");  // printed as text, up to a NUL
  EXPECT_EQ(TraceText(nullptr, 4), "");
}

// Pointer lists for callers: every child counts, each item zero-filled;
// no children give no list.
TEST(WireLists, PointerListsTakeEveryChild) {
  struct Item {
    int value;
    char kind;
  };
  Json list = J(R"([{"v":1},2,"three",null])");
  auto r = FillPointers<Item>(list.get(), [](Item *item, const cJSON *e) {
    if (auto v = Int32Member(e, "v")) item->value = *v;
    item->kind = cJSON_IsObject(e) ? 'o' : 'x';
  });
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.count, 4);
  EXPECT_EQ(r.items[0]->value, 1);
  EXPECT_EQ(r.items[1]->value, 0);
  EXPECT_EQ(r.items[3]->kind, 'x');
  int released = 0;
  FreePointers(r.items, r.count, [&](Item *) { ++released; });
  EXPECT_EQ(released, 4);

  Json object = J(R"({"a":{"v":5},"b":{}})");  // members count as children too
  auto m = FillPointers<Item>(object.get(), [](Item *item, const cJSON *e) {
    item->value = Int32Member(e, "v").value_or(-1);
  });
  ASSERT_EQ(m.count, 2);
  EXPECT_EQ(m.items[0]->value, 5);
  EXPECT_EQ(m.items[1]->value, -1);
  FreePointers(m.items, m.count);

  Json empty = J("[]");
  auto e = FillPointers<Item>(empty.get(), [](Item *, const cJSON *) {});
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(e.items, nullptr);
  EXPECT_EQ(e.count, 0);
  FreePointers<Item>(nullptr, -1);
}

// Decimal texts of the data center: strings only, within 32 bits.
TEST(WireNumbers, DecimalMembers) {
  Json j = J(R"({"a":"12","b":12,"c":"-7x","d":"99999999999","e":"x"})");
  EXPECT_EQ(DecimalMember(j.get(), "a"), 12);
  EXPECT_FALSE(DecimalMember(j.get(), "b"));
  EXPECT_EQ(DecimalMember(j.get(), "c"), -7);
  EXPECT_FALSE(DecimalMember(j.get(), "d"));
  EXPECT_EQ(DecimalMember(j.get(), "e"), 0);
  EXPECT_FALSE(DecimalMember(j.get(), "missing"));
  Json out(cJSON_CreateObject());
  AddDecimal(out.get(), "n", -2147483648LL);
  EXPECT_EQ(Text(out.get(), "n"), std::string("-2147483648"));
}

// A teardown closes the drain and waits: nothing enters after the close,
// and the wait ends only once the last one inside has left.
TEST(WireDrain, CloseRefusesAndWaitEndsWithTheLastLeave) {
  ttu::wire::Drain drain(false);
  EXPECT_FALSE(drain.Enter());  // closed until opened
  drain.Open();
  ASSERT_TRUE(drain.Enter());
  std::atomic<bool> left{false};
  std::thread inside([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = true;
    drain.Leave();
  });
  drain.Close();
  {
    ttu::wire::Drain::Ticket late(drain);
    EXPECT_FALSE(late);
  }
  drain.WaitIdle();
  EXPECT_TRUE(left);
  EXPECT_EQ(drain.Inside(), 0);
  inside.join();
}

}  // namespace
