// The 104 SOE and operation journals: lookups of SOE points in the 104
// database, appends with their wrap, the binary images in the working
// directory, and start-up. The text files are in journal104_text.cpp.
#include "hdb/journal104.h"

#include <cstring>
#include <string>

#include "ttuapp/hdb.h"
#include "ttuapp/rdb.h"
#include "wire/text.h"

extern "C" {
TSoeJournal g_Save_SOE_Bin;
TLogJournal g_Save_LogSOE_Bin;
}

namespace {

constexpr const char *kSoeImage = ".//soe.bin";
constexpr const char *kLogImage = ".//log.bin";

template <class Journal>
int32_t SaveImage(const Journal &j, const char *path) {
  return SaveToFileData(path, reinterpret_cast<const unsigned char *>(&j),
                        static_cast<int>(sizeof j)) == 1
             ? 1
             : 0;
}

// Reads over the start of the journal; whatever came in, the write index
// ends in range.
template <class Journal>
int32_t LoadImage(Journal &j, const char *path) {
  const int n = LoadFromFile(path, reinterpret_cast<char *>(&j), static_cast<int>(sizeof j));
  ttu::hdb::MendIndex(j);
  return n;
}

}  // namespace

extern "C" {

int32_t CheckSoeExist(T104Db *db, const char *devInst, const char *name, uint16_t *addr) {
  const T104DevItem *dev = RDB104_GetDevItemByDevInst(db, devInst);
  if (!dev) return 0;
  const T104YxItem *yx = RDB104_GetYxItemByTag(db, static_cast<int16_t>(dev->devNo), name);
  if (!yx) return 0;
  if (addr) *addr = yx->addr;
  return 1;
}

void SaveSoeItem(const OslClock *clock, uint16_t addr, uint8_t state) {
  if (!clock) return;
  TSoeJournalItem &item = ttu::hdb::NextSlot(g_Save_SOE_Bin);
  std::memset(&item, 0, sizeof item);
  item.clock = *clock;
  item.addr = addr;
  item.value = state;
  ttu::hdb::Advance(g_Save_SOE_Bin);
}

int32_t MSG_SaveSoeItem(T104Db *db, const TSoe *soe) {
  if (!soe) return 0;
  uint16_t addr = 0;
  // The record's texts may fill their fields without a terminator.
  if (!CheckSoeExist(db, ttu::FieldText(soe->dev).c_str(), ttu::FieldText(soe->name).c_str(),
                     &addr))
    return 0;
  SaveSoeItem(&soe->clock, addr, soe->value);
  SaveSoeFile();
  return 1;
}

int32_t HDB_Add_SOE(T104Db *db, const TSoe *soe) { return MSG_SaveSoeItem(db, soe); }

int32_t LOG_SaveSoeItem(const OslClock *clock, uint8_t logType, uint8_t logValue,
                        const char *text) {
  if (!clock) return 0;
  TLogJournalItem &item = ttu::hdb::NextSlot(g_Save_LogSOE_Bin);
  std::memset(&item, 0, sizeof item);
  item.clock = *clock;
  item.logType = logType;
  item.logValue = logValue;
  ttu::CopyTerminated(item.text, text ? text : "");
  ttu::hdb::Advance(g_Save_LogSOE_Bin);
  SaveLogSoeFile();
  return LOG_SaveSoeBinFile();
}

int32_t HDB_Add_LOG(const OslClock *clock, uint8_t logType, uint8_t logValue, const char *text) {
  return LOG_SaveSoeItem(clock, logType, logValue, text);
}

int32_t SaveSoeBinFile(void) { return SaveImage(g_Save_SOE_Bin, kSoeImage); }
int32_t LOG_SaveSoeBinFile(void) { return SaveImage(g_Save_LogSOE_Bin, kLogImage); }
int32_t LoadSoeBinFile(void) { return LoadImage(g_Save_SOE_Bin, kSoeImage); }
int32_t LOG_LoadSoeBinFile(void) { return LoadImage(g_Save_LogSOE_Bin, kLogImage); }

int32_t HDB104_Init(void) {
  LoadSoeBinFile();
  LOG_LoadSoeBinFile();
  OslClock now;
  Osl_Get_Real_Clock(&now);
  HDB_Add_LOG(&now, 1, 1, "104APP started.");
  return 1;
}

}  // extern "C"
