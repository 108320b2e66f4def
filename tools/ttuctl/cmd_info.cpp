// info, stats and files: the data center's summary, its interface
// statistics and the listing of a directory on its storage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <ttuapp/dbc.h>

#include "session.h"

namespace ttuctl {

namespace {

// A number the answer carries as text goes into JSON as a number when it is
// one, else as the text.
cJSON *NumberOrText(const std::string &text) {
  char *end = nullptr;
  const double v = strtod(text.c_str(), &end);
  if (!text.empty() && end && *end == '\0') return cJSON_CreateNumber(v);
  return cJSON_CreateString(text.c_str());
}

std::string Decimal(double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

void RunInfo(Session &s, Args &a) {
  a.done();
  s.dataCenter();
  auto info = std::make_unique<TDbcDbInfo>();
  s.check(DBC_get_DBinfo(info.get(), s.timeout()), "info");
  const int n = Clamp(info->nCount, DBC_DBINFO_APPS_MAX);
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    cJSON_AddItemToObject(doc.get(), "runtime", NumberOrText(Field(info->szRuntime)));
    cJSON_AddItemToObject(doc.get(), "memory", NumberOrText(Field(info->szMemory)));
    cJSON_AddItemToObject(doc.get(), "flash", NumberOrText(Field(info->szFlash)));
    cJSON_AddItemToObject(doc.get(), "loadSize", NumberOrText(Field(info->szLoadSize)));
    cJSON *apps = cJSON_AddArrayToObject(doc.get(), "apps");
    for (int i = 0; i < n; ++i) {
      cJSON *o = cJSON_CreateObject();
      AddText(o, "app", Field(info->apps[i].szAppName));
      cJSON_AddItemToObject(o, "writeFlashSize", NumberOrText(Field(info->apps[i].szWriteFlashSize)));
      cJSON_AddItemToArray(apps, o);
    }
    s.out().document(doc.get());
    return;
  }
  s.out().pairs({{"runtime", Field(info->szRuntime)},
                 {"memory", Field(info->szMemory)},
                 {"flash", Field(info->szFlash)},
                 {"loadsize", Field(info->szLoadSize)}});
  if (n == 0) return;
  s.out().text("");
  Table t{{"app", "writeflashsize"}, {}};
  for (int i = 0; i < n; ++i)
    t.add({Field(info->apps[i].szAppName), Field(info->apps[i].szWriteFlashSize)});
  s.out().table(t);
}

void RunStats(Session &s, Args &a) {
  a.done();
  s.dataCenter();
  TDbcStatistics st;
  memset(&st, 0, sizeof st);
  s.check(DBC_GetStatistics(&st, s.timeout()), "stats");
  const double freq = static_cast<double>(st.fApiCallFreq);
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "powerOnTime", Field(st.szPowerOnTime));
    cJSON_AddNumberToObject(doc.get(), "apiCallCount", st.nApiCallCount);
    cJSON_AddNumberToObject(doc.get(), "totalTxBytes", st.nTotalTxBytes);
    cJSON_AddNumberToObject(doc.get(), "totalRxBytes", st.nTotalRxBytes);
    cJSON_AddNumberToObject(doc.get(), "apiCallFreq", strtod(Decimal(freq).c_str(), nullptr));
    s.out().document(doc.get());
    return;
  }
  s.out().pairs({{"powerontime", Field(st.szPowerOnTime)},
                 {"apicalls", std::to_string(st.nApiCallCount)},
                 {"txbytes", std::to_string(st.nTotalTxBytes)},
                 {"rxbytes", std::to_string(st.nTotalRxBytes)},
                 {"callspersecond", Decimal(freq)}});
}

void RunFiles(Session &s, Args &a) {
  const std::string dir = a.take("DIR");
  a.done();
  TDbcFileList list;
  memset(&list, 0, sizeof list);
  Put(list.szName, dir, "DIR");
  s.dataCenter();
  const int rc = DBC_GetFileList(&list, s.timeout());
  // The entries are the caller's whenever the pointer is set, refused or not.
  std::unique_ptr<TDbcFileEntry, void (*)(void *)> entries(list.pEntries, free);
  s.check(rc, "files " + dir);
  const int n = entries ? list.nCount : 0;
  if (s.out().json()) {
    Json doc(cJSON_CreateArray());
    for (int i = 0; i < n; ++i) {
      const TDbcFileEntry &e = entries.get()[i];
      cJSON *o = cJSON_CreateObject();
      AddText(o, "name", Field(e.szName));
      cJSON_AddBoolToObject(o, "dir", e.bIsDir != 0);
      cJSON_AddNumberToObject(o, "size", e.nSize);
      AddText(o, "time", Field(e.szTime));
      cJSON_AddItemToArray(doc.get(), o);
    }
    s.out().document(doc.get());
    return;
  }
  Table t{{"type", "size", "time", "name"}, {}};
  for (int i = 0; i < n; ++i) {
    const TDbcFileEntry &e = entries.get()[i];
    t.add({e.bIsDir ? "dir" : "file", std::to_string(e.nSize), Field(e.szTime), Field(e.szName)});
  }
  s.out().table(t);
}

}  // namespace ttuctl
