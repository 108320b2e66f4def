// Unit tests of the live page's parts: the --http address, the sender of a
// topic, payloads shown as JSON, paging of views, and the live feed's ring.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "activity.h"
#include "live.h"
#include "options.h"
#include "snapshot.h"
#include "wire/json.h"

namespace {

using namespace ttusim;
using ttu::wire::Json;
using ttu::wire::PrintCompact;

// A port alone takes the loopback host, and port 0 is a valid choice. The accepted range ends at
// 65535, so 65536 is refused. An IPv6 host needs brackets followed by a colon: "[::1]:9000" splits
// into "::1" and 9000, while "::1:80" is refused because its last colon could belong to either
// part.
TEST(SimHttpUnit, HttpAddress) {
  struct Case {
    const char *text;
    bool ok;
    const char *host;
    int port;
  } cases[] = {
      {"8080", true, "127.0.0.1", 8080},     {":0", true, "127.0.0.1", 0},
      {"0.0.0.0:80", true, "0.0.0.0", 80},   {"localhost:65535", true, "localhost", 65535},
      {"[::1]:9000", true, "::1", 9000},     {"", false, "", 0},
      {"x", false, "", 0},                   {"65536", false, "", 0},
      {"-1", false, "", 0},                  {"+80", false, "", 0},
      {"::1:80", false, "", 0},              {"[::1]80", false, "", 0},
      {"host:", false, "", 0},               {"host:8o", false, "", 0},
  };
  for (const Case &c : cases) {
    std::string host = "unset", error;
    // Neither start value can come from an accepted address, so a parse that returns true without
    // filling both outputs fails below. Zero would not do here, as ":0" expects it.
    int port = -7;
    EXPECT_EQ(ParseHttpAddress(c.text, &host, &port, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

// The words get, set, request and so on place the sender, not the depth: "a/b/c/d/e/f" has six
// levels and no sender. The destination may stand before them, as in
// "app1/dataCenter/JSON/get/request/version", or after them, as in
// "app1/get/request/esdk/deviceInfo".
TEST(SimHttpUnit, SenderOfATopic) {
  struct Case {
    const char *topic;
    const char *prefix, *app, *dest, *info;  // app null: no sender
  } cases[] = {
      {"app1/dataCenter/JSON/get/request/version", "", "app1", "dataCenter", "request"},
      {"U/T/app1/dataCenter/JSON/set/request/meter/dev1", "U/T", "app1", "dataCenter", "request"},
      {"app1/OS-system/JSON/request/register", "", "app1", "OS-system", "request"},
      {"app1/get/request/esdk/deviceInfo", "", "app1", "esdk", "request"},
      {"U/T/app1/set/request/logserver/framelog", "U/T", "app1", "logserver", "request"},
      {"app1/Broadcast/JSON/report/notification/meter/dev1", "", "app1", "Broadcast", "notification"},
      {"dataCenter/notify/event/*/parameter/m/d", "", "dataCenter", "*", "event"},
      {"app1/OS-system/A-XDR/get/response/x", "", "app1", "OS-system", "response"},
      {"ttusim/control", nullptr, nullptr, nullptr, nullptr},
      {"a/b/c/d/e/f", nullptr, nullptr, nullptr, nullptr},
      {"/dataCenter/JSON/get/request/version", nullptr, nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    TopicSource s;
    const bool found = SourceOf(c.topic, &s);
    EXPECT_EQ(found, c.app != nullptr) << c.topic;
    // A row without a sender holds null pointers, and comparing a std::string with a null pointer
    // is undefined, so such rows must stop here.
    if (!found || !c.app) continue;
    EXPECT_EQ(s.prefix, c.prefix) << c.topic;
    EXPECT_EQ(s.app, c.app) << c.topic;
    EXPECT_EQ(s.dest, c.dest) << c.topic;
    EXPECT_EQ(s.info, c.info) << c.topic;
  }
}

TEST(SimHttpUnit, PayloadsShownAsJson) {
  const std::string cutUtf8 = std::string("ab\xE2\x82", 4);  // a cut in the middle of a character
  struct Case {
    std::string payload;
    // Size of the payload before any cut. A value above payload.size() marks it as cut: the six
    // bytes of {"a":1 against 100 are shown as text with an ellipsis and not parsed.
    size_t whole;
    const char *shown;  // compact JSON of the value
  } cases[] = {
      {R"({"a": [1, 2]})", 13, R"({"a":[1,2]})"},
      {"plain text", 10, R"("plain text")"},
      {std::string("\x01\x02\xff", 3), 3, R"("hex:0102FF")"},
      {"\xE2\x82\xAC", 3, "\"\xE2\x82\xAC\""},
      {R"({"a":1)", 100, "\"{\\\"a\\\":1\xE2\x80\xA6\""},   // cut short: text with an ellipsis
      {cutUtf8, 9, "\"ab\xE2\x80\xA6\""},
      {"", 0, R"("")"},
  };
  for (const Case &c : cases) {
    Json v(PayloadJson(c.payload, c.whole));
    EXPECT_STREQ(PrintCompact(v.get()).get(), c.shown) << c.payload;
  }
}

// The filter ignores case and looks at the name, so an item without one appears only when no
// filter is set.
TEST(SimHttpUnit, PagesOfAView) {
  Json items(cJSON_Parse(R"([{"name":"Ua"},{"name":"Ub"},{"name":"ia"},{"name":"Uc"},{"x":1}])"));
  struct Case {
    const char *filter, *offset, *limit;
    // Matches before paging: filter "u" with offset 1 and limit 1 shows only Ub but still counts
    // 3.
    double total;
    const char *shown;
  } cases[] = {
      {"", "", "", 5, R"([{"name":"Ua"},{"name":"Ub"},{"name":"ia"},{"name":"Uc"},{"x":1}])"},
      {"u", "", "", 3, R"([{"name":"Ua"},{"name":"Ub"},{"name":"Uc"}])"},
      {"A", "", "", 2, R"([{"name":"Ua"},{"name":"ia"}])"},
      {"u", "1", "1", 3, R"([{"name":"Ub"}])"},
      {"", "3", "9", 5, R"([{"name":"Uc"},{"x":1}])"},
      {"zz", "", "", 0, "[]"},
  };
  for (const Case &c : cases) {
    ViewQuery q;
    // An empty column leaves the parameter out altogether, so these rows exercise the defaults.
    if (*c.filter) q.params["filter"] = c.filter;
    if (*c.offset) q.params["offset"] = c.offset;
    if (*c.limit) q.params["limit"] = c.limit;
    Json out(cJSON_CreateObject());
    // The same items serve every row, so paging has to leave the source array intact.
    AddPage(items.get(), q, out.get(), "body");
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(out.get(), "total")), c.total) << c.filter;
    EXPECT_STREQ(PrintCompact(cJSON_GetObjectItem(out.get(), "body")).get(), c.shown) << c.filter;
  }
  Json none(cJSON_CreateObject());
  // A null array gives an empty page, not a missing one, and the defaults become visible: offset
  // 0, limit 100.
  AddPage(nullptr, ViewQuery{}, none.get(), "body");
  EXPECT_STREQ(PrintCompact(none.get()).get(), R"({"body":[],"total":0,"offset":0,"limit":100})");
}

TEST(SimHttpUnit, LiveFeedRing) {
  LiveFeed feed;
  Json data(cJSON_Parse(R"({"n":1})"));
  feed.post("values", data.get());
  EXPECT_EQ(feed.last(), 0u) << "posts are dropped until the feed is enabled";
  feed.enable();
  std::vector<LiveEvent> got;
  // Starts as true so that the first wait has to clear it.
  bool missed = true;
  // Nothing new: the wait times out with nothing.
  EXPECT_EQ(feed.wait(0, std::chrono::milliseconds(10), &got, &missed), 0u);
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(missed);

  // A reader waiting is woken by a post from another thread.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    feed.post("soe", data.get());
  });
  EXPECT_EQ(feed.wait(0, std::chrono::seconds(30), &got, &missed), 1u);
  // Joined before the ASSERT below, since a failed ASSERT returns from the test and destroying a
  // thread that is still joinable ends the process.
  poster.join();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "soe");
  EXPECT_EQ(got[0].data, R"({"n":1})");

  // A reader left far behind is told it missed events, and gets what is kept.
  for (size_t i = 0; i < LiveFeed::kKept + 10; ++i) feed.post("values", data.get());
  got.clear();
  // The "soe" event was number 1, so kKept + 10 more posts end at kKept + 11. The ring then holds
  // 12 to kKept + 11, and a reader that stopped at 1 has missed 2 to 11.
  EXPECT_EQ(feed.wait(1, std::chrono::milliseconds(10), &got, &missed), LiveFeed::kKept + 11);
  EXPECT_TRUE(missed);
  EXPECT_EQ(got.size(), LiveFeed::kKept);
  EXPECT_EQ(got.front().seq, 12u);

  // Large events are kept up to a number of bytes (the newest always).
  const std::string big(LiveFeed::kKeptBytes / 4, 'x');
  Json large(cJSON_CreateString(big.c_str()));
  for (int i = 0; i < 6; ++i) feed.post("values", large.get());
  got.clear();
  const uint64_t last = feed.wait(0, std::chrono::milliseconds(10), &got, &missed);
  EXPECT_TRUE(missed);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got.back().seq, last);

  // wake() ends a wait at once (woken until the wait is seen to end).
  std::atomic<bool> ended{false};
  std::thread waker([&] {
    // A single wake could come before the main thread has begun to wait and be lost, hence the
    // repetition.
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      feed.wake();
    }
  });
  got.clear();
  const auto begin = std::chrono::steady_clock::now();
  // Starting from the last number leaves nothing to deliver, so only a wake or the 60 second
  // timeout can end this wait. The 30 second bound below tells the two apart.
  feed.wait(feed.last(), std::chrono::seconds(60), &got, &missed);
  // Must be set before the join, or the waker would loop forever.
  ended = true;
  waker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  EXPECT_TRUE(got.empty());
}

}  // namespace
