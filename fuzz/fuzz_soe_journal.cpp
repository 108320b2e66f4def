// An SOE journal file given as bytes: opened as the app would at start-up
// (moved aside when it is not a sound journal), its unsent records read
// back, then a record added and one removed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hdb/soe_journal.h"
#include "hdb/soe_queue.h"

namespace {

// A scratch directory of this process, removed at exit.
char g_dir[256];

const char *Dir() {
  if (!g_dir[0]) {
    const char *tmp = getenv("TMPDIR");
    snprintf(g_dir, sizeof g_dir, "%s/fuzzsoejournal.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(g_dir)) abort();
    atexit([] { rmdir(g_dir); });
  }
  return g_dir;
}

void Remove(const std::string &path) {
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  const std::string path = std::string(Dir()) + "/soe.db";
  Remove(path);
  Remove(path + ".broken.1");
  if (FILE *f = fopen(path.c_str(), "wb")) {
    if (size) fwrite(data, 1, size, f);
    fclose(f);
  }
  ttu::hdb::SoeJournal journal;
  int64_t last = 0;
  const bool open = journal.Open(path, [&](const TSoe &soe, int64_t id) -> int64_t {
    // Only sound records come back.
    if (!ttu::hdb::Journalled(soe.kind) || id <= last) abort();
    last = id;
    return 0;
  });
  if (open) {
    TSoe soe;
    memset(&soe, 0, sizeof soe);
    soe.kind = SOE_KIND_ACTION;
    int64_t added = 0;
    journal.Add(soe, [&](int64_t id) {
      added = id;
      return int64_t{0};
    });
    if (last > 0) journal.Sent([&] { return last; });
  }
  journal.Close();
  Remove(path);
  Remove(path + ".broken.1");
  return 0;
}
