// The 104 SOE and operation journals: points found in the 104 database,
// appends and the wrap, the exact text files, the binary images and their
// reload at start-up, damaged images, and the text files' root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ttuapp/hdb.h"
#include "ttuapp/rdb.h"

namespace {

namespace fs = std::filesystem;

OslClock Clock(int year, int month, int day, int hour, int minute, int second, int ms) {
  OslClock c;
  c.year = static_cast<uint16_t>(year);
  c.month = static_cast<uint8_t>(month);
  c.day = static_cast<uint8_t>(day);
  c.hour = static_cast<uint8_t>(hour);
  c.minute = static_cast<uint8_t>(minute);
  c.second = static_cast<uint8_t>(second);
  c.millisecond = static_cast<uint16_t>(ms);
  return c;
}

TSoe Soe(const std::string &dev, const std::string &name, uint8_t value, const OslClock &clock) {
  TSoe s;
  memset(&s, 0, sizeof s);
  s.kind = SOE_KIND_DI_EVT;
  s.clock = clock;
  memcpy(s.dev, dev.data(), std::min(dev.size(), sizeof s.dev));
  memcpy(s.name, name.data(), std::min(name.size(), sizeof s.name));
  s.value = value;
  return s;
}

// Two devices and their telesignals; "sw2" of device 2 twice (the first
// counts), and a device whose name fills a TSoe's dev field.
class Db104 {
 public:
  Db104() {
    memset(devs_, 0, sizeof devs_);
    memset(yx_, 0, sizeof yx_);
    memset(&db, 0, sizeof db);
    Dev(0, 1, "dev1");
    Dev(1, 2, "dev2");
    Dev(2, 3, std::string(64, 'd'));
    Yx(0, 0x1001, 1, "sw1");
    Yx(1, 0x1002, 2, "sw1");
    Yx(2, 0x1003, 2, "sw2");
    Yx(3, 0x1004, 2, "sw2");
    Yx(4, 0x1005, 3, "sw1");
    db.devCount = 3;
    db.devItems = devs_;
    db.yxCount = 5;
    db.yxItems = yx_;
  }
  T104Db db;

 private:
  void Dev(int i, uint16_t devNo, const std::string &inst) {
    devs_[i].devNo = devNo;
    snprintf(devs_[i].devInst, sizeof devs_[i].devInst, "%s", inst.c_str());
  }
  void Yx(int i, uint16_t addr, int16_t devNo, const char *name) {
    yx_[i].addr = addr;
    yx_[i].devNo = devNo;
    snprintf(yx_[i].name, sizeof yx_[i].name, "%s", name);
  }
  T104DevItem devs_[3];
  T104YxItem yx_[5];
};

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The lines of a text file; every line must end in CR LF.
std::vector<std::string> Lines(const fs::path &path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << ": a line without CR LF: " << text.substr(at);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

template <class Journal>
std::string Image(const Journal &j) {
  return std::string(reinterpret_cast<const char *>(&j), sizeof j);
}

// A fresh working directory holding the text files' root with its "SOE" and
// "ULOG" directories; the journals zeroed as at the start of a process.
class Journal104 : public testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "journal104.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t;
    old = fs::current_path();
    fs::current_path(dir);
    fs::create_directory(dir / "SOE");
    fs::create_directory(dir / "ULOG");
    HDB104_SetJournalRoot(dir.c_str());
    DBC_SetTTUId("T12345");
    Restart();
  }
  void TearDown() override {
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The journals as a new process has them.
  static void Restart() {
    memset(&g_Save_SOE_Bin, 0, sizeof g_Save_SOE_Bin);
    memset(&g_Save_LogSOE_Bin, 0, sizeof g_Save_LogSOE_Bin);
  }
  fs::path SoeText() const { return dir / "SOE" / "soe.msg"; }
  fs::path LogText() const { return dir / "ULOG" / "ulog.msg"; }

  fs::path dir, old;
  Db104 db104;
};

TEST_F(Journal104, JournalsOnlyPointsOfTheNamedDevice) {
  const OslClock c = Clock(2021, 3, 4, 5, 6, 7, 89);
  struct Case {
    std::string dev, name;
    int32_t found;
    uint16_t addr;
  } cases[] = {
      {"dev1", "sw1", 1, 0x1001},
      {"dev2", "sw1", 1, 0x1002},        // the same name on another device
      {"dev2", "sw2", 1, 0x1003},        // the first of two
      {std::string(64, 'd'), "sw1", 1, 0x1005},  // a dev field without terminator
      {"dev1", "sw2", 0, 0},             // the point belongs to another device
      {"dev9", "sw1", 0, 0},             // no such device
      {"dev1", "", 0, 0},
      {"", "sw1", 0, 0},
  };
  uint16_t expectedIndex = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.dev + "/" + k.name);
    uint16_t addr = 0xBEEF;
    EXPECT_EQ(CheckSoeExist(&db104.db, k.dev.c_str(), k.name.c_str(), &addr), k.found);
    EXPECT_EQ(addr, k.found ? k.addr : 0xBEEF);
    const TSoe s = Soe(k.dev, k.name, 1, c);
    EXPECT_EQ(HDB_Add_SOE(&db104.db, &s), k.found);
    if (k.found) {
      const TSoeJournalItem &item = g_Save_SOE_Bin.items[expectedIndex++];
      EXPECT_EQ(item.addr, k.addr);
      EXPECT_EQ(item.value, 1);
      EXPECT_EQ(memcmp(&item.clock, &c, sizeof c), 0);
    }
    EXPECT_EQ(g_Save_SOE_Bin.index, expectedIndex);
  }
  EXPECT_EQ(g_Save_SOE_Bin.wrapped, 0);
  const TSoe s = Soe("dev1", "sw1", 1, c);
  EXPECT_EQ(HDB_Add_SOE(nullptr, &s), 0);
  EXPECT_EQ(HDB_Add_SOE(&db104.db, nullptr), 0);
  EXPECT_EQ(MSG_SaveSoeItem(&db104.db, &s), 1);
  EXPECT_EQ(CheckSoeExist(&db104.db, "dev1", "sw1", nullptr), 1);
  EXPECT_EQ(CheckSoeExist(nullptr, "dev1", "sw1", nullptr), 0);
  EXPECT_EQ(g_Save_SOE_Bin.index, expectedIndex + 1);
}

TEST_F(Journal104, SoeEntriesRewriteTheTextFileButNotTheImage) {
  TSoe a = Soe("dev1", "sw1", 1, Clock(2021, 3, 4, 5, 6, 7, 89));
  TSoe b = Soe("dev2", "sw2", 0, Clock(1999, 12, 31, 23, 59, 58, 999));
  ASSERT_EQ(HDB_Add_SOE(&db104.db, &a), 1);
  EXPECT_EQ(ReadFile(SoeText()),
            "soe.msg,v1.0\r\nT12345,0001,02\r\n0x1001,1,2021-03-04 05:06:07.089\r\n");
  DBC_SetTTUId("A12345678901234567890123456789012345");  // 36 characters, 31 shown
  ASSERT_EQ(HDB_Add_SOE(&db104.db, &b), 1);
  EXPECT_EQ(ReadFile(SoeText()),
            "soe.msg,v1.0\r\n"
            "A123456789012345678901234567890,0002,02\r\n"
            "0x1001,1,2021-03-04 05:06:07.089\r\n"
            "0x1003,0,1999-12-31 23:59:58.999\r\n");
  EXPECT_FALSE(fs::exists("soe.bin"));

  ASSERT_EQ(SaveSoeBinFile(), 1);
  const std::string image = ReadFile(dir / "soe.bin");
  ASSERT_EQ(image.size(), 14340u);
  EXPECT_EQ(image, Image(g_Save_SOE_Bin));
  // Little-endian: index 2, not wrapped, item 1 at byte 18 with its address at 28.
  EXPECT_EQ(image.substr(0, 4), std::string("\x02\x00\x00\x00", 4));
  EXPECT_EQ(image.substr(18, 14),
            std::string("\xcf\x07\x0c\x1f\x17\x3b\x3a\xe7\x03\x00\x03\x10\x00\x00", 14));
}

TEST_F(Journal104, WrapsAfter1024EntriesAndListsTheSlotsInOrder) {
  // Entry i has i as its second * 1000 + millisecond and its parity as state.
  for (int i = 0; i < 1030; ++i) {
    TSoe s = Soe("dev1", "sw1", static_cast<uint8_t>(i & 1),
                 Clock(2024, 1, 2, 3, 4, i / 1000, i % 1000));
    ASSERT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
  }
  EXPECT_EQ(g_Save_SOE_Bin.index, 6);
  EXPECT_EQ(g_Save_SOE_Bin.wrapped, 1);
  const std::vector<std::string> lines = Lines(SoeText());
  ASSERT_EQ(lines.size(), 2u + 1024u);
  EXPECT_EQ(lines[1], "T12345,1024,02");
  EXPECT_EQ(lines[2 + 0], "0x1001,0,2024-01-02 03:04:01.024");  // entry 1024
  EXPECT_EQ(lines[2 + 5], "0x1001,1,2024-01-02 03:04:01.029");  // entry 1029, the newest
  EXPECT_EQ(lines[2 + 6], "0x1001,0,2024-01-02 03:04:00.006");  // entry 6, the oldest kept
  EXPECT_EQ(lines[2 + 1023], "0x1001,1,2024-01-02 03:04:01.023");

  // The log wraps the same way.
  g_Save_LogSOE_Bin.index = 1022;
  const OslClock c = Clock(2024, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(HDB_Add_LOG(&c, 2, 0, "a"), 1);
  EXPECT_EQ(g_Save_LogSOE_Bin.wrapped, 0);
  EXPECT_EQ(HDB_Add_LOG(&c, 2, 0, "b"), 1);
  EXPECT_EQ(g_Save_LogSOE_Bin.index, 0);
  EXPECT_EQ(g_Save_LogSOE_Bin.wrapped, 1);
  EXPECT_EQ(HDB_Add_LOG(&c, 2, 0, "c"), 1);
  EXPECT_EQ(g_Save_LogSOE_Bin.index, 1);
  const std::vector<std::string> log = Lines(LogText());
  ASSERT_EQ(log.size(), 2u + 1024u);
  EXPECT_EQ(log[1], "T12345,1024,02");
  EXPECT_EQ(log[2 + 0], "02,2024-01-02 03:04:05.006,c,0");
  EXPECT_EQ(log[2 + 1], "00,0000-00-00 00:00:00.000,,0");  // never written
  EXPECT_EQ(log[2 + 1023], "02,2024-01-02 03:04:05.006,b,0");
}

TEST_F(Journal104, LogEntriesRewriteTheTextFileAndSaveTheImage) {
  const OslClock c = Clock(2021, 3, 4, 5, 6, 7, 89);
  EXPECT_EQ(HDB_Add_LOG(&c, 3, 0, "breaker closed"), 1);
  EXPECT_EQ(LOG_SaveSoeItem(&c, 12, 255, std::string(100, 'x').c_str()), 1);
  EXPECT_EQ(HDB_Add_LOG(&c, 1, 7, nullptr), 1);
  EXPECT_EQ(HDB_Add_LOG(nullptr, 1, 7, "no clock"), 0);
  EXPECT_EQ(g_Save_LogSOE_Bin.index, 3);
  EXPECT_EQ(ReadFile(LogText()),
            "ulog.msg,v1.0\r\nT12345,0003,02\r\n"
            "03,2021-03-04 05:06:07.089,breaker closed,0\r\n"
            "12,2021-03-04 05:06:07.089," + std::string(64, 'x') + ",255\r\n"
            "01,2021-03-04 05:06:07.089,,7\r\n");
  const std::string image = ReadFile(dir / "log.bin");
  ASSERT_EQ(image.size(), 77828u);
  EXPECT_EQ(image, Image(g_Save_LogSOE_Bin));
  // Item 0 at byte 4: clock, logType at 13, logValue at 14, the text from 15.
  EXPECT_EQ(image.substr(4 + 9, 2 + 15), std::string("\x03\x00" "breaker closed\0", 17));

  // An image that cannot be written gives 0; the entry is kept and listed.
  fs::remove(dir / "log.bin");
  fs::create_directory(dir / "log.bin");
  EXPECT_EQ(HDB_Add_LOG(&c, 4, 1, "kept"), 0);
  EXPECT_EQ(g_Save_LogSOE_Bin.index, 4);
  EXPECT_EQ(Lines(LogText()).back(), "04,2021-03-04 05:06:07.089,kept,1");
}

TEST_F(Journal104, InitReloadsBothImagesAfterARestart) {
  OslClock before, after;
  Osl_Get_Real_Clock(&before);
  EXPECT_EQ(HDB104_Init(), 1);  // no images yet
  Osl_Get_Real_Clock(&after);
  ASSERT_EQ(g_Save_LogSOE_Bin.index, 1);
  const TLogJournalItem started = g_Save_LogSOE_Bin.items[0];
  EXPECT_EQ(started.logType, 1);
  EXPECT_EQ(started.logValue, 1);
  EXPECT_STREQ(started.text, "104APP started.");
  EXPECT_LE(Osl_CLOCK2SEC(&before), Osl_CLOCK2SEC(&started.clock));
  EXPECT_GE(Osl_CLOCK2SEC(&after), Osl_CLOCK2SEC(&started.clock));
  EXPECT_EQ(g_Save_SOE_Bin.index, 0);

  for (int i = 0; i < 3; ++i) {
    TSoe s = Soe("dev2", i == 1 ? "sw2" : "sw1", 1, Clock(2024, 5, 6, 7, 8, 9, i));
    ASSERT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
  }
  ASSERT_EQ(SaveSoeBinFile(), 1);
  const OslClock c = Clock(2024, 5, 6, 7, 8, 10, 0);
  ASSERT_EQ(HDB_Add_LOG(&c, 5, 0, "operator logged in"), 1);
  const std::string soe = Image(g_Save_SOE_Bin);
  const std::string log = Image(g_Save_LogSOE_Bin);

  Restart();
  fs::remove(SoeText());
  fs::remove(LogText());
  EXPECT_EQ(HDB104_Init(), 1);
  EXPECT_EQ(Image(g_Save_SOE_Bin), soe);
  ASSERT_EQ(g_Save_LogSOE_Bin.index, 3);
  EXPECT_EQ(memcmp(&g_Save_LogSOE_Bin.items, log.data() + 4, 2 * sizeof(TLogJournalItem)), 0);
  EXPECT_STREQ(g_Save_LogSOE_Bin.items[2].text, "104APP started.");
  // The start's log entry rewrote the log text file and image; the SOE text
  // file waits for the next SOE entry.
  EXPECT_EQ(Lines(LogText()).size(), 2u + 3u);
  EXPECT_EQ(ReadFile(dir / "log.bin"), Image(g_Save_LogSOE_Bin));
  EXPECT_FALSE(fs::exists(SoeText()));
  TSoe s = Soe("dev1", "sw1", 0, Clock(2024, 5, 6, 7, 8, 11, 0));
  ASSERT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
  const std::vector<std::string> lines = Lines(SoeText());
  ASSERT_EQ(lines.size(), 2u + 4u);
  EXPECT_EQ(lines[2 + 1], "0x1003,1,2024-05-06 07:08:09.001");
  EXPECT_EQ(lines[2 + 3], "0x1001,0,2024-05-06 07:08:11.000");
}

// Images of the right size with the given index and wrapped words, the
// items filled with bytes from a seeded generator.
std::string Garbage(size_t size, uint16_t index, uint16_t wrapped, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  // No CR in the texts, so that the text files' lines stay apart.
  for (char &b : bytes) b = static_cast<char>(gen());
  std::replace(bytes.begin(), bytes.end(), '\r', 'r');
  if (size >= 4) {
    bytes[0] = static_cast<char>(index & 0xFF);
    bytes[1] = static_cast<char>(index >> 8);
    bytes[2] = static_cast<char>(wrapped & 0xFF);
    bytes[3] = static_cast<char>(wrapped >> 8);
  }
  return bytes;
}

TEST_F(Journal104, DamagedImagesLoadWithTheIndexInRange) {
  struct Case {
    const char *what;
    std::string soe, log;
    int32_t soeRead, logRead;
    uint16_t index, wrapped;  // after the load, in both journals
  } cases[] = {
      {"empty files", "", "", 0, 0, 0, 0},
      {"short", std::string("\x03\x00\x00\x00\x01", 5), std::string("\x03\x00", 2), 5, 2, 3, 0},
      {"one byte", std::string("\x02", 1), std::string("\x02", 1), 1, 1, 2, 0},
      {"long", Garbage(14340 + 100, 17, 0, 1), Garbage(77828 + 100, 17, 0, 2), 14340, 77828, 17, 0},
      {"index 1024", Garbage(14340, 1024, 0, 3), Garbage(77828, 1024, 0, 4), 14340, 77828, 0, 1},
      {"index 0xFFFF", Garbage(100, 0xFFFF, 0, 5), Garbage(100, 0xFFFF, 0, 6), 100, 100, 0, 1},
      {"garbage", Garbage(14340, 1023, 0x5A5A, 7), Garbage(77828, 1023, 0xA5A5, 8), 14340, 77828,
       1023, 0},  // wrapped checked as set below
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Restart();
    WriteFile(dir / "soe.bin", k.soe);
    WriteFile(dir / "log.bin", k.log);
    EXPECT_EQ(LoadSoeBinFile(), k.soeRead);
    EXPECT_EQ(LOG_LoadSoeBinFile(), k.logRead);
    EXPECT_EQ(g_Save_SOE_Bin.index, k.index);
    EXPECT_EQ(g_Save_LogSOE_Bin.index, k.index);
    if (k.wrapped) {
      EXPECT_EQ(g_Save_SOE_Bin.wrapped, 1);
      EXPECT_EQ(g_Save_LogSOE_Bin.wrapped, 1);
    }
    // The next entries land in the slot the index names, and the text
    // files list what the journals hold.
    const OslClock c = Clock(2024, 1, 1, 0, 0, 0, 0);
    TSoe s = Soe("dev1", "sw1", 1, c);
    ASSERT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
    EXPECT_EQ(g_Save_SOE_Bin.items[k.index].addr, 0x1001);
    EXPECT_EQ(HDB_Add_LOG(&c, 9, 9, "after the load"), 1);
    EXPECT_STREQ(g_Save_LogSOE_Bin.items[k.index].text, "after the load");
    const bool wrapped = g_Save_SOE_Bin.wrapped != 0;
    const size_t soeItems = wrapped ? 1024u : k.index + 1u;
    const std::vector<std::string> soeLines = Lines(SoeText());
    ASSERT_EQ(soeLines.size(), 2u + soeItems);
    EXPECT_EQ(soeLines[2 + k.index], "0x1001,1,2024-01-01 00:00:00.000");
    const size_t logItems = g_Save_LogSOE_Bin.wrapped ? 1024u : k.index + 1u;
    const std::vector<std::string> logLines = Lines(LogText());
    ASSERT_EQ(logLines.size(), 2u + logItems);
    EXPECT_EQ(logLines[2 + k.index], "09,2024-01-01 00:00:00.000,after the load,9");
    // The image saved is the journal, and loads back unchanged.
    ASSERT_EQ(SaveSoeBinFile(), 1);
    const std::string soe = Image(g_Save_SOE_Bin);
    const std::string log = Image(g_Save_LogSOE_Bin);
    Restart();
    EXPECT_EQ(LoadSoeBinFile(), 14340);
    EXPECT_EQ(LOG_LoadSoeBinFile(), 77828);
    EXPECT_EQ(Image(g_Save_SOE_Bin), soe);
    EXPECT_EQ(Image(g_Save_LogSOE_Bin), log);
  }
  // A missing file reads nothing and leaves the journal as it is.
  fs::remove(dir / "soe.bin");
  const std::string soe = Image(g_Save_SOE_Bin);
  EXPECT_EQ(LoadSoeBinFile(), 0);
  EXPECT_EQ(Image(g_Save_SOE_Bin), soe);
}

TEST_F(Journal104, AnIndexSetOutOfRangeByHandWrapsToSlotZero) {
  const OslClock c = Clock(2024, 1, 1, 0, 0, 0, 0);
  g_Save_SOE_Bin.index = 5000;
  EXPECT_EQ(SaveSoeFile(), 0);
  EXPECT_EQ(Lines(SoeText()).size(), 2u + 1024u);
  SaveSoeItem(&c, 0x4001, 1);
  EXPECT_EQ(g_Save_SOE_Bin.index, 1);
  EXPECT_EQ(g_Save_SOE_Bin.wrapped, 1);
  EXPECT_EQ(g_Save_SOE_Bin.items[0].addr, 0x4001);
  SaveSoeItem(nullptr, 0x4002, 1);
  EXPECT_EQ(g_Save_SOE_Bin.index, 1);
  g_Save_LogSOE_Bin.index = 1024;
  EXPECT_EQ(HDB_Add_LOG(&c, 1, 1, "x"), 1);
  EXPECT_EQ(g_Save_LogSOE_Bin.index, 1);
  EXPECT_EQ(g_Save_LogSOE_Bin.wrapped, 1);
}

TEST_F(Journal104, TheRootSettingAndMissingDirectories) {
  const OslClock c = Clock(2024, 1, 1, 0, 0, 0, 0);
  TSoe s = Soe("dev1", "sw1", 1, c);
  struct Case {
    const char *what;
    std::string root;
    bool null;
  } refused[] = {{"null", "", true}, {"128 characters", "/" + std::string(127, 'r'), false}};
  for (const Case &k : refused) {
    SCOPED_TRACE(k.what);
    testing::internal::CaptureStdout();
    HDB104_SetJournalRoot(k.null ? nullptr : k.root.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("HDB104_SetJournalRoot: root ignored"), std::string::npos) << out;
    EXPECT_NE(out.find(dir.string()), std::string::npos) << out;
    fs::remove(SoeText());
    ASSERT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
    EXPECT_TRUE(fs::exists(SoeText()));
  }

  // 127 characters fit; its directories do not exist: the entry is kept
  // in memory, the files are skipped without a word.
  const std::string deep = (dir / std::string(127 - dir.string().size() - 1, 'q')).string();
  ASSERT_EQ(deep.size(), 127u);
  testing::internal::CaptureStdout();
  HDB104_SetJournalRoot(deep.c_str());
  EXPECT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
  EXPECT_EQ(HDB_Add_LOG(&c, 1, 1, "x"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(g_Save_SOE_Bin.index, 3);
  // Once the directories are there, the next entries write whole files.
  fs::create_directories(fs::path(deep) / "SOE");
  fs::create_directories(fs::path(deep) / "ULOG");
  EXPECT_EQ(HDB_Add_SOE(&db104.db, &s), 1);
  EXPECT_EQ(HDB_Add_LOG(&c, 1, 1, "x"), 1);
  EXPECT_EQ(Lines(fs::path(deep) / "SOE" / "soe.msg").size(), 2u + 4u);
  EXPECT_EQ(Lines(fs::path(deep) / "ULOG" / "ulog.msg").size(), 2u + 2u);
}

}  // namespace
