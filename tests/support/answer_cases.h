// Hostile answers for the table tests of answer handlers and fillers: one
// table of cases (wrong member types, arrays over every capacity, missing,
// foreign and duplicate tokens, bodies that are neither object nor array,
// duplicate members, roots that are not objects), each saying what a
// handler should make of it, and records between guard bytes. The data
// center's rows (tests/dbc) and the framework's fillers (TakeAnswer, tests
// /mqtt) read the same table; the status is written in the rule the peer
// uses.
#pragma once

#include <cjson/cJSON.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "wire/json.h"

namespace ttutest {

// How the peer says success.
enum class StatusStyle {
  Text,     // "status": "OK" (any letter case) or "FAIL"
  Code0,    // "statusCode": 0 or 1
  Code200,  // "statusCode": 200 or 500
};

// What a case holds, as far as the handlers look.
struct AnswerShape {
  bool ours;        // carries the waiting caller's token (first "token" member, a text)
  bool statusOk;    // the first status member says success in the peer's rule
  bool bodyArray;   // the first "body" is an array
  bool bodyObject;  // the first "body" is an object ...
  bool innerArray;  // ... whose "body" is an array
  bool appsArray;   // "appstatus" is an array
};

struct AnswerCase {
  const char *name;
  AnswerShape shape;
  // The answer for the caller's token, in the peer's status rule.
  std::function<ttu::wire::Json(const std::string &token, StatusStyle style)> make;
};

namespace answers {

// Over every capacity of the answer records: 512 is the largest (model
// items, 104 acknowledgements, real-time points), 96 the largest other one.
constexpr int kWide = 520;
constexpr int kDeep = 100;

// A text longer than every field it may land in (64 is the widest).
inline const std::string &Long() {
  static const std::string text(80, 'L');
  return text;
}

// Every text member the data center's answers carry somewhere.
inline const std::vector<const char *> &TextNames() {
  static const std::vector<const char *> names = {"name",
                                                  "val",
                                                  "quality",
                                                  "timestamp",
                                                  "dev",
                                                  "guid",
                                                  "addr",
                                                  "appname",
                                                  "desc",
                                                  "manuID",
                                                  "isreport",
                                                  "model",
                                                  "port",
                                                  "devList",
                                                  "devNo",
                                                  "type",
                                                  "unit",
                                                  "deadzone",
                                                  "ratio",
                                                  "isReport",
                                                  "userdefine",
                                                  "version",
                                                  "Compatible",
                                                  "SourType",
                                                  "ParaType",
                                                  "SrcAddr",
                                                  "TransData",
                                                  "CfgSN",
                                                  "AcqAddr",
                                                  "CommBaud",
                                                  "CommPSW",
                                                  "ProType",
                                                  "WireType",
                                                  "RatedVolt",
                                                  "RatedCurr",
                                                  "CollectorAddr",
                                                  "AssetNum",
                                                  "RateCnt",
                                                  "PT",
                                                  "CT",
                                                  "AnnexInfo",
                                                  "TaskID",
                                                  "InvUnit",
                                                  "InvValue",
                                                  "DelayUnit",
                                                  "DelayValue",
                                                  "Prio",
                                                  "AcqSchType",
                                                  "AcqSchNo",
                                                  "StartTime",
                                                  "EnableEndTime",
                                                  "SchNo",
                                                  "StoreDepth",
                                                  "AcqMode",
                                                  "AcqIDType",
                                                  "StoreTimeFlag",
                                                  "IsNeedRpt",
                                                  "SN",
                                                  "ComAddr",
                                                  "PacketSN",
                                                  "Content",
                                                  "mailAddr",
                                                  "taskId",
                                                  "orderNo",
                                                  "runtime",
                                                  "memory",
                                                  "flash",
                                                  "loadsize",
                                                  "writeflashsize",
                                                  "PowerOnTime",
                                                  "endtimestamp",
                                                  "occurnum",
                                                  "occursource",
                                                  "event",
                                                  "timestartgather",
                                                  "timeendgather",
                                                  "additionalcheck",
                                                  "dataType",
                                                  "datatype",
                                                  "frozentype",
                                                  "statusDesc",
                                                  "appName"};
  return names;
}

// Every array member they carry somewhere (besides "body").
inline const std::vector<const char *> &ArrayNames() {
  static const std::vector<const char *> names = {"data", "EnableRun", "AcqContent", "PacketData",
                                                  "extdata"};
  return names;
}

// An object with every text member, too long for its field.
inline cJSON *Leaf() {
  cJSON *o = cJSON_CreateObject();
  for (const char *n : TextNames()) cJSON_AddStringToObject(o, n, Long().c_str());
  return o;
}

// n elements: first, then leaves.
inline cJSON *ArrayOf(int n, cJSON *first) {
  cJSON *a = cJSON_CreateArray();
  if (first) cJSON_AddItemToArray(a, first);
  for (int i = first ? 1 : 0; i < n; ++i) cJSON_AddItemToArray(a, Leaf());
  return a;
}

inline cJSON *Texts(int n) {
  cJSON *a = cJSON_CreateArray();
  for (int i = 0; i < n; ++i) cJSON_AddItemToArray(a, cJSON_CreateString(Long().c_str()));
  return a;
}

// A leaf with arrays of kDeep leaves (the third level of nesting).
inline cJSON *Middle() {
  cJSON *o = Leaf();
  cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, nullptr));
  cJSON_AddItemToObject(o, "data", ArrayOf(kDeep, nullptr));
  cJSON_AddItemToObject(o, "PacketData", ArrayOf(kDeep, nullptr));
  return o;
}

// A leaf whose arrays are all over capacity, the first element of each
// nested once more; the string arrays hold long texts.
inline cJSON *Deep() {
  cJSON *o = Leaf();
  cJSON_AddItemToObject(o, "body", ArrayOf(kWide, Middle()));
  for (const char *n : ArrayNames()) cJSON_AddItemToObject(o, n, ArrayOf(kDeep, Middle()));
  cJSON_AddItemToObject(o, "DevType", Texts(kDeep));
  cJSON_AddItemToObject(o, "AcqID", Texts(kDeep));
  return o;
}

// The status member in the peer's rule: success, refusal, or a wrong type.
enum class Say { Ok, No, WrongType };
inline void AddStatus(cJSON *o, StatusStyle style, Say say) {
  switch (style) {
    case StatusStyle::Text:
      if (say == Say::WrongType)
        cJSON_AddNumberToObject(o, "status", 0);
      else
        cJSON_AddStringToObject(o, "status", say == Say::Ok ? "ok" : "FAIL");
      break;
    case StatusStyle::Code0:
    case StatusStyle::Code200: {
      const int ok = style == StatusStyle::Code0 ? 0 : 200;
      if (say == Say::WrongType)
        cJSON_AddStringToObject(o, "statusCode", std::to_string(ok).c_str());
      else
        cJSON_AddNumberToObject(o, "statusCode", say == Say::Ok ? ok : ok + 1);
      break;
    }
  }
}

// Root texts and numbers every handler may read from the top level.
inline void AddRootMembers(cJSON *o) {
  for (const char *n : TextNames())
    if (!cJSON_GetObjectItemCaseSensitive(o, n)) cJSON_AddStringToObject(o, n, Long().c_str());
  cJSON_AddNumberToObject(o, "APICallCount", 1e300);
  cJSON_AddNumberToObject(o, "TotalTxBytes", -5);
  cJSON_AddNumberToObject(o, "TotalRxBytes", 4294967296.0);
  cJSON_AddNumberToObject(o, "APICallFreq", -1e300);
}

inline cJSON *WithToken(const std::string &token) {
  cJSON *o = cJSON_CreateObject();
  cJSON_AddStringToObject(o, "token", token.c_str());
  return o;
}

// An object body with arrays over capacity (the history answer's shape)
// and the statistics' numbers out of every range.
inline cJSON *ObjectBody() {
  cJSON *b = Deep();
  cJSON_AddNumberToObject(b, "APICallCount", 1e300);
  cJSON_AddNumberToObject(b, "TotalTxBytes", -5);
  cJSON_AddStringToObject(b, "TotalRxBytes", "12");
  cJSON_AddNumberToObject(b, "APICallFreq", 1e300);
  return b;
}

// An answer with every member of a wrong type.
inline cJSON *WrongTypes(const std::string &token, StatusStyle style) {
  cJSON *o = WithToken(token);
  AddStatus(o, style, Say::WrongType);
  cJSON_AddNumberToObject(o, "body", 5);
  cJSON_AddStringToObject(o, "appstatus", "none");
  for (const char *n : TextNames()) cJSON_AddNumberToObject(o, n, 7);
  for (const char *n : ArrayNames()) cJSON_AddStringToObject(o, n, "x");
  return o;
}

// Array elements of every kind but the one expected, and an object whose
// members are all of wrong types.
inline cJSON *WrongElements() {
  cJSON *a = cJSON_CreateArray();
  cJSON_AddItemToArray(a, cJSON_CreateNumber(1));
  cJSON_AddItemToArray(a, cJSON_CreateString("s"));
  cJSON_AddItemToArray(a, cJSON_CreateNull());
  cJSON_AddItemToArray(a, cJSON_CreateTrue());
  cJSON_AddItemToArray(a, cJSON_CreateArray());
  cJSON *o = cJSON_CreateObject();
  for (const char *n : TextNames()) cJSON_AddItemToObject(o, n, cJSON_CreateObject());
  cJSON_AddNumberToObject(o, "body", 3);
  for (const char *n : ArrayNames()) cJSON_AddNumberToObject(o, n, 3);
  cJSON_AddNumberToObject(o, "DevType", 3);
  cJSON_AddItemToArray(a, o);
  return a;
}

// The tree as it arrives when each "@NUL@" in its texts was sent as
// "\u0000": printed, marked, and parsed as every arrival is.
inline ttu::wire::Json WithNuls(cJSON *o) {
  ttu::wire::Json owned(o);
  ttu::wire::JsonText printed = ttu::wire::PrintCompact(o);
  std::string text = printed ? printed.get() : "";
  for (size_t at; (at = text.find("@NUL@")) != std::string::npos;) text.replace(at, 5, "\\u0000");
  return ttu::wire::Parse(text);
}

}  // namespace answers

// The table. Each case builds a fresh tree.
inline const std::vector<AnswerCase> &AnswerCases() {
  using namespace answers;
  using ttu::wire::Json;
  static const std::vector<AnswerCase> cases = {
      {"wide arrays of objects",
       {true, true, true, false, false, true},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ArrayOf(kWide, Deep()));
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         AddRootMembers(o);
         return Json(o);
       }},
      {"wide arrays of texts",
       {true, true, true, false, false, true},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", Texts(kWide));
         cJSON_AddItemToObject(o, "appstatus", Texts(kDeep));
         return Json(o);
       }},
      {"object body with wide arrays",
       {true, true, false, true, true, false},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ObjectBody());
         return Json(o);
       }},
      {"empty object body, refused",
       {true, false, false, true, false, false},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         AddStatus(o, s, Say::No);
         cJSON_AddItemToObject(o, "body", cJSON_CreateObject());
         return Json(o);
       }},
      {"every member of a wrong type",
       {true, false, false, false, false, false},
       [](const std::string &t, StatusStyle s) { return Json(WrongTypes(t, s)); }},
      {"elements of wrong types",
       {true, true, true, false, false, true},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", WrongElements());
         cJSON_AddItemToObject(o, "appstatus", WrongElements());
         return Json(o);
       }},
      {"body a text, no status",
       {true, false, false, false, false, false},
       [](const std::string &t, StatusStyle) {
         cJSON *o = WithToken(t);
         cJSON_AddStringToObject(o, "body", "text");
         return Json(o);
       }},
      {"body a number",
       {true, true, false, false, false, false},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         AddStatus(o, s, Say::Ok);
         cJSON_AddNumberToObject(o, "body", 12);
         return Json(o);
       }},
      {"no token",
       {false, true, true, false, false, true},
       [](const std::string &, StatusStyle s) {
         cJSON *o = cJSON_CreateObject();
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, Deep()));
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         return Json(o);
       }},
      {"a foreign token",
       {false, true, true, false, false, true},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t + "-not");
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, Deep()));
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         return Json(o);
       }},
      {"the token as a number",
       {false, true, true, false, false, true},
       [](const std::string &, StatusStyle s) {
         cJSON *o = cJSON_CreateObject();
         cJSON_AddNumberToObject(o, "token", 42);
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, Deep()));
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         return Json(o);
       }},
      {"two tokens, a foreign one first",
       {false, true, true, false, false, true},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken("someone-else");
         cJSON_AddStringToObject(o, "token", t.c_str());
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, Deep()));
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         return Json(o);
       }},
      {"duplicate members, the refusing ones first",
       {true, false, false, false, false, false},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         cJSON_AddStringToObject(o, "token", "someone-else");
         AddStatus(o, s, Say::No);
         AddStatus(o, s, Say::Ok);
         cJSON_AddNumberToObject(o, "body", 7);
         cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, Deep()));
         cJSON_AddStringToObject(o, "appstatus", "none");
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         return Json(o);
       }},
      {"a status holding a NUL after its success",
       {true, false, false, true, true, false},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t);
         if (s == StatusStyle::Text)
           cJSON_AddStringToObject(o, "status", "OK@NUL@FAIL");
         else
           cJSON_AddStringToObject(o, "statusCode",
                                   s == StatusStyle::Code0 ? "0@NUL@" : "200@NUL@");
         cJSON_AddItemToObject(o, "body", ObjectBody());
         return WithNuls(o);
       }},
      {"the token followed by a NUL and more",
       {false, true, true, false, false, true},
       [](const std::string &t, StatusStyle s) {
         cJSON *o = WithToken(t + "@NUL@junk");
         AddStatus(o, s, Say::Ok);
         cJSON_AddItemToObject(o, "body", ArrayOf(kDeep, Deep()));
         cJSON_AddItemToObject(o, "appstatus", ArrayOf(kDeep, nullptr));
         return WithNuls(o);
       }},
      {"the root an array",
       {false, false, false, false, false, false},
       [](const std::string &t, StatusStyle) {
         cJSON *a = cJSON_CreateArray();
         cJSON_AddItemToArray(a, WithToken(t));
         cJSON_AddItemToArray(a, cJSON_CreateString(t.c_str()));
         return Json(a);
       }},
      {"the root a text",
       {false, false, false, false, false, false},
       [](const std::string &t, StatusStyle) { return Json(cJSON_CreateString(t.c_str())); }},
  };
  return cases;
}

// Bytes of a record between guard bytes, so a write before or past it shows.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t size) : size_(size), bytes_(size + 2 * kGuard, kFill) {
    memset(record(), 0, size_);
  }
  void *record() { return bytes_.data() + kGuard; }
  template <class T>
  T *as() {
    return static_cast<T *>(record());
  }
  bool intact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kFill || bytes_[kGuard + size_ + i] != kFill) return false;
    return true;
  }

 private:
  static constexpr size_t kGuard = 256;
  static constexpr unsigned char kFill = 0xA5;
  size_t size_;
  std::vector<unsigned char> bytes_;
};

}  // namespace ttutest
