// The state of a simulated app as named JSON documents in the store: seeded
// with defaults, read and rewritten by the app's handlers, set and listed by
// the app's control command ({"cmd":C[,"set":{KEY:VALUE,...}]}).
#pragma once

#include <cjson/cJSON.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace ttusim {

class Documents {
 public:
  struct Default {
    const char *key;
    const char *json;
  };
  struct Deleter {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
  };
  using Doc = std::unique_ptr<cJSON, Deleter>;

  // Seeds every key the store does not hold yet (a --db file keeps its state).
  Documents(Store &store, std::string ns, std::vector<Default> defaults);

  bool known(std::string_view key) const;
  // A parsed copy of the document; null when the key is unknown.
  Doc get(std::string_view key) const;
  // Rewrites the document under the documents' lock: fn gets the current one
  // (never null for a known key) and returns false to leave it unchanged.
  bool update(std::string_view key, const std::function<bool(cJSON *doc)> &fn);
  // Appends item to a list document, keeping its latest `keep` entries.
  void record(std::string_view key, cJSON *item, int keep = 64);

  // The control command: "set" replaces the named documents (each of the
  // default's JSON type), the ack gets "state" with every document.
  void command(const cJSON *cmd, cJSON *ack, std::string *error);

 private:
  bool putLocked(std::string_view key, const cJSON *doc);

  Store &store_;
  std::string ns_;
  std::vector<Default> defaults_;
  mutable std::mutex mu_;
};

}  // namespace ttusim
