// Sleeping in ticks of 10 ms, the system clock-tick counter, and the
// monotonic time base counted in units of 10 ns.
#include <sys/times.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ttuapp/osl.h"

extern "C" {

const uint64_t g_nTimeStampLD = 83333;
uint64_t g_TimeStampCounter = 0;

void Osl_Delay(int ticks) {
  if (ticks <= 0) return;
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ticks) * 10000));
}

unsigned long Osl_GetTickCount(void) {
  struct tms t;
  return static_cast<unsigned long>(times(&t));
}

int Osl_ClkRateGet(void) { return static_cast<int>(sysconf(_SC_CLK_TCK)); }

int vxTimeBaseGet(uint32_t *upper, uint32_t *lower) {
  struct timespec ts {};
  const int rc = clock_gettime(CLOCK_MONOTONIC, &ts);
  *upper = static_cast<uint32_t>(ts.tv_sec);
  *lower = static_cast<uint32_t>(ts.tv_nsec / 10);
  return rc;
}

// Deliberately 32-bit: the count wraps every 2^32 units (about 42.95 s).
uint64_t Osl_GetTimeStamp(void) {
  uint32_t upper = 0;
  uint32_t lower = 0;
  vxTimeBaseGet(&upper, &lower);
  const uint32_t units = upper * 100000000u + lower;
  return units;
}

void Osl_win32_TimeStampSimulate(void) { g_TimeStampCounter += g_nTimeStampLD; }

}  // extern "C"
