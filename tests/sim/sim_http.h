// Fixture of the live-page tests: ttusim started with --http on a free
// port (picked by ttusim itself, read back from its log), and an HTTP client
// for its JSON API.
#pragma once

#ifdef TTUSIM_TEST_HTTP
#include <httplib.h>
#endif

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"

namespace simtest {

#ifdef TTUSIM_TEST_HTTP

// An answer of the API: status and the parsed body (null when not JSON).
struct HttpAnswer {
  int status = -1;
  Json json;
  std::string body;
};

class HttpSimFixture : public SimFixture {
 protected:
  void startHttp(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--http", "127.0.0.1:0", "--quiet"});
    start(args);
    for (const std::string &line : sim_.lines()) {
      const size_t at = line.find("HTTP page http://");
      if (at == std::string::npos) continue;
      url_ = line.substr(at + 10);
      while (!url_.empty() && (url_.back() == '/' || url_.back() == '\r')) url_.pop_back();
    }
    ASSERT_FALSE(url_.empty()) << sim_.output();
    client_ = std::make_unique<httplib::Client>(url_);
    client_->set_read_timeout(10);
  }

  static HttpAnswer Read(const httplib::Result &r) {
    HttpAnswer a;
    if (!r) return a;
    a.status = r->status;
    a.body = r->body;
    a.json.reset(cJSON_ParseWithLength(r->body.data(), r->body.size()));
    return a;
  }
  HttpAnswer get(const std::string &path) { return Read(client_->Get(path)); }
  HttpAnswer post(const std::string &path, const std::string &body,
                  const char *type = "application/json", httplib::Headers headers = {}) {
    return Read(client_->Post(path, headers, body, type));
  }
  HttpAnswer del(const std::string &path) { return Read(client_->Delete(path)); }

  // A GET that must succeed with a JSON object.
  Json api(const std::string &path) {
    HttpAnswer a = get(path);
    EXPECT_EQ(a.status, 200) << path << ": " << a.body;
    EXPECT_TRUE(cJSON_IsObject(a.json.get())) << path << ": " << a.body;
    return std::move(a.json);
  }

  // Reads path until its answer satisfies pred (ttusim may still be taking
  // the messages in); the last answer either way.
  Json waitApi(const std::string &path, const std::function<bool(const cJSON *)> &pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      HttpAnswer a = get(path);
      if ((a.status == 200 && pred(a.json.get())) || std::chrono::steady_clock::now() > end)
        return std::move(a.json);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::string url_;  // "http://127.0.0.1:PORT"
  std::unique_ptr<httplib::Client> client_;
};

#endif

// The element of an array of objects whose member `key` holds `value`; null when none.
inline const cJSON *FindBy(const cJSON *array, const char *key, const std::string &value) {
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    if (Str(e, key) == value) return e;
  return nullptr;
}

}  // namespace simtest
