// Envelope texts: byte for byte the fixed formats for ordinary texts, valid
// JSON that gives the texts back when they hold quotes or control
// characters, no limit on their length; and the envelopes on the wire.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "mqtt_fixture.h"

namespace mqtttest {
namespace {

using namespace ttu::mqtt;

constexpr const char *kTs = "2024-01-02T03:04:05.678+0800";

std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

TEST(Envelopes, OrdinaryTextsAreTheFixedFormats) {
  const char *keys[] = {"k1", "k2"};
  const char *values[] = {"v1", "v 2"};
  EXPECT_EQ(RequestEnvelope("tok1", kTs, "{\"a\":1}"),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",\"body\": %s}", "tok1", kTs,
                   "{\"a\":1}"));
  EXPECT_EQ(RequestEnvelope("tok1", kTs, nullptr),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\"}", "tok1", kTs));
  EXPECT_EQ(RequestEnvelopeKV("t", kTs, "[]", keys, values, 2),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",%s\"body\": %s}", "t", kTs,
                   "\"k1\": \"v1\",\"k2\": \"v 2\",", "[]"));
  EXPECT_EQ(RequestEnvelopeKV("t", kTs, "[]", keys, values, 0),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",%s\"body\": %s}", "t", kTs, "", "[]"));
  EXPECT_EQ(RequestEnvelopeKV("t", kTs, nullptr, keys, values, 2),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",\"%s\": \"%s\",\"%s\": \"%s\"}", "t",
                   kTs, "k1", "v1", "k2", "v 2"));
  EXPECT_EQ(RequestEnvelopeKV("t", kTs, nullptr, keys, values, 0), RequestEnvelope("t", kTs, nullptr));
  EXPECT_EQ(ResponseEnvelopeOK("t", kTs, 0, "OK"),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",\"statusCode\": %d,\"statusDesc\": "
                   "\"%s\"}",
                   "t", kTs, 0, "OK"));
  EXPECT_EQ(ResponseEnvelopeNeg("t", kTs, 500, "failed", "no such port", "port"),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",\"statusCode\": %d,\"statusDesc\": "
                   "\"%s\",\"body\": {\"errorDesc\":\"%s\",\"errorTag\":\"%s\"}}",
                   "t", kTs, 500, "failed", "no such port", "port"));
  EXPECT_EQ(ResponseEnvelopeData("t", kTs, -1, "partial", "0A0B"),
            Format("{\"token\": \"%s\",\"timestamp\": \"%s\",\"statusCode\": %d,\"statusDesc\": "
                   "\"%s\",\"body\": {\"msgData\":\"%s\"}}",
                   "t", kTs, -1, "partial", "0A0B"));
  char kv[256] = {0};
  GetKVBuffer(kv, keys, values, 2, 0);
  EXPECT_STREQ(kv, "\"k1\": \"v1\",\"k2\": \"v 2\"");
  GetKVBuffer(kv, keys, values, 1, 1);  // appends
  EXPECT_STREQ(kv, "\"k1\": \"v1\",\"k2\": \"v 2\"\"k1\": \"v1\",");
}

TEST(Envelopes, TextsWithQuotesStayValidJson) {
  const std::string odd = "say \"hi\"\\ \n\ttab\x01 end";
  const char *keys[] = {"ke\"y"};
  const char *values[] = {odd.c_str()};
  const std::string texts[] = {
      RequestEnvelope(odd.c_str(), kTs, "{\"a\":1}"),
      RequestEnvelopeKV(odd.c_str(), kTs, nullptr, keys, values, 1),
      RequestEnvelopeKV(odd.c_str(), kTs, "[]", keys, values, 1),
      ResponseEnvelopeOK(odd.c_str(), kTs, 3, odd.c_str()),
      ResponseEnvelopeNeg(odd.c_str(), kTs, 3, odd.c_str(), odd.c_str(), odd.c_str()),
      ResponseEnvelopeData(odd.c_str(), kTs, 3, odd.c_str(), odd.c_str()),
  };
  for (const std::string &t : texts) {
    SCOPED_TRACE(t);
    Json j = Parse(t);
    ASSERT_TRUE(j);
    EXPECT_EQ(Str(j.get(), "token"), odd);
    EXPECT_EQ(Str(j.get(), "timestamp"), kTs);
  }
  Json kv = Parse(texts[1]);
  EXPECT_EQ(Str(kv.get(), "ke\"y"), odd);
  Json neg = Parse(texts[4]);
  EXPECT_EQ(Str(neg.get(), "statusDesc"), odd);
  EXPECT_EQ(Str(cJSON_GetObjectItem(neg.get(), "body"), "errorTag"), odd);
}

TEST(Envelopes, LongTokensAndDescriptionsAreWhole) {
  const std::string token(3000, 't');
  const std::string desc(5000, 'd');
  Json ok = Parse(ResponseEnvelopeOK(token.c_str(), kTs, 1, desc.c_str()));
  ASSERT_TRUE(ok);
  EXPECT_EQ(Str(ok.get(), "token"), token);
  EXPECT_EQ(Str(ok.get(), "statusDesc"), desc);
  Json neg = Parse(ResponseEnvelopeNeg(token.c_str(), kTs, 1, desc.c_str(), desc.c_str(), "t"));
  ASSERT_TRUE(neg);
  EXPECT_EQ(Str(cJSON_GetObjectItem(neg.get(), "body"), "errorDesc"), desc);
  Json req = Parse(RequestEnvelope(token.c_str(), kTs, "{}"));
  ASSERT_TRUE(req);
  EXPECT_EQ(Str(req.get(), "token"), token);
}

// On the wire: the helpers publish on the topic, with a format-1 timestamp
// of the moment of sending and members in envelope order.
using EnvelopesOnTheWire = MqttTest;

bool IsFormat1(const std::string &s) {
  const std::string shape = "####-##-##T##:##:##.###+0800";
  if (s.size() != shape.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (shape[i] == '#' ? !isdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i])
      return false;
  return true;
}

std::vector<std::string> MemberNames(const cJSON *j) {
  std::vector<std::string> v;
  for (const cJSON *c = j ? j->child : nullptr; c; c = c->next) v.push_back(c->string);
  return v;
}

TEST_F(EnvelopesOnTheWire, HelpersPublishTheirEnvelopes) {
  Start();
  peer->subscribe("app1/peer/#");
  const char *keys[] = {"k1", "k2"};
  const char *values[] = {"v1", "v2"};
  PublishTTURequest("app1/peer/JSON/get/request/a", 0, "t1", nullptr);
  PublishTTURequestKV("app1/peer/JSON/get/request/b", 0, "t2", "{\"x\":1}", keys, values, 2);
  EXPECT_EQ(PublishTTUResponseOK("app1/peer/JSON/get/response/c", 0, "t3", 0, "OK"), 0);
  EXPECT_EQ(PublishTTUResponseNeg("app1/peer/JSON/get/response/d", 0, "t4", 1, "bad", "e", "g"), 0);
  PublishTTUResponseData("app1/peer/JSON/get/response/e", 0, "t5", 0, "OK", "0A0B");
  cJSON *obj = cJSON_CreateObject();
  cJSON_AddNumberToObject(obj, "token", 5);
  cJSON_AddStringToObject(obj, "s", "v");
  PublishJson("app1/peer/JSON/get/request/f", 0, obj);
  cJSON_Delete(obj);

  struct Want {
    const char *topic;
    std::vector<std::string> members;
  } want[] = {
      {"app1/peer/JSON/get/request/a", {"token", "timestamp"}},
      {"app1/peer/JSON/get/request/b", {"token", "timestamp", "k1", "k2", "body"}},
      {"app1/peer/JSON/get/response/c", {"token", "timestamp", "statusCode", "statusDesc"}},
      {"app1/peer/JSON/get/response/d", {"token", "timestamp", "statusCode", "statusDesc", "body"}},
      {"app1/peer/JSON/get/response/e", {"token", "timestamp", "statusCode", "statusDesc", "body"}},
  };
  for (const Want &w : want) {
    SCOPED_TRACE(w.topic);
    Message m;
    ASSERT_TRUE(peer->waitFor(w.topic, &m, seconds(5)));
    Json j = Parse(m.payload);
    ASSERT_TRUE(j) << m.payload;
    EXPECT_EQ(MemberNames(j.get()), w.members);
    EXPECT_TRUE(IsFormat1(Str(j.get(), "timestamp"))) << m.payload;
  }
  Message m;
  ASSERT_TRUE(peer->waitFor("app1/peer/JSON/get/request/f", &m, seconds(5)));
  EXPECT_EQ(m.payload, "{\"token\":5,\"s\":\"v\"}");
  ASSERT_TRUE(peer->waitFor("app1/peer/JSON/get/request/b", &m, seconds(5)));
  Json b = Parse(m.payload);
  EXPECT_EQ(Str(b.get(), "k2"), "v2");
  EXPECT_EQ(Print(cJSON_GetObjectItem(b.get(), "body")), "{\"x\":1}");
}

}  // namespace
}  // namespace mqtttest
