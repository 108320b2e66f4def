// The terminal id of the 104 journal text files: a fixed 24-character
// identifier until DBC_SetTTUId replaces it (the device-information query
// hands the terminal's serial number over).
#include "hdb/journal_id.h"

#include <mutex>

#include "ttuapp/hdb.h"
#include "wire/text.h"

namespace ttu::hdb {

namespace {

std::mutex &IdMutex() {
  static std::mutex *mu = new std::mutex;  // never destroyed: tasks may run at exit
  return *mu;
}

char g_terminalId[64] = "T00000000000000000000000";

}  // namespace

std::string JournalTerminalId() {
  std::lock_guard<std::mutex> g(IdMutex());
  return FieldText(g_terminalId);
}

}  // namespace ttu::hdb

extern "C" TTU_API const char *DBC_SetTTUId(const char *id) {
  if (!id) return nullptr;
  std::lock_guard<std::mutex> g(ttu::hdb::IdMutex());
  ttu::CopyTerminated(ttu::hdb::g_terminalId, id);
  return ttu::hdb::g_terminalId;
}
