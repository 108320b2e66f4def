// Answers of the OS management service: the input is an answer's JSON text,
// read by every command's filler into a record of the command's size.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mqtt/oss_calls.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ttu::wire::Json answer =
      ttu::wire::Parse(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!answer) return 0;
  using ttu::mqtt::OsCommandId;
  for (int i = 0; i < static_cast<int>(OsCommandId::Count); ++i) {
    const auto id = static_cast<OsCommandId>(i);
    const size_t bytes = ttu::mqtt::OsRecordSize(id);
    void *record = bytes ? calloc(1, bytes) : nullptr;
    ttu::mqtt::TakeOsAnswer(id, record, answer.get());
    if (id == OsCommandId::GetRegisterList) {
      auto *list = static_cast<TOssRegisterList *>(record);
      for (int k = 0; k < list->count; ++k) free(list->list[k]);
      free(list->list);
    }
    free(record);
  }
  return 0;
}
