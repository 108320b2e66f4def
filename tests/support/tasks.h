// Test support: whether a library task is still listed in g_TaskList.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace ttutest {

// True while a task of that name is listed (the task list's debug records:
// 25 bytes each, the name in the first 16).
inline bool TaskListed(const std::string &name) {
  std::vector<unsigned char> records(25 * 256);
  const int n = AssembDebugTaskInfo(records.data());
  for (int at = 0; at + 25 <= n; at += 25)
    if (std::string(reinterpret_cast<const char *>(&records[at]),
                    strnlen(reinterpret_cast<const char *>(&records[at]), 16)) == name)
      return true;
  return false;
}

}  // namespace ttutest
