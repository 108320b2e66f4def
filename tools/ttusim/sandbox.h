// The directory the data center's file commands work in (--sandbox). Every
// name a request gives resolves inside it: a ".." level, an absolute path
// elsewhere, or a symbolic link leading out is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ttusim::sandbox {

// Listing lines "MODE SIZE YYYY-MM-DD HH:MM:SS NAME" of a directory (its
// entries by name) or of one file. An empty name or "." is the sandbox.
bool List(const std::string &root, std::string_view name, std::vector<std::string> *lines,
          std::string *error);
// Removes a file or an empty directory (never the sandbox itself).
bool Remove(const std::string &root, std::string_view name, std::string *error);
// Renames within the sandbox; an existing target is not replaced.
bool Rename(const std::string &root, std::string_view from, std::string_view to,
            std::string *error);

struct Usage {
  uint64_t freeKb = 0;  // free space of the file system holding the sandbox
  uint64_t bytes = 0;   // bytes of the regular files below the sandbox
  std::vector<std::pair<std::string, uint64_t>> dirs;  // per top-level directory, by name
};

bool Measure(const std::string &root, Usage *out);

}  // namespace ttusim::sandbox
