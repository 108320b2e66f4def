// A 104 journal image given as bytes: the first byte chooses the file
// ("soe.bin" when even, "log.bin" when odd), the rest is its content. Both
// images are loaded as at start-up, an entry is added to each journal, the
// text files are rewritten, and the saved images must load back unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ttuapp/hdb.h"

namespace {

char g_dir[256];
char g_cwd[4096];

// A scratch working directory of this process holding the text files'
// root, removed at exit.
void Prepare() {
  if (g_dir[0]) return;
  if (!getcwd(g_cwd, sizeof g_cwd)) abort();
  const char *tmp = getenv("TMPDIR");
  snprintf(g_dir, sizeof g_dir, "%s/fuzz104journals.XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(g_dir)) abort();
  const std::string dir = g_dir;
  if (mkdir((dir + "/SOE").c_str(), 0700) != 0 || mkdir((dir + "/ULOG").c_str(), 0700) != 0)
    abort();
  HDB104_SetJournalRoot(g_dir);
  atexit([] {
    const std::string dir = g_dir;
    for (const char *f : {"/soe.bin", "/log.bin", "/SOE/soe.msg", "/ULOG/ulog.msg"})
      unlink((dir + f).c_str());
    rmdir((dir + "/SOE").c_str());
    rmdir((dir + "/ULOG").c_str());
    rmdir(g_dir);
  });
}

template <class Journal>
void CheckIndex(const Journal &j) {
  if (j.index >= HDB104_JOURNAL_ITEMS) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Prepare();
  if (chdir(g_dir) != 0) abort();
  memset(&g_Save_SOE_Bin, 0, sizeof g_Save_SOE_Bin);
  memset(&g_Save_LogSOE_Bin, 0, sizeof g_Save_LogSOE_Bin);
  const bool log = size > 0 && (data[0] & 1);
  unlink("soe.bin");
  unlink("log.bin");
  if (FILE *f = fopen(log ? "log.bin" : "soe.bin", "wb")) {
    if (size > 1) fwrite(data + 1, 1, size - 1, f);
    fclose(f);
  }
  const size_t image = log ? sizeof g_Save_LogSOE_Bin : sizeof g_Save_SOE_Bin;
  const size_t expected = size > 1 ? (size - 1 < image ? size - 1 : image) : 0;
  const int32_t read = log ? LOG_LoadSoeBinFile() : LoadSoeBinFile();
  if (read != static_cast<int32_t>(expected)) abort();
  if ((log ? LoadSoeBinFile() : LOG_LoadSoeBinFile()) != 0) abort();
  CheckIndex(g_Save_SOE_Bin);
  CheckIndex(g_Save_LogSOE_Bin);

  OslClock clock;
  memset(&clock, 0, sizeof clock);
  clock.year = 2024;
  SaveSoeItem(&clock, 0x1001, 1);
  SaveSoeFile();
  HDB_Add_LOG(&clock, 1, 1, "fuzz");
  CheckIndex(g_Save_SOE_Bin);
  CheckIndex(g_Save_LogSOE_Bin);
  if (SaveSoeBinFile() != 1) abort();

  static TSoeJournal soe;
  static TLogJournal logJournal;
  memcpy(&soe, &g_Save_SOE_Bin, sizeof soe);
  memcpy(&logJournal, &g_Save_LogSOE_Bin, sizeof logJournal);
  memset(&g_Save_SOE_Bin, 0, sizeof g_Save_SOE_Bin);
  memset(&g_Save_LogSOE_Bin, 0, sizeof g_Save_LogSOE_Bin);
  if (LoadSoeBinFile() != static_cast<int32_t>(sizeof soe) ||
      LOG_LoadSoeBinFile() != static_cast<int32_t>(sizeof logJournal))
    abort();
  if (memcmp(&soe, &g_Save_SOE_Bin, sizeof soe) != 0 ||
      memcmp(&logJournal, &g_Save_LogSOE_Bin, sizeof logJournal) != 0)
    abort();
  if (chdir(g_cwd) != 0) abort();
  return 0;
}
