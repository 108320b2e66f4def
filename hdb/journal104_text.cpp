// The text files of the 104 journals: their root (HDB104_SetJournalRoot)
// and the SOE and log files, rewritten whole from the journals at every
// entry, lines ending in CR LF.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "hdb/journal104.h"
#include "hdb/journal_id.h"
#include "ttuapp/hdb.h"
#include "wire/text.h"
#include "osl/console.h"

namespace {

std::mutex &RootMutex() {
  static std::mutex *mu = new std::mutex;  // never destroyed: journals may be written at exit
  return *mu;
}

char g_journalRoot[HDB104_JOURNAL_ROOT_LEN] = HDB104_JOURNAL_ROOT;

std::string JournalPath(const char *dir, const char *name) {
  std::lock_guard<std::mutex> g(RootMutex());
  return std::string(g_journalRoot) + "/" + dir + "/" + name;
}

__attribute__((format(printf, 2, 3))) void Append(std::string &out, const char *format, ...) {
  char line[192];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0) return;
  out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// The two heading lines: the file's name and version, then the terminal id
// (at most 31 characters), the item count and the constant 2.
void Heading(std::string &out, const char *name, int count) {
  Append(out, "%s,%s\r\n", name, "v1.0");
  Append(out, "%.31s,%04d,%02d\r\n", ttu::hdb::JournalTerminalId().c_str(), count, 2);
}

void Clock(std::string &out, const OslClock &c) {
  Append(out, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
         c.second, c.millisecond);
}

// A file that cannot be opened is skipped: the journal in memory is what counts.
void Write(const char *dir, const char *name, const std::string &text) {
  SaveToFile(JournalPath(dir, name).c_str(), text.c_str());
}

}  // namespace

extern "C" {

void HDB104_SetJournalRoot(const char *root) {
  std::lock_guard<std::mutex> g(RootMutex());
  if (!root || strnlen(root, HDB104_JOURNAL_ROOT_LEN) >= HDB104_JOURNAL_ROOT_LEN) {
    ttu::ConsolePrintf(
        "HDB104_SetJournalRoot: root ignored (null or longer than %d characters), "
        "journals stay under %s\n",
        HDB104_JOURNAL_ROOT_LEN - 1, g_journalRoot);
    return;
  }
  ttu::CopyTerminated(g_journalRoot, root);
}

int32_t SaveSoeFile(void) {
  const int n = ttu::hdb::ItemsInUse(g_Save_SOE_Bin);
  std::string out;
  out.reserve(64 + static_cast<size_t>(n) * 36);
  Heading(out, "soe.msg", n);
  for (int i = 0; i < n; ++i) {
    const TSoeJournalItem &item = g_Save_SOE_Bin.items[i];
    Append(out, "0x%04X,%d,", item.addr, item.value);
    Clock(out, item.clock);
    out += "\r\n";
  }
  Write("SOE", "soe.msg", out);
  return 0;
}

int32_t SaveLogSoeFile(void) {
  const int n = ttu::hdb::ItemsInUse(g_Save_LogSOE_Bin);
  std::string out;
  out.reserve(64 + static_cast<size_t>(n) * 48);
  Heading(out, "ulog.msg", n);
  for (int i = 0; i < n; ++i) {
    const TLogJournalItem &item = g_Save_LogSOE_Bin.items[i];
    Append(out, "%02d,", item.logType);
    Clock(out, item.clock);
    // A loaded item's text may fill its field without a terminator.
    Append(out, ",%s,%d\r\n", ttu::FieldText(item.text).c_str(), item.logValue);
  }
  Write("ULOG", "ulog.msg", out);
  return 0;
}

}  // extern "C"
