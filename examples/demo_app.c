/* Example app: starts the data-center client against a broker, shows the
 * clock and codec helpers, and asks the data center for its version.
 * Usage: demo_app [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/dbc.h>
#include <ttuapp/osl.h>

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "demoApp";
  TDbcInitParam init;
  TDbcVersion version;
  OslClock clock;
  OslTime time;
  char stamp[32], hex[16], b64[16];
  const unsigned char bytes[3] = {'a', 'b', 'c'};
  unsigned char digest[16];
  char digestHex[33];
  int i, rc;

  Osl_Get_Real_Clock(&clock);
  Osl_CLOCK2TIME(&clock, &time);
  printf("clock      %04d-%02d-%02d %02d:%02d:%02d.%03d = %d s\n", clock.year, clock.month,
         clock.day, clock.hour, clock.minute, clock.second, clock.millisecond,
         (int)time.seconds);
  printf("timestamp  %s\n", GetTimestampString(stamp, 1));
  printf("hex        %s\n", encodeToHex(hex, bytes, 3, 0));
  base64_encode(bytes, 3, b64);
  printf("base64     %s\n", b64);
  printf("crc16      0x%04X (\"123456789\")\n", crc16((const unsigned char *)"123456789", 9));
  my_md5_string("abc", digest);
  printf("md5        %s (\"abc\")\n", encodeToHex(digestHex, digest, 16, 1));

  memset(&init, 0, sizeof init);
  snprintf(init.szIpAddr, sizeof init.szIpAddr, "%s", broker);
  snprintf(init.szAppName, sizeof init.szAppName, "%s", app);
  DBC_mqtt_init(&init);
  for (i = 0; i < 50 && DBC_get_runningstate() != 1; ++i) Osl_Delay(10);

  memset(&version, 0, sizeof version);
  rc = DBC_get_version(&version, 2000);
  if (rc == 0)
    printf("dataCenter version %.16s, compatible %.16s\n", version.szVersion,
           version.szCompatible);
  else
    printf("dataCenter version request failed: %d\n", rc);
  DBC_disconnect();
  for (i = 0; i < 300 && DBC_get_runningstate() == 1; ++i) Osl_Delay(1);
  return rc == 0 ? 0 : 1;
}
