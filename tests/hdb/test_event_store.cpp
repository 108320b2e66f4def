// The event store on its own (values from test hooks, no data center): the
// table's schema and rows, the search by time range and code, stores never
// written or left without their table, names that would leave the history
// directory, the busy time-out, and the table of event definitions.
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/hdb/store_helpers.h"

namespace {

using namespace storetest;

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, and a test compares it
// character for character, so the tabs and runs of spaces matter.
const char *const kEventCreate =
    "CREATE TABLE EVTDATA(ID       INTEGER PRIMARY KEY AUTOINCREMENT,TIME     DATETIME  NOT "
    "NULL,MS\t\t  INTEGER,CODE     INTEGER,VALUE\t  CHAR(8192) )";

// Values the test hook answers, by "dev/tag".
std::map<std::string, std::string> &Values() {
  // Built on first use and shared by all tests in the process; a test that needs values assigns
  // the whole map.
  static std::map<std::string, std::string> v;
  return v;
}

// The device handle is taken as a C string, so this hook works only with definitions whose devInst
// points to text. A null device or an unknown pair returns 0 and leaves value untouched. The
// caller's buffer must hold 256 bytes.
int TestValue(THdbDevInst dev, const char *tag, char *value) {
  if (!dev) return 0;
  auto it = Values().find(std::string(static_cast<const char *>(dev)) + "/" + tag);
  if (it == Values().end()) return 0;
  snprintf(value, 256, "%s", it->second.c_str());
  return 1;
}

// Each test gets a new dir_, which is made current before SetUp runs. The hook is a global, so
// TearDown puts the default back for later tests in the process.
class EventStore : public ::testing::Test {
 protected:
  void SetUp() override { g_OperateFunc.getMeasItemValue = TestValue; }
  void TearDown() override { g_OperateFunc.getMeasItemValue = HDB_GetMeasItemValue; }

  // The caller owns the body and must delete it; a null json gives an event without a body.
  static TEvent Event(uint16_t code, const OslClock &at, const char *json) {
    TEvent e;
    memset(&e, 0, sizeof e);
    e.eventId = code;
    e.clock = at;
    e.body = json ? cJSON_Parse(json) : nullptr;
    return e;
  }
  // Inserting does not take the body over, so it is deleted here whatever the result. The default
  // store "s1" is the file evt/evt_s1.db.
  static int Insert(uint16_t code, const OslClock &at, const char *json, const char *store = "s1") {
    TEvent e = Event(code, at, json);
    const int rc = HDB_InsertEventItem(&e, store);
    cJSON_Delete(e.body);
    return rc;
  }

  HistoryDir dir_;
};

// Rows as "CODE@hh:mm:ss.mmm body" in the order the callback saw them.
struct Seen {
  std::vector<std::string> rows;
  int stopAfter = 0;  // 0: never stop
};

// A nonzero return ends the search: with stopAfter 1 the first row already returns 1, with 0 the
// search runs to the end. The event is kept as text, so nothing in Seen depends on e after the
// call.
int Collect(TEvent *e, void *arg) {
  auto *seen = static_cast<Seen *>(arg);
  char text[64];
  const OslClock c = e->clock;
  snprintf(text, sizeof text, "%04X@%02d:%02d:%02d.%03d ", e->eventId, c.hour, c.minute, c.second,
           c.millisecond);
  seen->rows.push_back(text + Compact(e->body));
  return seen->stopAfter != 0 && static_cast<int>(seen->rows.size()) >= seen->stopAfter;
}

TEST_F(EventStore, FirstInsertCreatesTheTableAndRowsHoldTheValues) {
  const std::string first = Stdout([] {
    // The apostrophe and the escaped double quotes would break or change the value if it were not
    // quoted properly on its way into SQL.
    EXPECT_EQ(Insert(0x3001, At(12, 0, 3, 250), R"([{"dev":"A","tag":"Ua","val":"it's \"231.5\""}])"), 1);
  });
  const std::string path = dir_.evt("s1");
  EXPECT_TRUE(Contains(first, path + " EVTDATA Table  not exist. creating a new table...\n")) << first;
  EXPECT_TRUE(Contains(first, path + " EVTDATA created successfully\n")) << first;
  EXPECT_TRUE(Contains(first, path + " EVTDATA insert evt data ok.\n")) << first;
  // The table exists now, so only the insert line is printed. An event without a body is stored as
  // SQL NULL, not as the text of a JSON null.
  const std::string second = Stdout([] { EXPECT_EQ(Insert(0x0008, At(23, 59, 59, 999), nullptr), 1); });
  EXPECT_EQ(second, path + " EVTDATA insert evt data ok.\n");

  EXPECT_EQ(Query(path, "SELECT sql FROM sqlite_master WHERE name = 'EVTDATA'"),
            (std::vector<std::vector<std::string>>{{kEventCreate}}));
  // CODE is stored as a number, so 0x3001 reads back as 12289. The typeof columns show that MS and
  // CODE are held as integers, which the text from Query alone would not tell.
  EXPECT_EQ(Query(path, "SELECT ID, TIME, MS, CODE, VALUE, typeof(MS), typeof(CODE) FROM EVTDATA"),
            (std::vector<std::vector<std::string>>{
                {"1", "2024-01-02 12:00:03", "250", "12289",
                 R"([{"dev":"A","tag":"Ua","val":"it's \"231.5\""}])", "integer", "integer"},
                {"2", "2024-01-02 23:59:59", "999", "8", "NULL", "integer", "integer"}}));
}

TEST_F(EventStore, SearchByTimeRangeAndCode) {
  ASSERT_EQ(Insert(0x3001, At(12, 0, 0, 100), "[1]"), 1);
  ASSERT_EQ(Insert(0x3002, At(12, 0, 1, 0), "[2]"), 1);
  ASSERT_EQ(Insert(0x3001, At(12, 0, 2, 500), "[3]"), 1);
  ASSERT_EQ(Insert(0x3009, At(12, 0, 3, 0), "[4]"), 1);
  const std::string r1 = "3001@12:00:00.100 [1]", r2 = "3002@12:00:01.000 [2]",
                    r3 = "3001@12:00:02.500 [3]", r4 = "3009@12:00:03.000 [4]";
  const OslClock nineHundred = At(12, 0, 0, 900), one = At(12, 0, 1), two = At(12, 0, 2),
                 before = At(11, 59, 59);
  // A null bound is open and code 0 matches every code. Milliseconds do not take part: a lower
  // bound of 12:00:00.900 still finds the row at 12:00:00.100, and an upper bound of 12:00:02
  // includes 12:00:02.500. Code 0x3009 is 0x3001 with bit 0x0008 set, and a search for 0x3001 does
  // not return it. A range without rows is still a success.
  struct Case {
    const char *what;
    const OslClock *from, *to;
    uint16_t code;
    std::vector<std::string> rows;
  } cases[] = {
      {"everything, insertion order", nullptr, nullptr, 0, {r1, r2, r3, r4}},
      {"one code", nullptr, nullptr, 0x3001, {r1, r3}},
      {"the flagged code only under itself", nullptr, nullptr, 0x3009, {r4}},
      {"bounds compare whole seconds", &nineHundred, nullptr, 0, {r1, r2, r3, r4}},
      {"both bounds inclusive", &one, &two, 0, {r2, r3}},
      {"upper bound only", nullptr, &one, 0, {r1, r2}},
      {"bound and code", &two, nullptr, 0x3001, {r3}},
      {"nothing before", nullptr, &before, 0, {}},
  };
  for (const Case &c : cases) {
    Seen seen;
    EXPECT_EQ(HDB_Event_Search("s1", c.code, c.from, c.to, Collect, &seen), 1) << c.what;
    EXPECT_EQ(seen.rows, c.rows) << c.what;
  }
  // Stopping early is not an error: the result stays 1, with just the first row seen. A search
  // without a callback is accepted too.
  Seen first;
  first.stopAfter = 1;
  EXPECT_EQ(HDB_Event_Search("s1", 0, nullptr, nullptr, Collect, &first), 1);
  EXPECT_EQ(first.rows, std::vector<std::string>{r1});
  EXPECT_EQ(HDB_Event_Search("s1", 0, nullptr, nullptr, nullptr, nullptr), 1);
}

// The search must fail without leaving an empty database file behind, as opening a missing SQLite
// file for writing could. The failed search adds nothing to seen, so the one row at the end comes
// from the second search.
TEST_F(EventStore, StoreNeverWrittenIsNotCreatedBySearch) {
  Seen seen;
  std::string err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(HDB_Event_Search("fresh", 0, nullptr, nullptr, Collect, &seen), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(err, "Can't open database: ")) << err;
  EXPECT_TRUE(dir_.files().empty());
  EXPECT_EQ(Insert(0x1234, At(1, 2, 3), "[]", "fresh"), 1);
  EXPECT_EQ(HDB_Event_Search("fresh", 0, nullptr, nullptr, Collect, &seen), 1);
  EXPECT_EQ(seen.rows, std::vector<std::string>{"1234@01:02:03.000 []"});
}

TEST_F(EventStore, FileWithoutTableIsMendedByTheNextInsert) {
  // Makes a valid database that lacks EVTDATA. The search reports 0 and does not mend it; the
  // insert creates the table and then stores its row.
  ASSERT_TRUE(Exec(dir_.evt("bare"), "CREATE TABLE other(x);"));
  Seen seen;
  EXPECT_EQ(HDB_Event_Search("bare", 0, nullptr, nullptr, Collect, &seen), 0);
  const std::string out = Stdout([] { EXPECT_EQ(Insert(0x1, At(0, 0, 1), "[0]", "bare"), 1); });
  EXPECT_TRUE(Contains(out, "EVTDATA Table  not exist. creating a new table...\n")) << out;
  EXPECT_EQ(HDB_Event_Search("bare", 0, nullptr, nullptr, Collect, &seen), 1);
  EXPECT_EQ(seen.rows.size(), 1u);
}

TEST_F(EventStore, ValuesThatAreNotJsonReachTheCallbackAsNullBody) {
  ASSERT_EQ(Insert(0x1, At(0, 0, 1), "[0]"), 1);
  // These rows are written with raw SQL because an insert through the store prints its value from
  // a cJSON tree and could not produce broken text. Such a row is not skipped: the callback still
  // gets its code and clock, with 7 in MS shown as .007.
  ASSERT_TRUE(Exec(dir_.evt("s1"),
                   "INSERT INTO EVTDATA (TIME, MS, CODE, VALUE) VALUES ('2024-01-02 00:00:02', 7, "
                   "2, '{not json'), ('2024-01-02 00:00:03', 0, 3, NULL);"));
  Seen seen;
  EXPECT_EQ(HDB_Event_Search("s1", 0, nullptr, nullptr, Collect, &seen), 1);
  EXPECT_EQ(seen.rows, (std::vector<std::string>{"0001@00:00:01.000 [0]", "0002@00:00:02.007 null",
                                                 "0003@00:00:03.000 null"}));
}

TEST_F(EventStore, CreateAndDeleteReportWhatTheyFound) {
  // The result is 1 for a table newly made, 0 for one already there and -1 when the file can't be
  // used.
  EXPECT_EQ(CreateEventDBFile("c"), 1);
  EXPECT_EQ(CreateEventDBFile("c"), 0);
  ASSERT_EQ(Insert(0x1, At(0, 0, 1), "[0]", "c"), 1);
  std::string out = Stdout([] { EXPECT_EQ(DeleteEventDBData("c"), 0); });
  EXPECT_EQ(out, dir_.evt("c") + " EVTDATA Table is exist. delete all item ok.\n");
  EXPECT_TRUE(Query(dir_.evt("c"), "SELECT * FROM EVTDATA").empty());

  // Deleting from a file without the table also gives 0, so only the printed text tells this case
  // from a store that was emptied.
  ASSERT_TRUE(Exec(dir_.evt("none"), "CREATE TABLE other(x);"));
  out = Stdout([] { EXPECT_EQ(DeleteEventDBData("none"), 0); });
  EXPECT_TRUE(Contains(out, "SQL error: ")) << out;
  EXPECT_TRUE(Contains(out, dir_.evt("none") + " EVTDATA Table  not exist.no item need to delete\n"));

  // Without the "evt" directory nothing can be opened.
  HistoryDir bare(false);
  // The constructor of bare made its directory current, so these calls act there and no longer in
  // dir_. Its destructor does not switch back, so further checks on dir_ would have to set the
  // directory again.
  out = Stdout([] { EXPECT_EQ(Insert(0x1, At(0, 0, 1), "[0]", "c"), 0); });
  EXPECT_TRUE(Contains(out, "CreateEventDBFile c fail!!! \n")) << out;
  EXPECT_EQ(DeleteEventDBData("c"), -1);
}

TEST_F(EventStore, NamesLeavingTheHistoryDirectoryAreRefused) {
  // With a directory evt/evt_x present, "x/../../escape" would name
  // <history>/escape.db and "x/y" a file in evt/evt_x.
  fs::create_directory(dir_.root() / "evt" / "evt_x");
  // The system resolves "evt_x/.." only if evt_x exists. Without these two directories the calls
  // would fail by themselves and the check of the name would go untested.
  fs::create_directory(dir_.root() / "frz" / "frz_x");
  const std::string base = dir_.root().filename().string();
  const fs::path outside = dir_.root().parent_path() / (base + "_out.db");
  // From evt/evt_x, three steps up lead to the parent of the history directory, so this name would
  // create exactly the file in outside. The random directory name in it avoids a clash with other
  // runs.
  const std::string escapeOut = "x/../../../" + base + "_out";  // evt/evt_x/../../.. is outside
  // Any ".." is refused, even in "a..b", whose file evt_a..b.db would have stayed inside the
  // directory.
  const char *names[] = {"x/../../escape", "x/y", "/tmp/abs", "..", "a..b", escapeOut.c_str()};
  for (const char *name : names) {
    TEvent e = Event(0x1, At(0, 0, 1), "[]");
    // The same refusal is 0 from HDB_InsertEventItem, as for its other failures, but -1 from
    // InsertEventItem. The freeze store functions below follow the same rule for names.
    EXPECT_EQ(HDB_InsertEventItem(&e, name), 0) << name;
    EXPECT_EQ(InsertEventItem(&e, name), -1) << name;
    cJSON_Delete(e.body);
    EXPECT_EQ(CreateEventDBFile(name), -1) << name;
    EXPECT_EQ(DeleteEventDBData(name), -1) << name;
    EXPECT_EQ(HDB_Event_Search(name, 0, nullptr, nullptr, Collect, nullptr), 0) << name;
    EXPECT_EQ(createTaskFrzDbFile(name), -1) << name;
    TFrzData d;
    memset(&d, 0, sizeof d);
    EXPECT_EQ(insertDataItemIntoTaskFrzDbFile(name, &d), -1) << name;
    EXPECT_EQ(deleteAllDataItemOfTaskFrzDbFile(name), -1) << name;
  }
  // Only regular files are listed, so the two evt_x and frz_x directories do not count.
  EXPECT_TRUE(dir_.files().empty());
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists("/tmp/abs.db"));
}

TEST_F(EventStore, PathsMustFitAndSoMustTheDirectory) {
  const std::string before = DBC_GetHistoryDir();
  // A directory of 128 characters or a null pointer is ignored, and the current one stays in
  // force.
  DBC_SetHistoryDir(std::string(128, 'd').c_str());
  EXPECT_EQ(std::string(DBC_GetHistoryDir()), before);
  DBC_SetHistoryDir(nullptr);
  EXPECT_EQ(std::string(DBC_GetHistoryDir()), before);

  // "<dir>/evt/evt_" + name + ".db" of exactly 127 characters fits, 128 not.
  const size_t fixed = before.size() + strlen("/evt/evt_") + strlen(".db");
  // With a directory like /tmp/ttuhist.AbC123, 19 characters, fixed is 19 + 9 + 3 = 31. The name
  // that fits then has 96 characters, and 97 is one too many.
  const std::string fits(127 - fixed, 'n'), tooLong(128 - fixed, 'n');
  // The long name goes first, so the empty listing shows that it was refused and not cut to a
  // shorter file name.
  EXPECT_EQ(CreateEventDBFile(tooLong.c_str()), -1);
  EXPECT_TRUE(dir_.files().empty());
  EXPECT_EQ(CreateEventDBFile(fits.c_str()), 1);
  EXPECT_EQ(dir_.files().size(), 1u);
}

TEST_F(EventStore, InsertWaitsForAConcurrentReader) {
  ASSERT_EQ(Insert(0x1, At(0, 0, 1), "[0]"), 1);
  sqlite3 *reader = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.evt("s1").c_str(), &reader), SQLITE_OK);
  sqlite3_stmt *st = nullptr;
  // The explicit transaction keeps the shared lock until COMMIT, so the thread below has to
  // finalize the statement and also commit before a writer can go on.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM EVTDATA", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);  // holds the shared lock
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_finalize(st);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  });
  // Starts while the reader still holds its lock, so it succeeds only by waiting about 300 ms.
  // This must not be an ASSERT: returning before the join would destroy a running thread and end
  // the whole process.
  EXPECT_EQ(Insert(0x2, At(0, 0, 2), "[1]"), 1);
  // The thread uses reader and st by reference, so it must finish before the connection is closed.
  release.join();
  sqlite3_close(reader);
  EXPECT_EQ(Query(dir_.evt("s1"), "SELECT COUNT(*) FROM EVTDATA")[0][0], "2");
}

TEST_F(EventStore, EventsAreBuiltFromTheirDefinitions) {
  const std::string longName(80, 'L');
  Values() = {{"devA/Ua", "231.5"}, {"devDefault/Ia", "12.04"}};
  // The three definitions cover a device of their own, none, which falls back to the default
  // passed in, and a name too long for its field. Meas stores only the pointer, so longName must
  // outlive the array.
  TMeasDef meas[3] = {Meas("devA", "Ua"), Meas(nullptr, "Ia"), Meas(longName.c_str(), "P")};
  TEventDef def;
  memset(&def, 0, sizeof def);
  def.eventId = 0x3001;
  def.measDefs = meas;
  def.MeasCount = 3;
  TEvent e;
  memset(&e, 0, sizeof e);
  // The last argument sets bit 0x0008 in the code: 0x3001 becomes 0x3009. With 0, as in the second
  // call, the code stays as defined.
  EXPECT_EQ(HDB_CreateEventItem(&e, &def, const_cast<char *>("devDefault"), At(12, 0, 3, 45), 1), 1);
  EXPECT_EQ(Val(e.eventId), 0x3009);
  const OslClock c = e.clock;
  EXPECT_EQ(Val(c.second), 3);
  EXPECT_EQ(Val(c.millisecond), 45);
  // Items keep the order of the definitions. The 80-character name is cut to 63, and an item the
  // hook has no value for is kept with an empty "val".
  EXPECT_EQ(Compact(e.body), R"([{"dev":"devA","tag":"Ua","val":"231.5"},)"
                             R"({"dev":"devDefault","tag":"Ia","val":"12.04"},)"
                             R"({"dev":")" + longName.substr(0, 63) + R"(","tag":"P","val":""}])");
  cJSON_Delete(e.body);
  memset(&e, 0, sizeof e);
  EXPECT_EQ(HDB_CreateEventItem(&e, &def, nullptr, At(0, 0, 0), 0), 1);
  EXPECT_EQ(Val(e.eventId), 0x3001);
  cJSON_Delete(e.body);
}

TEST(EventDefinitions, TableLookupAndLimit) {
  // The table is global and must be empty at this point: the slot numbers and the count checked
  // below depend on it.
  EXPECT_EQ(HDB_EVT_GetEventItemDesc(0x3001), nullptr);
  TMeasDef meas[1] = {Meas("devA", "Ua")};
  static TEventDef defs[HDB_EVENT_ITEMS_MAX + 1];
  // Fills one definition more than the table can take; the extra one is for the refused add at the
  // end.
  for (int i = 0; i <= HDB_EVENT_ITEMS_MAX; ++i) {
    defs[i].eventId = static_cast<uint16_t>(0x3001 + i);
    defs[i].measDefs = meas;
    defs[i].MeasCount = 1;
  }
  TEventItemDesc a = {"voltage loss", &defs[0]}, b = {"current loss", &defs[1]};
  EXPECT_EQ(HDB_EVT_AddEventItemDesc(&a), 1);
  EXPECT_EQ(HDB_EVT_AddEventItemDesc(&b), 1);
  // The lookup returns the table's own slot, not the address of b that was passed in.
  EXPECT_EQ(HDB_EVT_GetEventItemDesc(0x3002), &g_EventItemList[1]);
  EXPECT_EQ(HDB_EVT_GetEventItemDesc(0x13002), &g_EventItemList[1]);  // 16 bits compared
  EXPECT_EQ(HDB_EVT_GetEventItemDesc(0x4000), nullptr);
  const std::string list = Stdout([] { HDB_EVT_PrintList(0); });
  EXPECT_TRUE(Contains(list, "eventId = 3001 (voltage loss), MeasCount=1: \n")) << list;
  EXPECT_TRUE(Contains(list, "strTag=Ua \n\neventId = 3002 (current loss)")) << list;
  // Two slots are already taken, so starting at 2 fills the table exactly to its limit. The next
  // add returns 0, leaves the count alone, and its code can't be found.
  for (int i = 2; i < HDB_EVENT_ITEMS_MAX; ++i) {
    TEventItemDesc d = {"", &defs[i]};
    ASSERT_EQ(HDB_EVT_AddEventItemDesc(&d), 1) << i;
  }
  TEventItemDesc last = {"", &defs[HDB_EVENT_ITEMS_MAX]};
  EXPECT_EQ(HDB_EVT_AddEventItemDesc(&last), 0);
  EXPECT_EQ(Val(g_EventListDef.count), HDB_EVENT_ITEMS_MAX);
  EXPECT_EQ(HDB_EVT_GetEventItemDesc(0x3001 + HDB_EVENT_ITEMS_MAX), nullptr);
}

TEST(EventText, StringToFdtReadsSixFieldsAndLeavesTheMillisecond) {
  // The 321 is set beforehand because the text carries no milliseconds; it must survive the call.
  OslClock c = At(0, 0, 0, 321);
  EXPECT_EQ(StringToFdt("2023-12-31 23:58:07", &c), 6);
  EXPECT_EQ(Val(c.year), 2023);
  EXPECT_EQ(Val(c.month), 12);
  EXPECT_EQ(Val(c.day), 31);
  EXPECT_EQ(Val(c.hour), 23);
  EXPECT_EQ(Val(c.minute), 58);
  EXPECT_EQ(Val(c.second), 7);
  EXPECT_EQ(Val(c.millisecond), 321);
  // The result is the number of fields read. Fields the text does not reach keep their values, so
  // the day is still 31 from the call before.
  EXPECT_EQ(StringToFdt("2023-11", &c), 2);
  EXPECT_EQ(Val(c.month), 11);
  EXPECT_EQ(Val(c.day), 31);
  EXPECT_EQ(StringToFdt("", &c), 0);
}

}  // namespace
