// Helpers shared by the data-center client tests: records with guard bytes,
// fixed-width field access, cJSON parsing and inspection, printed-output
// checks and a peer that answers one request topic in the data center's place.
#pragma once

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peer.h"

namespace ttutest {

// A record followed by guard bytes, so a write past its end shows.
template <typename T, size_t GuardBytes = 512>
struct Guarded {
  T rec;
  unsigned char guard[GuardBytes];
  Guarded() {
    memset(&rec, 0, sizeof rec);
    memset(guard, 0xA5, sizeof guard);
  }
  bool intact() const {
    for (unsigned char b : guard)
      if (b != 0xA5) return false;
    return true;
  }
};

// Fills a fixed-width field with text, cut at its width, zero-padded.
template <size_t N>
void Set(char (&field)[N], const std::string &text) {
  memset(field, 0, N);
  memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// A field's text, never read past its width.
template <size_t N>
std::string F(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

inline Json Parse(const std::string &s) { return ttu::wire::Parse(s); }

inline std::string Print(const cJSON *j) {
  char *t = cJSON_PrintUnformatted(j);
  std::string s = t ? t : "";
  cJSON_free(t);
  return s;
}

// Names of a JSON object's members, in order.
inline std::vector<std::string> Members(const cJSON *o) {
  std::vector<std::string> names;
  for (const cJSON *c = o ? o->child : nullptr; c; c = c->next) names.push_back(c->string ? c->string : "");
  return names;
}

inline std::string Str(const cJSON *o, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(o, name);
  return cJSON_IsString(v) ? v->valuestring : "<not a string>";
}

// True when s has the shape: '#' stands for a digit, '*' for one or more
// digits, any other character for itself.
inline bool Shaped(const std::string &s, const std::string &shape) {
  size_t i = 0;
  for (char c : shape) {
    if (c == '*') {
      if (i >= s.size() || !isdigit(static_cast<unsigned char>(s[i]))) return false;
      while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
    } else if (i >= s.size() ||
               (c == '#' ? !isdigit(static_cast<unsigned char>(s[i])) : s[i] != c)) {
      return false;
    } else {
      ++i;
    }
  }
  return i == s.size();
}

// Runs a call that must fail with -1 and returns what it printed; the result
// is checked after the capture, so a failure message is not swallowed.
inline std::string FailsPrinting(const std::function<int()> &call, const std::string &what = "") {
  testing::internal::CaptureStdout();
  const int rc = call();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, -1) << what << "\n" << out;
  return out;
}

inline bool Has(const std::string &out, const std::string &line) { return out.find(line) != std::string::npos; }

// Answers the requests on one topic in the data center's place (the
// simulator's own answer is dropped by a fault).
class FakeAnswer {
 public:
  FakeAnswer(const std::string &broker, const std::string &request, const std::string &response,
             std::function<std::string(const std::string &token)> reply)
      : peer_(broker, "fake-dc-" + std::to_string(++count_)) {
    peer_.onMessage([this, response, reply](const Message &m) {
      Json j = Parse(m.payload);
      peer_.publish(response, reply(Str(j.get(), "token")));
    });
    peer_.subscribe(request);
  }

 private:
  static inline int count_ = 0;
  Peer peer_;
};

}  // namespace ttutest
