// The model of a device name: the data center names devices
// "<model>_<suffix>". Each thread has its own result buffer, so the SOE
// forwarding task and the app's threads may ask at once.
#include <cstring>

#include "ttuapp/rdb.h"

extern "C" {

TTU_API char *GetModelName(const char *dev) {
  thread_local char model[64];
  size_t n = 0;
  if (dev)
    while (n < sizeof model - 1 && dev[n] != '\0' && dev[n] != '_') ++n;
  if (n) std::memcpy(model, dev, n);
  model[n] = '\0';
  return model;
}

}  // extern "C"
