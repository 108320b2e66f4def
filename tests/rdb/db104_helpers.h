// Helpers of the 104 and reference database tests: builders of 104
// parameter files (station, devices, points by kind), and a database loaded
// from one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "rdb_helpers.h"
#include "ttuapp/rdb.h"
#include "wire/text.h"

namespace rdbtest {

using ttu::CopyTerminated;

inline std::string Hex(int addr) {
  char t[8];
  snprintf(t, sizeof t, "%04X", addr & 0xFFFF);
  return t;
}

// A device object of a 104 parameter file; addr defaults to 12 digits of no.
inline std::string Dev(int no, const std::string &model = "meter", const std::string &port = "P1",
                       std::string addr = "") {
  if (addr.empty()) {
    char t[16];
    snprintf(t, sizeof t, "%012d", no);
    addr = t;
  }
  return "{\"devNo\":\"" + std::to_string(no) + "\",\"port\":" + Quote(port) +
         ",\"addr\":" + Quote(addr) + ",\"model\":" + Quote(model) + ",\"desc\":\"dev " +
         std::to_string(no) + "\",\"protocol\":\"104\",\"userdefine\":\"\"}";
}

inline std::string PointJson(int addr, int devNo, const std::string &name, const std::string &more = "") {
  return "{\"addr\":\"" + Hex(addr) + "\",\"devNo\":\"" + std::to_string(devNo) +
         "\",\"name\":" + Quote(name) + more + "}";
}

inline std::string Yc(int addr, int devNo, const std::string &name, const std::string &ratio = "",
                      const std::string &threshold = "") {
  std::string more;
  if (!ratio.empty()) more += ",\"ratio\":" + Quote(ratio);
  if (!threshold.empty()) more += ",\"threshold\":" + Quote(threshold);
  return PointJson(addr, devNo, name, more);
}
inline std::string Yx(int addr, int devNo, const std::string &name) { return PointJson(addr, devNo, name); }
inline std::string Ym(int addr, int devNo, const std::string &name, const std::string &ratio = "") {
  return PointJson(addr, devNo, name, ratio.empty() ? "" : ",\"ratio\":" + Quote(ratio));
}
inline std::string Param(int addr, int devNo, const std::string &name, const std::string &val,
                         const std::string &pType = "38") {
  return PointJson(addr, devNo, name, ",\"PType\":" + Quote(pType) + ",\"val\":" + Quote(val));
}

inline std::string JoinJson(const std::vector<std::string> &items) {
  std::string s;
  for (const std::string &i : items) s += (s.empty() ? "" : ",") + i;
  return s;
}

// A 104 parameter file.
struct Station {
  std::string devList = "L104";
  std::vector<std::string> devices, yc, yx, ym, yk, params;

  std::string Json() const {
    auto set = [](const char *kind, const std::vector<std::string> &data) {
      return std::string("{\"datatype\":\"") + kind + "\",\"data\":[" + JoinJson(data) + "]}";
    };
    return "{\"104cfg\":{\"csuAddr\":\"1\",\"dataset\":[" + set("YC", yc) + "," + set("YX", yx) +
           "," + set("DD", ym) + "," + set("YK", yk) + "," + set("PARAM", params) +
           "]},\"devlist\":{\"devList\":" + Quote(devList) + ",\"body\":[" + JoinJson(devices) +
           "]}}";
  }
};

// Loads the text as a 104 parameter file into a zeroed db.
inline bool LoadText(const std::string &text, T104Db &db) {
  memset(&db, 0, sizeof db);
  ScratchDir dir;
  return RDB104_CreateDBFromFile(&db, dir.File("station.json", text).c_str()) == 1;
}
inline bool Load(const Station &s, T104Db &db) { return LoadText(s.Json(), db); }

}  // namespace rdbtest
