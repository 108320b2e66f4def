// The rows of the data-center client's handler table as the table tests
// and the arrivals fuzz target attach callers to them: each row with the
// record its call fills (the allocated forms and the file command's three
// parameters once more), how the row decides, and how an allocated record
// is released.
#pragma once

#include <cstdlib>
#include <vector>

#include "ttuapp/dbc.h"

namespace ttutest {

// How a row decides.
enum class Rule {
  Status,        // "status" OK (any letter case); nothing is written
  StatusRecord,  // the same, and the record is filled either way
  Array,         // "body" must be an array
  Record,        // any answer fills the record and is accepted
  Info,          // "appstatus" must be an array
  History,       // "body" must be an object holding a "body" array
  Silent,        // never accepted
};

struct Row {
  int row;
  int param;
  size_t size;  // the output record; 0: the call gives none (a small one is given anyway)
  Rule rule;
  void (*release)(void *out) = nullptr;  // frees what an allocated form holds
};

inline void FreeModel(void *p) { DBC_free_model_v2(static_cast<TDbcModelV2 *>(p)); }
inline void FreeRegister(void *p) { DBC_free_register_v2(static_cast<TDbcRegisterV2 *>(p)); }
inline void FreeRealtime(void *p) { DBC_free_realtimedata_v2(static_cast<TDbcRtDataV2 *>(p)); }
inline void FreeAttach(void *p) { DBC_free_attachdevice_v2(static_cast<TDbcAttachV2 *>(p)); }
inline void FreeFiles(void *p) {
  auto *list = static_cast<TDbcFileList *>(p);
  free(list->pEntries);
  list->pEntries = nullptr;
}

// Every row in table order; the allocated (v2) forms and the file command's
// three parameters each once more.
inline const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {0, 0, sizeof(TDbcVersion), Rule::Record},
      {1, 0, sizeof(TDbcModelSchema), Rule::Array},
      {2, 0, 0, Rule::Status},
      {3, 0, sizeof(TDbcModel), Rule::Array},
      {3, 1, sizeof(TDbcModelV2), Rule::Array, FreeModel},
      {4, 0, 0, Rule::Status},
      {5, 0, sizeof(TDbcGuid), Rule::Array},
      {6, 0, sizeof(TDbcRegister), Rule::Array},
      {6, 1, sizeof(TDbcRegisterV2), Rule::Array, FreeRegister},
      {7, 0, 0, Rule::Status},
      {8, 0, 0, Rule::Status},
      {9, 0, sizeof(TDbcParam), Rule::Array},
      {10, 0, 0, Rule::Status},
      {11, 0, 0, Rule::Status},
      {12, 0, 0, Rule::Status},
      {13, 0, sizeof(TDbcRtData), Rule::Array},
      {13, 1, sizeof(TDbcRtDataV2), Rule::Array, FreeRealtime},
      {14, 0, sizeof(TDbcHistory), Rule::History},
      {15, 0, 0, Rule::Status},
      {16, 0, sizeof(TDbcSoeList), Rule::Array},
      {17, 0, sizeof(TDbcAttach), Rule::Array},
      {17, 1, sizeof(TDbcAttachV2), Rule::Array, FreeAttach},
      {18, 0, sizeof(TDbcDbInfo), Rule::Info},
      {19, 0, 0, Rule::Status},
      {20, 0, 0, Rule::Silent},
      {21, 0, 0, Rule::Status},
      {22, 0, sizeof(TDbcDevList104Result), Rule::Array},
      {23, 0, 0, Rule::Status},
      {24, 0, sizeof(TDbc698Value), Rule::Record},
      {25, 0, 0, Rule::Status},
      {26, 0, 0, Rule::Silent},
      {27, 0, sizeof(TDbcTransRx), Rule::Array},
      {28, 0, 0, Rule::Status},
      {29, 0, sizeof(TDbcAcqFileList), Rule::Array},
      {30, 0, 0, Rule::Status},
      {31, 0, 0, Rule::Status},
      {32, 0, sizeof(TDbcAcqTaskList), Rule::Array},
      {33, 0, 0, Rule::Status},
      {34, 0, 0, Rule::Status},
      {35, 0, sizeof(TDbcComAcqSchList), Rule::Array},
      {36, 0, 0, Rule::Status},
      {37, 0, 0, Rule::Status},
      {38, 0, sizeof(TDbcEvtAcqSchList), Rule::Array},
      {39, 0, 0, Rule::Status},
      {40, 0, 0, Rule::Status},
      {41, 0, sizeof(TDbcTransAcqSchList), Rule::Array},
      {42, 0, 0, Rule::Status},
      {43, 0, 0, Rule::Status},
      {44, 0, sizeof(TDbcStatusResult), Rule::Array},
      {45, 0, 0, Rule::Status},
      {46, 0, 0, Rule::Silent},
      {47, 0, 0, Rule::Status},
      {48, 0, sizeof(TDbcStatistics), Rule::StatusRecord},
      {49, 0, sizeof(TDbcFileList), Rule::StatusRecord, FreeFiles},
      {49, 1, 0, Rule::Status},
      {49, 2, 0, Rule::Status},
  };
  return rows;
}

}  // namespace ttutest
