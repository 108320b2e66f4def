// Helpers of the real-time and SOE/history client tests: zeroed records on
// the heap, model/device pairs, a sniffer of the app's requests and a peer
// that answers in place of ttusim.
#pragma once

#include <cjson/cJSON.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "dbc_fixture.h"
#include "wire_helpers.h"

namespace ttutest {

// A zero-filled record on the heap (some are hundreds of kilobytes).
template <typename T>
std::unique_ptr<T> Zeroed() {
  auto p = std::make_unique<T>();
  memset(p.get(), 0, sizeof(T));
  return p;
}

template <size_t N>
std::string Get(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Model/device pair: two 64-character texts, model first.
struct ModelDev {
  char text[128] = {};
  ModelDev(const std::string &model, const std::string &dev) {
    memcpy(text, model.data(), model.size());
    memcpy(text + 64, dev.data(), dev.size());
  }
};

inline std::string Text(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsString(v) ? v->valuestring : "<missing>";
}

inline std::vector<std::string> Texts(const cJSON *array) {
  std::vector<std::string> out;
  for (const cJSON *v = array ? array->child : nullptr; v; v = v->next)
    out.push_back(cJSON_IsString(v) ? v->valuestring : "<not text>");
  return out;
}

// The first request published on topic since the sniffer was last cleared.
inline Json WaitRequest(Peer &sniff, const std::string &topic) {
  Message m;
  if (!sniff.waitFor(topic, &m, std::chrono::seconds(3))) return nullptr;
  return Parse(m.payload);
}

// Runs a call on another thread while a peer answers its request with body
// (the members after "token"); ttusim must have been told to drop it.
template <typename Call>
int AnswerInPlaceOfSim(Peer &sniff, const std::string &requestTopic,
                       const std::string &responseTopic, const std::string &members, Call call) {
  sniff.clear();
  std::future<int> result = std::async(std::launch::async, call);
  Message m;
  if (!sniff.waitFor(requestTopic, &m, std::chrono::seconds(3))) return -100;
  Json req = Parse(m.payload);
  const std::string token = Text(req.get(), "token");
  sniff.publish(responseTopic, "{\"token\":\"" + token + "\"" + (members.empty() ? "" : ",") +
                                   members + "}");
  return result.get();
}

}  // namespace ttutest
