// The SOE journal: records come back byte for byte and in order after a
// reopen, answered records are gone, the file stays bounded and compact,
// broken or foreign files are moved aside, a file in use is left alone; in
// the SOE database it is bounded like the queues. Against ttusim over a real
// broker: records raised while the broker is away survive the app being
// killed and reach the data center once each, in order, after a restart.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hdb/soe_journal.h"
#include "hdb/soe_queue.h"
#include "tests/dbc/dbc_fixture.h"
#include "tests/hdb/soe_helpers.h"

namespace {

using namespace soetest;
using ttu::hdb::Journal;
using ttu::hdb::SoeJournal;
using std::chrono::milliseconds;
using std::chrono::seconds;
namespace fs = std::filesystem;

// A scratch directory removed with the test.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "soejournal.XXXXXX").string();
    path_ = mkdtemp(t.data()) ? t : "";
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

off_t FileSize(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Runs SQL on a file with a connection of its own.
void Sql(const std::string &path, const std::string &sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char *err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

struct Restored {
  std::vector<TSoe> records;
  std::vector<int64_t> ids;
  SoeJournal::Restore Collect() {
    return [this](const TSoe &soe, int64_t id) {
      records.push_back(soe);
      ids.push_back(id);
      return int64_t{0};
    };
  }
};

// Adds soe as the queue would take it; returns the id it was written under.
int64_t Add(SoeJournal &j, const TSoe &soe, int64_t drop = 0) {
  int64_t id = -1;
  j.Add(soe, [&](int64_t given) {
    id = given;
    return drop;
  });
  return id;
}

std::string Captured(const std::function<void()> &fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

bool Has(const std::string &out, const std::string &text) {
  return out.find(text) != std::string::npos;
}

// ---- The journal file on its own ----

TEST(SoeJournalFile, UnsentRecordsComeBackInOrderByteForByte) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  TSoe di0 = Di("dev_a", "yx0", 1, 1);
  TSoe act = Action("dev_b", "op", 0, 3);
  memset(act.ext[10].val, 'z', sizeof act.ext[10].val);  // an unused entry travels too
  TSoe di1 = Di("dev_a", "yx1", 0, 2);
  TSoe uni = Union(7);
  {
    SoeJournal j;
    Restored none;
    ASSERT_TRUE(j.Open(path, none.Collect()));
    EXPECT_TRUE(none.records.empty());
    const int64_t id0 = Add(j, di0);
    EXPECT_GT(Add(j, act), id0);
    const int64_t id1 = Add(j, di1);
    EXPECT_EQ(Add(j, uni), 0);  // not journalled, still handed to the queue
    EXPECT_EQ(j.Pending(), 3);
    j.Sent([&] { return id1; });
    j.Sent([] { return int64_t{0}; });
    EXPECT_EQ(j.Pending(), 2);
  }
  free(TSoe_GetEvent(&uni));
  SoeJournal j;
  Restored back;
  const std::string out = Captured([&] { ASSERT_TRUE(j.Open(path, back.Collect())); });
  EXPECT_TRUE(Has(out, "SOE journal " + path + " opened: 2 unsent records restored\n")) << out;
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(memcmp(&back.records[0], &di0, SOE_DI_EVT_SIZE), 0);
  EXPECT_EQ(memcmp(&back.records[1], &act, SOE_ACTION_SIZE), 0);
  EXPECT_LT(back.ids[0], back.ids[1]);
  // Ids keep growing after a reopen, so the order holds for new rows too.
  EXPECT_GT(Add(j, di1), back.ids[1]);
}

TEST(SoeJournalFile, RefusedAndDroppedRecordsLeaveTheFile) {
  TempDir dir;
  SoeJournal j;
  Restored none;
  ASSERT_TRUE(j.Open(dir / "soe.db", none.Collect()));
  const int64_t first = Add(j, Di("d", "old", 1));
  Add(j, Di("d", "refused", 1), -1);  // the queue did not take it
  EXPECT_EQ(j.Pending(), 1);
  const std::string out = Captured([&] { Add(j, Action("d", "new", 1, 0), first); });
  EXPECT_EQ(out, "SOE journal full: oldest unsent DI_EVT record dropped (dev=d name=old)\n");
  EXPECT_EQ(j.Pending(), 1);
  j.Close();
  Restored back;
  ASSERT_TRUE(j.Open(dir / "soe.db", back.Collect()));
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(Name(back.records[0]), "new");
}

// The file is a ring as large as the queues: a long outage drops the
// oldest unsent records (one line each) and the file stops growing.
TEST(SoeJournalFile, TheFileHoldsNoMoreThanTheQueues) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  SoeJournal j;
  Restored none;
  ASSERT_TRUE(j.Open(path, none.Collect()));
  std::string out = Captured([&] {
    for (int i = 0; i < 300; ++i) Add(j, Action("d", "a" + std::to_string(i), 1, 16));
  });
  EXPECT_EQ(j.Pending(), SOE_ACTION_SLOTS - 1);
  EXPECT_TRUE(Has(out, "SOE journal full: oldest unsent ACTION record dropped (dev=d name=a0)\n"));
  EXPECT_TRUE(Has(out, "(dev=d name=a44)\n"));
  EXPECT_FALSE(Has(out, "(dev=d name=a45)\n"));
  out = Captured([&] {
    for (int i = 0; i < 1000; ++i) Add(j, Action("d", "b" + std::to_string(i), 1, 16));
  });
  j.Close();
  // 255 ACTION slots (every slot of both kinds in use take about 620 KB).
  EXPECT_LT(FileSize(path), 700 * 1024);
  Restored back;
  ASSERT_TRUE(j.Open(path, back.Collect()));
  ASSERT_EQ(back.records.size(), static_cast<size_t>(SOE_ACTION_SLOTS - 1));
  EXPECT_EQ(Name(back.records.front()), "b745");
  EXPECT_EQ(Name(back.records.back()), "b999");
  // Sent records free their slots for the next ones.
  for (int64_t id : back.ids) j.Sent([id] { return id; });
  EXPECT_EQ(j.Pending(), 0);
  out = Captured([&] { Add(j, Di("d", "next", 1)); });
  EXPECT_EQ(out, "");
}

// Files that are not a sound journal: each is moved aside whole and a new
// journal takes its place.
TEST(SoeJournalFile, BrokenOrForeignFilesAreMovedAside) {
  struct Case {
    const char *name;
    std::function<void(const std::string &path)> make;
    const char *why;
  };
  auto journalWith = [](const std::string &path, int records) {
    SoeJournal j;
    Restored none;
    ASSERT_TRUE(j.Open(path, none.Collect()));
    for (int i = 0; i < records; ++i) Add(j, Action("d", "a" + std::to_string(i), 1, 4));
  };
  const Case cases[] = {
      {"garbage", [](const std::string &p) { WriteFile(p, std::string(5000, '\x5a')); },
       "file is not a database"},
      {"text", [](const std::string &p) { WriteFile(p, "dev,name,value\nsw1,yx1,1\n"); },
       "file is not a database"},
      {"truncated to half",
       [&](const std::string &p) {
         journalWith(p, 60);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       "database disk image is malformed"},
      {"truncated in the header",
       [&](const std::string &p) {
         journalWith(p, 5);
         fs::resize_file(p, 60);
       },
       "database disk image is malformed"},
      {"another app's database",
       [](const std::string &p) { Sql(p, "CREATE TABLE soe(a, b); INSERT INTO soe VALUES(1, 2)"); },
       "not an SOE journal"},
      {"a journal with an extra trigger",
       [&](const std::string &p) {
         journalWith(p, 1);
         Sql(p, "CREATE TRIGGER t AFTER DELETE ON soe BEGIN SELECT 1; END");
       },
       "not an SOE journal"},
      {"a record of the wrong size",
       [&](const std::string &p) {
         journalWith(p, 1);
         Sql(p, "INSERT INTO soe(slot, seq, pending, record) VALUES(1, 2, 1, x'00ff')");
       },
       "malformed record in slot 1"},
      {"a UNION record",
       [&](const std::string &p) {
         journalWith(p, 1);
         Sql(p, "INSERT INTO soe(slot, seq, pending, record) VALUES(512, 2, 1, x'020000000000')");
       },
       "malformed record in slot 512"},
      {"a slot past the ring",
       [&](const std::string &p) {
         journalWith(p, 1);
         Sql(p, "UPDATE soe SET slot = 256 + 255");
       },
       "malformed record in slot 511"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "soe.db";
    c.make(path);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string before = ReadFile(path);
    SoeJournal j;
    Restored back;
    bool opened = false;
    const std::string out = Captured([&] { opened = j.Open(path, back.Collect()); });
    ASSERT_TRUE(opened) << out;
    EXPECT_TRUE(Has(out, "SOE journal " + path + " is unreadable (" + c.why)) << out;
    EXPECT_TRUE(Has(out, "): moved to " + path + ".broken.1, a new journal is started\n")) << out;
    EXPECT_TRUE(back.records.empty());
    EXPECT_TRUE(ReadFile(path + ".broken.1") == before) << "the file moved aside was changed";
    // The new journal keeps records.
    Add(j, Di("d", "after", 1));
    j.Close();
    Restored again;
    ASSERT_TRUE(j.Open(path, again.Collect()));
    ASSERT_EQ(again.records.size(), 1u);
    EXPECT_EQ(Name(again.records[0]), "after");
  }
}

TEST(SoeJournalFile, ASecondBrokenFileGetsTheNextName) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  WriteFile(path + ".broken.1", "kept");
  WriteFile(path, "garbage, long enough to be read as a database header......................"
                  "..........................................................................");
  SoeJournal j;
  Restored none;
  const std::string out = Captured([&] { EXPECT_TRUE(j.Open(path, none.Collect())); });
  EXPECT_TRUE(Has(out, "moved to " + path + ".broken.2,")) << out;
  EXPECT_EQ(ReadFile(path + ".broken.1"), "kept");
}

// Failures that are not the file's fault: nothing is renamed, the records
// live in memory only and are still handed to the queue.
TEST(SoeJournalFile, AFileThatCannotBeOpenedIsLeftAlone) {
  TempDir dir;
  {
    SoeJournal j;
    Restored none;
    const std::string missing = dir / "no/such/dir/soe.db";
    const std::string out = Captured([&] { EXPECT_FALSE(j.Open(missing, none.Collect())); });
    EXPECT_TRUE(Has(out, "SOE journal " + missing + " cannot be used (")) << out;
    EXPECT_TRUE(Has(out, "): SOE records are kept in memory only\n")) << out;
    EXPECT_FALSE(j.IsOpen());
    EXPECT_EQ(Add(j, Di("d", "n", 1)), 0);
  }
  // A journal held by another connection (another app) stays whole.
  const std::string path = dir / "soe.db";
  SoeJournal owner;
  Restored none;
  ASSERT_TRUE(owner.Open(path, none.Collect()));
  Add(owner, Di("d", "mine", 1));
  SoeJournal second;
  const std::string out = Captured([&] { EXPECT_FALSE(second.Open(path, none.Collect())); });
  EXPECT_TRUE(Has(out, "cannot be used (database is locked)")) << out;
  EXPECT_FALSE(fs::exists(path + ".broken.1"));
  EXPECT_EQ(owner.Pending(), 1);
  Add(owner, Di("d", "still mine", 1));
  EXPECT_EQ(owner.Pending(), 2);
}

// ---- The journal of the SOE database (no data center: nothing is sent) ----

TEST(SoeJournalQueues, SetJournalIsTakenOnlyBeforeInitialisation) {
  TempDir dir;
  EXPECT_EQ(RDB_SOE_SetJournal(""), 0);
  EXPECT_EQ(RDB_SOE_SetJournal(std::string(SOE_JOURNAL_PATH_MAX, 'a').c_str()), 0);
  EXPECT_EQ(RDB_SOE_SetJournal((dir / "first.db").c_str()), 1);
  EXPECT_EQ(RDB_SOE_SetJournal(nullptr), 1);  // back to none
  const std::string path = dir / "soe.db";
  EXPECT_EQ(RDB_SOE_SetJournal(path.c_str()), 1);
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  EXPECT_EQ(RDB_SOE_SetJournal(nullptr), 0);
  EXPECT_TRUE(Journal().IsOpen());
  EXPECT_FALSE(fs::exists(dir / "first.db"));
}

TEST(SoeJournalQueues, TheJournalHoldsNoMoreThanTheQueues) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  ASSERT_EQ(RDB_SOE_SetJournal(path.c_str()), 1);
  ASSERT_EQ(RDB_SOE_Init(0), 1);
  const std::string out = Captured([] {
    for (int i = 0; i < 130; ++i) {
      TSoe s = Di("d", "yx" + std::to_string(i), 1);
      ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
    }
  });
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Has(out, "SOE journal full: oldest unsent DI_EVT record dropped (dev=d name=yx" +
                             std::to_string(i) + ")\n"))
        << out;
  EXPECT_FALSE(Has(out, "name=yx3)"));
  EXPECT_EQ(Journal().Pending(), SOE_DI_EVT_SLOTS - 1);
  EXPECT_EQ(RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT), SOE_DI_EVT_SLOTS - 1);
  TSoe a = Action("d", "op", 1, 2);
  TSoe u = Union(3);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&a), 1);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&u), 1);
  EXPECT_EQ(Journal().Pending(), SOE_DI_EVT_SLOTS);  // the ACTION record, not the UNION one

  // What is on disk is what the queues hold: yx3..yx129, then op.
  Journal().Close();
  SoeJournal j;
  Restored back;
  ASSERT_TRUE(j.Open(path, back.Collect()));
  ASSERT_EQ(back.records.size(), static_cast<size_t>(SOE_DI_EVT_SLOTS));
  EXPECT_EQ(Name(back.records.front()), "yx3");
  EXPECT_EQ(Name(back.records[SOE_DI_EVT_SLOTS - 2]), "yx129");
  EXPECT_EQ(Name(back.records.back()), "op");
}

TEST(SoeJournalQueues, RestoredRecordsComeFirstAndOverflowIsDropped) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  {
    SoeJournal j;
    Restored none;
    ASSERT_TRUE(j.Open(path, none.Collect()));
    for (int i = 0; i < 130; ++i) Add(j, Di("d", "old" + std::to_string(i), 1));
    Add(j, Action("d", "act", 1, 1));
  }
  ASSERT_EQ(RDB_SOE_SetJournal(path.c_str()), 1);
  std::string out = Captured([] { ASSERT_EQ(RDB_SOE_Init(0), 1); });
  EXPECT_TRUE(Has(out, "SOE journal " + path + " opened: 128 unsent records restored\n")) << out;
  EXPECT_EQ(Journal().Pending(), SOE_DI_EVT_SLOTS);
  const uint16_t reader = g_SOE_DB.zxdbHandle;
  TSoe n = Di("d", "new", 1);
  out = Captured([&] { ASSERT_EQ(RTDB_SOE_AddSoeItem(&n), 1); });
  EXPECT_EQ(out, "SOE journal full: oldest unsent DI_EVT record dropped (dev=d name=old3)\n");
  EXPECT_EQ(Journal().Pending(), SOE_DI_EVT_SLOTS);
  // The forwarding reader meets the restored records first, then the new one;
  // the all-events queue keeps their order across kinds.
  TSoe got;
  ASSERT_EQ(RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_DI_EVT, &got), 1);
  EXPECT_EQ(Name(got), "old4");  // 127 kept: old3 went to make room for new
  TSoe last;
  while (RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_DI_EVT, &got)) last = got;
  EXPECT_EQ(Name(last), "new");
  ASSERT_EQ(RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_ACTION, &got), 1);
  EXPECT_EQ(Name(got), "act");
}

TEST(SoeJournalQueues, ABrokenJournalDoesNotStopTheApp) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  WriteFile(path, std::string(3000, '\x01'));
  ASSERT_EQ(RDB_SOE_SetJournal(path.c_str()), 1);
  const std::string out = Captured([] { ASSERT_EQ(RDB_SOE_Init(0), 1); });
  EXPECT_TRUE(Has(out, "moved to " + path + ".broken.1, a new journal is started\n")) << out;
  TSoe s = Di("d", "kept", 1);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
  EXPECT_EQ(Journal().Pending(), 1);
  Journal().Close();
  SoeJournal j;
  Restored back;
  ASSERT_TRUE(j.Open(path, back.Collect()));
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(Name(back.records[0]), "kept");
}

TEST(SoeJournalQueues, ReceivingModeKeepsNoJournal) {
  TempDir dir;
  const std::string path = dir / "soe.db";
  ASSERT_EQ(RDB_SOE_SetJournal(path.c_str()), 1);
  const std::string out = Captured([] { ASSERT_EQ(RDB_SOE_Init(1), 1); });
  EXPECT_TRUE(Has(out, "SOE journal " + path + ": not used in receiving mode\n")) << out;
  TSoe s = Di("d", "n", 1);
  ASSERT_EQ(RTDB_SOE_AddSoeItem(&s), 1);
  EXPECT_FALSE(Journal().IsOpen());
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
