// The root of the local database and the two tables the database Parts
// share: data-type names with their local and 104 type codes, and the
// decimal multipliers of the scaled integer formats.
#include <cstring>

#include "ttuapp/rdb.h"

extern "C" {

TTU_API TLocalDB g_localDB = {0, nullptr};

// Rows in this order: lookups take the first match, so type 0 names "Tiny"
// and type104 4 names "String".
const TDataTypeDef g_DataTypeArray[RDB_DATA_TYPE_COUNT] = {
    {"Tiny", "int8", 0, 43},        {"Short", "int16", 1, 33},   {"Int", "int32", 2, 2},
    {"Long", "int64", 3, 36},       {"UTiny", "uint8", 4, 32},   {"UShort", "uint16", 5, 45},
    {"Uint", "uint32", 6, 35},      {"Ulong", "uint64", 7, 37},  {"Float", "float", 8, 38},
    {"Double", "double", 9, 39},    {"String", "string", 10, 4}, {"OcterString", "hex", 11, 4},
    {"Boolean", "bool", 0, 1},
};

const int32_t g_nDataTypeArrayCount = RDB_DATA_TYPE_COUNT;

const float g_fDotMultArray[RDB_DOT_INDEX_MAX + 1] = {
    1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f,
    0.1f, 0.01f, 0.001f, 0.0001f, 0.00001f, 0.000001f,
};

TTU_API uint8_t GetDataTypeFromString(const char *text) {
  constexpr uint8_t kString = 10;
  if (!text) return kString;
  for (const TDataTypeDef &row : g_DataTypeArray)
    if (std::strcmp(row.alias, text) == 0 || std::strcmp(row.name, text) == 0) return row.type;
  return kString;
}

TTU_API const char *GetDataType104String(int32_t type) {
  const uint8_t low = static_cast<uint8_t>(type & 0xFF);
  for (const TDataTypeDef &row : g_DataTypeArray)
    if (row.type == low) return row.name;
  return "";
}

TTU_API const char *Get104DataTypeString(int32_t type104) {
  const uint8_t low = static_cast<uint8_t>(type104 & 0xFF);
  for (const TDataTypeDef &row : g_DataTypeArray)
    if (row.type104 == low) return row.name;
  return "";
}

}  // extern "C"
