// Helpers of the local-database tests: a scratch directory for point and
// setting files, builders of those files, and a database of instances made
// from them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ttuapp/rdb.h"

namespace rdbtest {

// A directory removed with its files at the end of the test.
struct ScratchDir {
  ScratchDir() {
    std::string t = testing::TempDir() + "ttu_rdb_XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path = buf.data();
  }
  ~ScratchDir() {
    if (!path.empty()) (void)!std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string File(const std::string &name, const std::string &content) const {
    const std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string path;
};

// One point of a point file, as its members are written there.
struct Point {
  std::string userdefine;  // "kind,id,attr,dotIndex,valueType"
  std::string name;
  std::string deadzone{};  // empty: no member
  std::string isReport{};  // empty: no member
};

inline std::string Quote(const std::string &s) { return "\"" + s + "\""; }

inline std::string PointsJson(const std::vector<Point> &points) {
  std::string body;
  for (const Point &p : points) {
    if (!body.empty()) body += ",";
    body += "{\"name\":" + Quote(p.name) + ",\"type\":\"float\",\"unit\":\"V\"";
    if (!p.userdefine.empty()) body += ",\"userdefine\":" + Quote(p.userdefine);
    if (!p.deadzone.empty()) body += ",\"deadzone\":" + Quote(p.deadzone);
    if (!p.isReport.empty()) body += ",\"isReport\":" + Quote(p.isReport);
    body += "}";
  }
  return "{\"token\":\"1\",\"body\":[" + body + "]}";
}

struct Setting {
  std::string id, name, val, dataType, unit;
};

inline std::string SettingsJson(const std::vector<Setting> &settings) {
  std::string body;
  for (const Setting &s : settings) {
    if (!body.empty()) body += ",";
    body += "{\"id\":" + Quote(s.id) + ",\"name\":" + Quote(s.name) + ",\"val\":" + Quote(s.val) +
            ",\"dataType\":" + Quote(s.dataType) + ",\"unit\":" + Quote(s.unit) + "}";
  }
  return "{\"body\":[" + body + "]}";
}

// count YC points "yc<i>" with ids first..first+count-1 (format, dotIndex,
// dead zone as given), report-marked when marked.
inline std::vector<Point> YcPoints(int first, int count, int valueType = 0, int dotIndex = 0,
                                   const std::string &deadzone = "0", bool marked = true) {
  std::vector<Point> v;
  for (int i = first; i < first + count; ++i)
    v.push_back({"0," + std::to_string(i) + ",0," + std::to_string(dotIndex) + "," +
                     std::to_string(valueType),
                 "yc" + std::to_string(i), deadzone, marked ? "1" : "0"});
  return v;
}

inline std::vector<Point> YxPoints(int first, int count, bool marked = true) {
  std::vector<Point> v;
  for (int i = first; i < first + count; ++i)
    v.push_back({"1," + std::to_string(i), "yx" + std::to_string(i), "", marked ? "1" : "0"});
  return v;
}

template <class... Lists>
std::vector<Point> Join(const Lists &...lists) {
  std::vector<Point> all;
  (all.insert(all.end(), lists.begin(), lists.end()), ...);
  return all;
}

template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace rdbtest
