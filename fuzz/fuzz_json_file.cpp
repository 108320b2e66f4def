// The JSON file readers: the input is the file's content, read back through
// LoadJsonData, LoadFromFile into a small buffer, and the model file loader
// (which stops before sending: the client is not connected).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ttuapp/dbc.h"
#include "ttuapp/osl.h"

namespace {

volatile size_t g_seen;

std::string FilePath() {
  char name[] = "/tmp/fuzz_json_file_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = FilePath();
  if (!SaveToFileData(path.c_str(), data, static_cast<int>(size))) return 0;
  if (cJSON *json = LoadJsonData(path.c_str())) {
    char *text = cJSON_PrintUnformatted(json);
    if (text) g_seen = g_seen + strlen(text);
    cJSON_free(text);
    cJSON_Delete(json);
  }
  char small[64];
  const int n = LoadFromFile(path.c_str(), small, static_cast<int>(sizeof small - 1));
  if (n > 0) g_seen = g_seen + static_cast<size_t>(n) + static_cast<unsigned char>(small[0]);
  g_seen = g_seen + static_cast<size_t>(MyGetFileSize(path.c_str()));
  // Not connected: -1 before anything is sent, after the file was parsed.
  g_seen = g_seen + static_cast<size_t>(DBC_setmodel_byfile(path.c_str(), 0) + 2);
  return 0;
}
