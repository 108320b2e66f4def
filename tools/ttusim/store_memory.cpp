// In-memory store backend, the default when no --db file is given.
#include <cjson/cJSON.h>

#include <map>
#include <mutex>

#include "store.h"

namespace ttusim {

// Keeps each namespace as its own ordered map of JSON texts under one mutex, and nothing outlives
// the store object. A value is checked by IsJsonText before the lock is taken, and reads hand out
// copies, so callers hold no reference into the maps. IsJsonText also serves the SQLite backend,
// so both accept the same texts.
bool IsJsonText(std::string_view text) {
  cJSON *root = cJSON_ParseWithLength(text.data(), text.size());
  bool ok = root != nullptr;
  cJSON_Delete(root);
  return ok;
}

namespace {

class MemoryStore : public Store {
 public:
  bool put(std::string_view ns, std::string_view key, std::string_view json) override {
    if (!IsJsonText(json)) return false;
    std::lock_guard<std::mutex> g(mu_);
    data_[std::string(ns)][std::string(key)] = std::string(json);
    return true;
  }

  std::optional<std::string> get(std::string_view ns, std::string_view key) override {
    std::lock_guard<std::mutex> g(mu_);
    auto n = data_.find(ns);
    if (n == data_.end()) return std::nullopt;
    auto v = n->second.find(key);
    if (v == n->second.end()) return std::nullopt;
    return v->second;
  }

  bool erase(std::string_view ns, std::string_view key) override {
    std::lock_guard<std::mutex> g(mu_);
    auto n = data_.find(ns);
    if (n == data_.end()) return false;
    auto v = n->second.find(key);
    if (v == n->second.end()) return false;
    // Only the key goes; an emptied namespace stays in the map, and list() gives the same empty
    // result for it as for an unknown one.
    n->second.erase(v);
    return true;
  }

  std::vector<std::pair<std::string, std::string>> list(std::string_view ns) override {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::pair<std::string, std::string>> out;
    auto n = data_.find(ns);
    if (n != data_.end()) out.assign(n->second.begin(), n->second.end());
    return out;
  }

 private:
  std::mutex mu_;
  // std::less<> lets find() take a string_view without building a string, and the map's order is
  // the key order that list() promises.
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> data_;
};

}  // namespace

std::unique_ptr<Store> OpenMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace ttusim
