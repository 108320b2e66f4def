// Answers of the carrier router and the serial-port manager: the input is
// the answer's JSON text, read by every call's answer half.
#include <cstdint>
#include <string>

#include "services/answers.h"
#include "wire/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ttu::wire::Json answer = ttu::wire::ParsePayload(data, static_cast<int>(size));
  if (!answer) return 0;
  ttu::cco::TakeAnswers(answer.get());
  ttu::uart::TakeAnswers(answer.get());
  return 0;
}
