// Answers of the wireless modem, Bluetooth and acquisition/meter-data calls:
// byte 0 picks the family, byte 1 the call, the rest up to a NUL byte is the
// answer text, and any bytes after the NUL seed the record (where it holds
// no pointer: counts, TransType and the like).
#include <cstdint>
#include <cstring>
#include <string>

#include "services/answers.h"
#include "wire/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int family = data[0] % 3;
  const int call = data[1];
  const std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
  const size_t nul = rest.find('\0');
  const std::string text = rest.substr(0, nul);
  const uint8_t *seed = nullptr;
  size_t seedSize = 0;
  if (nul != std::string::npos) {
    seed = data + 2 + nul + 1;
    seedSize = size - 2 - nul - 1;
  }
  ttu::wire::Json answer = ttu::wire::Parse(text);
  if (!answer) return 0;
  switch (family) {
    case 0: ttu::services::WirelessAnswer(call, answer.get(), seed, seedSize); break;
    case 1: ttu::services::BleAnswer(call, answer.get(), seed, seedSize); break;
    default: ttu::services::AcquisitionAnswer(call, answer.get(), seed, seedSize); break;
  }
  return 0;
}
