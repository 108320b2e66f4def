// Answers of the 698 object reads: the input is a whole A-XDR answer
// message as it arrives. Its data (byte 28 bounded by the bytes received)
// goes through the item walk into the object RAM, and so does the input
// itself as the data of a longer answer. No write may reach the bytes of
// the value area that belong to no object.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hdb/oop.h"
#include "ttuapp/hdb.h"

namespace {

void CheckUnusedTail() {
  for (int i = ttu::hdb::kSlotsEnd; i < OOP_VALUE_AREA; ++i)
    if (g_pSCU_Ram->valueArea[i] != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    if (!OOP_InitScuRam()) abort();
    return true;
  }();
  (void)ready;
  const int n = size > 4096 ? 4096 : static_cast<int>(size);
  const uint8_t *body = nullptr;
  const int length = ttu::hdb::AnswerData(data, n, &body);
  if (length < 0 || length > OOP_AXDR_DATA_MAX || (length > 0 && body + length > data + n))
    abort();
  ttu::hdb::StoreReadAnswer(body, length);
  CheckUnusedTail();
  ttu::hdb::StoreReadAnswer(data, n);
  CheckUnusedTail();
  return 0;
}
