// Composite-signal configuration files: the input is the text of a file,
// read by EXP_Init through the bracketed reader into signals that are then
// evaluated against a small local database (device 1, instance 1: address
// 257, telemetry and telesignal ids 1 to 8) and a reference database
// (addresses 1 to 3 of each kind).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ttuapp/rdb.h"

namespace {

std::string g_dir;
TRefDb g_ref;

constexpr char kRefJson[] = R"({"cfg": {"dataset": [
  {"datatype": "YC", "data": [{"addr": "1", "name": "a", "val": "1.5"},
                              {"addr": "2", "name": "b", "val": "-2"},
                              {"addr": "3", "name": "c", "val": "1e30"}]},
  {"datatype": "YX", "data": [{"addr": "1", "name": "d", "val": "1"},
                              {"addr": "2", "name": "e", "val": "0"},
                              {"addr": "3", "name": "f", "val": "256"}]},
  {"datatype": "DD", "data": [{"addr": "1", "name": "g", "val": "100"},
                              {"addr": "2", "name": "h", "val": "0"},
                              {"addr": "3", "name": "i", "val": "-1e300"}]}]}})";

void Cleanup() {
  if (!g_dir.empty()) (void)!system(("rm -rf '" + g_dir + "'").c_str());
}

bool Setup() {
  char tmpl[] = "/tmp/ttu_fuzz_composite_XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  g_dir = tmpl;
  atexit(Cleanup);
  std::string points = "{\"body\":[";
  for (int id = 1; id <= 8; ++id) {
    if (id > 1) points += ",";
    points += "{\"name\":\"yc" + std::to_string(id) + "\",\"userdefine\":\"0," +
              std::to_string(id) + ",0,0," + std::to_string(id % 2 ? 0 : 1) + "\"},";
    points += "{\"name\":\"yx" + std::to_string(id) + "\",\"userdefine\":\"1," +
              std::to_string(id) + "\"}";
  }
  points += "]}";
  const std::string path = g_dir + "/points.json";
  if (SaveToFile(path.c_str(), points.c_str()) != 1) return false;
  RDB_CreateLocalDB(1);
  if (RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "m", "m_1", path.c_str(), nullptr) != 0)
    return false;
  cJSON *ref = cJSON_Parse(kRefJson);
  const bool loaded = ref && RDBRef_CreateDBFromJson(&g_ref, ref) == 1;
  cJSON_Delete(ref);
  if (!loaded) return false;
  // The console lines of the engine are not what is tested here.
  return freopen("/dev/null", "w", stdout) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = Setup();
  if (!ready) return 0;
  const std::string path = g_dir + "/composite.cfg";
  if (size > 1u << 20 ||
      SaveToFileData(path.c_str(), data, static_cast<int>(size)) != 1)
    return 0;
  EXP_Init(path.c_str(), &g_ref);
  for (int16_t id = 1; id <= 8; ++id) {
    RTDB_SetYcValueByID(1, 1, id, 0, static_cast<float>(id) - 4.5f);
    RTDB_SetYxValueByID(1, 1, id, 0, static_cast<uint8_t>(id & 1));
  }
  EXP_ProcessComposite();
  EXP_ProcessComposite();
  return 0;
}
