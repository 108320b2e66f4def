// State of the simulated services: JSON texts by namespace and key, kept in
// memory or in an SQLite file (--db).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ttusim {

class Store {
 public:
  virtual ~Store() = default;

  // Stores a JSON text under (ns, key), replacing any earlier value; false
  // when the text is not JSON or the backend failed.
  virtual bool put(std::string_view ns, std::string_view key, std::string_view json) = 0;
  virtual std::optional<std::string> get(std::string_view ns, std::string_view key) = 0;
  // True when a value was removed.
  virtual bool erase(std::string_view ns, std::string_view key) = 0;
  // (key, value) pairs of one namespace, ordered by key.
  virtual std::vector<std::pair<std::string, std::string>> list(std::string_view ns) = 0;
};

std::unique_ptr<Store> OpenMemoryStore();
// Opens or creates the file; null with a reason in *error on failure.
std::unique_ptr<Store> OpenSqliteStore(const std::string &path, std::string *error);

// True when text parses as JSON.
bool IsJsonText(std::string_view text);

}  // namespace ttusim
