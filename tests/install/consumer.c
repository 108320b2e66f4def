/* A tiny app: uses the library through its installed C headers only. */
#include <string.h>

int main(void) {
  OslClock clock;
  OslTime time;
  char stamp[32];
  char hex[8];
  const unsigned char bytes[2] = {0x0A, 0xFF};

  Osl_Get_Real_Clock(&clock);
  Osl_CLOCK2TIME(&clock, &time);
  GetTimestampString(stamp, 1);
  encodeToHex(hex, bytes, 2, 0);
  if (strcmp(hex, "0AFF") != 0) return 1;
  if (crc16((const unsigned char *)"123456789", 9) != 0x4B37) return 2;
  if (strlen(stamp) != 28) return 3;
  return 0;
}
