// Measures the event store: inserts per second through HDB_InsertEventItem
// (one connection per call, as the store works) next to raw SQLite inserts
// of the same rows on one open connection with a reused statement, with the
// same durability settings (SQLite's defaults, each row its own
// transaction), alternating in the same run; then a search by time range
// over a store of 100 000 rows, next to the same query stepped raw.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ttuapp/hdb.h"

using namespace ttubench;

namespace {

const char *const kCreate =
    "CREATE TABLE IF NOT EXISTS EVTDATA(ID       INTEGER PRIMARY KEY AUTOINCREMENT,TIME     "
    "DATETIME  NOT NULL,MS\t\t  INTEGER,CODE     INTEGER,VALUE\t  CHAR(8192) );";

OslClock ClockOf(int i) {
  OslClock c;
  OslTime t{1704153600 + i, (i % 1000) * 1000};  // from 2024-01-02 local, one row a second
  Osl_TIME2CLOCK(&c, &t);
  return c;
}

// An event like the ones definitions build: three measurements.
TEvent Event(int i) {
  TEvent e;
  memset(&e, 0, sizeof e);
  e.eventId = static_cast<uint16_t>(0x3001 + i % 4);
  e.clock = ClockOf(i);
  e.body = cJSON_CreateArray();
  const char *tags[3] = {"Ua", "Ia", "P"};
  for (int k = 0; k < 3; ++k) {
    cJSON *m = cJSON_CreateObject();
    cJSON_AddStringToObject(m, "dev", "meter_1");
    cJSON_AddStringToObject(m, "tag", tags[k]);
    cJSON_AddStringToObject(m, "val", std::to_string(230 + (i * 7 + k) % 100).c_str());
    cJSON_AddItemToArray(e.body, m);
  }
  return e;
}

std::string TimeText(const OslClock &c) {
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
           c.minute, c.second);
  return text;
}

// The raw reference: one connection, one prepared INSERT.
class RawStore {
 public:
  explicit RawStore(const std::string &path) {
    sqlite3_open(path.c_str(), &db_);
    sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO EVTDATA (TIME, MS, CODE, VALUE) VALUES (?, ?, ?, ?);", -1,
                       &insert_, nullptr);
  }
  ~RawStore() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  bool Insert(const TEvent &e) {
    char *value = cJSON_PrintUnformatted(e.body);
    const OslClock c = e.clock;
    const std::string time = TimeText(c);
    sqlite3_bind_text(insert_, 1, time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert_, 2, c.millisecond);
    sqlite3_bind_int(insert_, 3, e.eventId);
    sqlite3_bind_text(insert_, 4, value, -1, SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    cJSON_free(value);
    return ok;
  }
  sqlite3 *db() const { return db_; }

 private:
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr;
};

int CountRow(TEvent *, void *arg) {
  ++*static_cast<long *>(arg);
  return 0;
}

// The search query of the store, stepped raw with every column read.
long RawSearch(const std::string &path, const OslClock &from, const OslClock &to) {
  sqlite3 *db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT * FROM EVTDATA WHERE DATETIME(TIME) >= ? and DATETIME(TIME) <= ?", -1,
                     &st, nullptr);
  sqlite3_bind_text(st, 1, TimeText(from).c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, TimeText(to).c_str(), -1, SQLITE_TRANSIENT);
  long rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < 5; ++c) (void)sqlite3_column_text(st, c);
    ++rows;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 6;
  const int perRound = 150;
  const int searchRows = 100000;
  char tmpl[] = "/tmp/ttubench_stores.XXXXXX";
  const char *base = getenv("TTU_BENCH_DIR");
  std::string dir = base ? std::string(base) : std::string(mkdtemp(tmpl));
  std::filesystem::create_directories(dir + "/evt");
  DBC_SetHistoryDir(dir.c_str());
  const std::string rawPath = dir + "/evt/raw_reference.db";
  const std::string searchPath = dir + "/evt/evt_search.db";

  // The store prints a line per insert; keep the console for the results.
  fflush(stdout);
  const int console = dup(1);
  const int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, 1);

  int failures = 0;
  RawStore raw(rawPath);
  std::vector<double> rawRates, storeRates;
  int next = 0;
  for (int r = -1; r < rounds; ++r) {  // round -1 warms up
    std::vector<TEvent> rows;
    for (int i = 0; i < perRound; ++i) rows.push_back(Event(next++));
    auto t0 = Clock::now();
    for (const TEvent &e : rows) failures += raw.Insert(e) ? 0 : 1;
    const double rawRate = perRound / Seconds(Clock::now() - t0);
    t0 = Clock::now();
    for (const TEvent &e : rows) failures += HDB_InsertEventItem(&e, "bench") == 1 ? 0 : 1;
    const double storeRate = perRound / Seconds(Clock::now() - t0);
    for (TEvent &e : rows) cJSON_Delete(e.body);
    if (r < 0) continue;
    rawRates.push_back(rawRate);
    storeRates.push_back(storeRate);
  }

  // A store of 100 000 rows (written in one transaction: the fill is not
  // what is measured), then searches by time range.
  failures += CreateEventDBFile("search") == 1 ? 0 : 1;
  {
    RawStore fill(searchPath);
    sqlite3_exec(fill.db(), "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < searchRows; ++i) {
      TEvent e = Event(i);
      failures += fill.Insert(e) ? 0 : 1;
      cJSON_Delete(e.body);
    }
    sqlite3_exec(fill.db(), "COMMIT", nullptr, nullptr, nullptr);
  }
  struct Range {
    const char *what;
    int from, to;
  } ranges[] = {{"1 000 of 100 000 rows", 50000, 50999}, {"all 100 000 rows", 0, searchRows - 1}};
  std::vector<std::string> lines;
  for (const Range &range : ranges) {
    const OslClock from = ClockOf(range.from), to = ClockOf(range.to);
    std::vector<double> storeMs, rawMs;
    long found = 0, rawFound = 0;
    for (int k = 0; k < 5; ++k) {
      found = 0;
      auto t0 = Clock::now();
      failures += HDB_Event_Search("search", 0, &from, &to, CountRow, &found) == 1 ? 0 : 1;
      storeMs.push_back(Seconds(Clock::now() - t0) * 1e3);
      t0 = Clock::now();
      rawFound = RawSearch(searchPath, from, to);
      rawMs.push_back(Seconds(Clock::now() - t0) * 1e3);
    }
    if (found != range.to - range.from + 1 || rawFound != found) ++failures;
    char line[160];
    snprintf(line, sizeof line, "search %-22s %8.1f ms (%ld rows; raw query %6.1f ms, ratio %.2f)",
             range.what, Percentile(storeMs, 0.5), found, Percentile(rawMs, 0.5),
             Percentile(storeMs, 0.5) / Percentile(rawMs, 0.5));
    lines.push_back(line);
  }

  fflush(stdout);
  dup2(console, 1);
  const double rawRate = Percentile(rawRates, 0.5), storeRate = Percentile(storeRates, 0.5);
  printf("Event store benchmark, %d rounds of %d inserts, files in %s\n", rounds, perRound,
         dir.c_str());
  printf("%-44s %8.0f /s  (%7.1f us each)\n", "raw SQLite insert (open connection)", rawRate,
         1e6 / rawRate);
  printf("%-44s %8.0f /s  (%7.1f us each)\n", "HDB_InsertEventItem", storeRate, 1e6 / storeRate);
  const double ratio = storeRate / rawRate;
  printf("ratio store/raw = %.2f (target >= 0.50: %s)\n", ratio, ratio >= 0.5 ? "met" : "missed");
  for (const std::string &l : lines) printf("%s\n", l.c_str());
  printf("failures: %d\n", failures);
  if (!base) std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
