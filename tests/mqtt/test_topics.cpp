// The topic grammar: levels and their codes, joining a parse back into a
// topic, response topics, limits of the record, and the token counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ttuapp/mqtt.h"

namespace {

// Checks how a slash-separated topic is split into numbered levels, how levels 2, 3 and 4 get
// their codes, and how a parse becomes text again. The table rows drive GetTitleDefine into a
// local record, while CheckTTUTopic fills the global g_theTitle that the GetTTUTopicItem accessors
// read. Response topics and the token counter are checked on their own. The two counter tests
// expect numbering from zero, so each needs a process in which no token was taken before.
struct ParseCase {
  const char *topic;
  int result;
  int count;
  int format, oper, info;  // codes of levels 2, 3, 4
};

// The result is 1 from three levels up. In levels 3 and 4, 255 marks an unknown word, 254 a "+"
// and 253 a "#". Code 0 is ambiguous: it stands for "get" or "request" as well as for an absent
// level, so the count is needed to tell them apart.
TEST(TopicGrammar, LevelsAndCodes) {
  const ParseCase cases[] = {
      {"dataCenter/app1/JSON/get/response/version", 1, 6, 1, 0, 1},
      {"OS-system/app1/JSON/request/keepAlive", 1, 5, 1, 255, 255},
      {"esdk/get/response/app1/deviceInfo", 1, 5, 0, 255, 255},
      {"app1/dataCenter", 0, 2, 0, 0, 0},
      {"a/b/A-XDR/set/request", 1, 5, 0, 1, 0},
      {"a/b/XML/action/event", 1, 5, 0, 2, 2},  // unknown format counts as A-XDR
      {"a/b/JSON/notify/notification/x", 1, 6, 1, 3, 4},
      {"a/b/JSON/report/x", 1, 5, 1, 4, 255},
      {"a/b/JSON/transparant/+", 1, 5, 1, 5, 254},
      {"+/app1/JSON/+/#", 1, 5, 1, 254, 253},
      {"+/app1/JSON/#", 1, 4, 1, 253, 0},
      {"a/b/JSON/GET/Request", 1, 5, 1, 255, 255},  // case-sensitive
      {"a/b/json", 1, 3, 0, 0, 0},                  // 3 levels: no operator, no info type
      {"a/b/JSON/set", 1, 4, 1, 1, 0},
      {"a/b/", 0, 2, 0, 0, 0},                      // a trailing "/" adds no level
      {"/b/JSON", 1, 3, 1, 0, 0},                   // a leading "/" makes level 0 empty
      {"a//JSON/get/request", 1, 5, 1, 0, 0},       // an empty level counts
      {"", 0, 0, 0, 0, 0},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.topic);
    TTitleDef d;
    // Garbage in the record shows that the parser clears unused levels itself instead of relying
    // on the caller.
    memset(&d, 0xAB, sizeof d);
    EXPECT_EQ(GetTitleDefine(c.topic, &d), c.result);
    EXPECT_EQ(d.count, c.count);
    EXPECT_EQ(d.items[2].type, c.format);
    EXPECT_EQ(d.items[3].type, c.oper);
    EXPECT_EQ(d.items[4].type, c.info);
    for (int i = c.count; i < TTU_TITLE_LEVELS; ++i) {
      EXPECT_EQ(d.items[i].tag[0], '\0') << "level " << i;
      EXPECT_EQ(d.items[i].type, 0) << "level " << i;
    }
    // Only levels 2 to 4 carry codes: the "+" at level 0 of "+/app1/JSON/#" still has type 0.
    for (int i : {0, 1, 5, 6}) EXPECT_EQ(d.items[i].type, 0) << "level " << i;
  }
}

// If the double slash collapsed, "JSON" would land at level 1 and every later code would be read
// from the wrong level.
TEST(TopicGrammar, EmptyLevelsKeepTheirPlace) {
  TTitleDef d;
  ASSERT_EQ(GetTitleDefine("a//JSON/get/request", &d), 1);
  EXPECT_STREQ(d.items[0].tag, "a");
  EXPECT_STREQ(d.items[1].tag, "");
  EXPECT_STREQ(d.items[2].tag, "JSON");
  EXPECT_EQ(d.items[2].type, TTU_FORMAT_JSON);
}

// Indexes outside 0 to 9 yield an empty tag and type 0.
TEST(TopicGrammar, CheckTTUTopicFillsTheGlobalParse) {
  EXPECT_EQ(CheckTTUTopic("dataCenter/app1/JSON/get/response/version"), 1);
  EXPECT_STREQ(GetTTUTopicItemTag(0), "dataCenter");
  EXPECT_STREQ(GetTTUTopicItemTag(5), "version");
  EXPECT_EQ(GetTTUTopicItemType(2), TTU_FORMAT_JSON);
  EXPECT_EQ(GetTTUTopicItemType(4), TTU_INFO_RESPONSE);
  EXPECT_STREQ(GetTTUTopicItemTag(-1), "");
  EXPECT_STREQ(GetTTUTopicItemTag(10), "");
  EXPECT_EQ(GetTTUTopicItemType(10), 0);
  // A rejected topic still replaces the global parse: the count becomes 2 and the earlier
  // "version" at level 5 is gone.
  EXPECT_EQ(CheckTTUTopic("x/y"), 0);
  EXPECT_EQ(g_theTitle.count, 2);
  EXPECT_STREQ(GetTTUTopicItemTag(5), "");
}

TEST(TopicGrammar, JoinGivesTheTopicBack) {
  const char *topics[] = {"dataCenter/app1/JSON/get/response/version", "a/b/c", "a//c/d",
                          "/lead/x", "one"};
  for (const char *t : topics) {
    TTitleDef d;
    // The result is ignored on purpose: "one" has too few levels to be accepted, yet its record is
    // filled and can be joined.
    GetTitleDefine(t, &d);
    char out[700] = {0};
    TitleDef2String(&d, out);
    EXPECT_STREQ(out, t);
  }
  // The trailing slash is not recorded as a level, so this topic comes back without it.
  TTitleDef d;
  GetTitleDefine("a/b/c/", &d);
  char out[700] = "prefix:";  // appends to what is there
  TitleDef2String(&d, out);
  EXPECT_STREQ(out, "prefix:a/b/c");
}

TEST(TopicGrammar, LongTopicsKeepTenLevelsOf63Characters) {
  const std::string level64(64, 'x');
  // Twelve levels go in, numbered 0 to 11; the last two are dropped and the call still returns 1.
  const std::string topic = "a/" + level64 + "/JSON/get/request/5/6/7/8/9/10/11";
  TTitleDef d;
  ASSERT_EQ(GetTitleDefine(topic.c_str(), &d), 1);
  EXPECT_EQ(d.count, 10);
  EXPECT_EQ(std::string(d.items[1].tag), std::string(63, 'x'));
  EXPECT_EQ(d.items[2].type, TTU_FORMAT_JSON);  // later levels are not shifted
  EXPECT_EQ(d.items[4].type, TTU_INFO_REQUEST);
  EXPECT_STREQ(d.items[9].tag, "9");
  // Ten levels of 63 characters, nine slashes and a terminator need 640 bytes, so 700 is enough
  // for a full record.
  char out[700] = {0};
  TitleDef2String(&d, out);
  EXPECT_EQ(std::string(out), "a/" + std::string(63, 'x') + "/JSON/get/request/5/6/7/8/9");
}

// The first two levels swap places and level 4 becomes "response"; fewer than three levels give an
// empty string.
TEST(TopicGrammar, ResponseTopic) {
  struct Case {
    const char *request, *response;
  } cases[] = {
      {"app1/ccoRouter/JSON/get/request/xyz", "ccoRouter/app1/JSON/get/response/xyz"},
      {"a/b/JSON/get/request", "b/a/JSON/get/response"},
      {"a/b/JSON/get/request/m/d", "b/a/JSON/get/response/m/d"},
      {"a/b/JSON", "b/a/JSON"},  // level 4 absent: nothing to replace
      {"a/b", ""},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(ConvertTopicFromRequestToResponse(c.request), c.response);
  // A result that does not fit the 256-character buffer is empty, not cut.
  const std::string level(60, 'z');
  // Ten levels in all, so the level limit is not what fails here: 20 characters plus five times 61
  // make 325, beyond the buffer.
  std::string big = "a/b/JSON/get/request";
  for (int i = 0; i < 5; ++i) big += "/" + level;
  EXPECT_STREQ(ConvertTopicFromRequestToResponse(big.c_str()), "");
}

TEST(Tokens, CounterCountsFromZero) {
  EXPECT_EQ(GetTokenValue(), 0);
  EXPECT_EQ(GetTokenValue(), 1);
  EXPECT_EQ(GetTokenValue(), 2);
}

TEST(Tokens, ThreadsNeverShareAToken) {
  constexpr int kThreads = 8, kEach = 20000;
  // Sized before the threads start, so each thread writes only its own inner vector and needs no
  // lock; the vectors are read after the joins.
  std::vector<std::vector<int>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      got[t].reserve(kEach);
      for (int i = 0; i < kEach; ++i) got[t].push_back(GetTokenValue());
    });
  for (auto &th : threads) th.join();
  std::set<int> all;
  for (auto &v : got) all.insert(v.begin(), v.end());
  // A duplicate would shrink the set below 160000. With that size, a highest value of 159999 also
  // shows that no number was skipped.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.rbegin(), kThreads * kEach - 1);
}

TEST(Tokens, TokenStringIsSecondAndNumber) {
  char buf[65];
  ASSERT_EQ(GetTokenString(buf, sizeof buf), buf);
  int sec = 0, rnd = -1;
  char tail = 0;
  // The extra %c would raise the result to 3 if anything followed the second number.
  EXPECT_EQ(sscanf(buf, "%d_%d%c", &sec, &rnd, &tail), 2) << buf;
  EXPECT_GT(sec, 0);
  EXPECT_STREQ(GetTTU_ESN(), "");
}

}  // namespace
