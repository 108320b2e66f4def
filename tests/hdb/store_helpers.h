// Helpers of the event and freeze store tests: a temporary history
// directory, raw SQLite reads of a store file, console capture and small
// record builders.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ttuapp/hdb.h"

namespace storetest {

namespace fs = std::filesystem;

// A fresh history directory with "evt" and "frz", made current; removed
// (with everything in it) at the end.
class HistoryDir {
 public:
  explicit HistoryDir(bool subdirs = true) {
    char tmpl[] = "/tmp/ttuhist.XXXXXX";
    const char *made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    root_ = made ? made : "/tmp";
    if (subdirs) {
      fs::create_directory(root_ / "evt");
      fs::create_directory(root_ / "frz");
    }
    DBC_SetHistoryDir(root_.c_str());
  }
  ~HistoryDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  HistoryDir(const HistoryDir &) = delete;
  HistoryDir &operator=(const HistoryDir &) = delete;

  const fs::path &root() const { return root_; }
  std::string evt(const std::string &name) const { return (root_ / "evt" / ("evt_" + name + ".db")).string(); }
  std::string frz(const std::string &name) const { return (root_ / "frz" / ("frz_" + name + ".db")).string(); }
  // Every file below the directory, relative to it.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root_))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root_).string());
    return out;
  }

 private:
  fs::path root_;
};

// Rows of a query on a store file, each column as text ("NULL" for NULL).
inline std::vector<std::vector<std::string>> Query(const std::string &path, const std::string &sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char *t = sqlite3_column_text(st, i);
        row.push_back(t ? reinterpret_cast<const char *>(t) : "NULL");
      }
      rows.push_back(row);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db) << " for " << sql;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Runs statements on a store file with a raw connection.
inline bool Exec(const std::string &path, const std::string &sql) {
  sqlite3 *db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A copy of a packed record's field, so that test macros, which bind
// references, never bind one to an unaligned field.
template <class T>
T Val(T field) {
  return field;
}

inline OslClock At(int hour, int minute, int second, int ms = 0, int day = 2) {
  OslClock c;
  memset(&c, 0, sizeof c);
  c.year = 2024;
  c.month = 1;
  c.day = static_cast<uint8_t>(day);
  c.hour = static_cast<uint8_t>(hour);
  c.minute = static_cast<uint8_t>(minute);
  c.second = static_cast<uint8_t>(second);
  c.millisecond = static_cast<uint16_t>(ms);
  return c;
}

inline std::string Compact(const cJSON *j) {
  char *t = j ? cJSON_PrintUnformatted(j) : nullptr;
  std::string s = t ? t : "null";
  cJSON_free(t);
  return s;
}

inline TMeasDef Meas(const char *dev, const char *tag) {
  TMeasDef m;
  memset(&m, 0, sizeof m);
  m.devInst = const_cast<char *>(dev);
  snprintf(m.strTag, sizeof m.strTag, "%s", tag);
  return m;
}

// Console output of fn (standard output).
template <class Fn>
std::string Stdout(Fn fn) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

inline bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

}  // namespace storetest
