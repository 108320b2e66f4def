/* Example app: the carrier network and a serial port, against ttusim.
 * It starts the messaging framework with an arrival hook serving the carrier
 * router's reports and the virtual serial ports, reads the network size and
 * the topology page by page, relays one frame to the first meter, then makes
 * one transparent transfer on a serial port and one virtual-port exchange.
 * Usage: services_cco_demo [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>
#include <ttuapp/services.h>

/* Large records live outside the stack. */
static TPlcFrame s_frame;
static TComTrans s_trans;

/* Returns the number of failures, 0 or 1, not the truth of ok: callers add it to a running count,
   and "if (step(...))" is therefore the branch taken on failure. */
static int step(const char *what, int ok) {
  printf("%-34s %s\n", what, ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}

/* A length of zero or less prints the title alone. */
static void print_hex(const char *title, const uint8_t *data, int length) {
  int i;
  printf("  %s", title);
  for (i = 0; i < length; ++i) printf(" %02X", data[i]);
  printf("\n");
}

/* One hook for both handlers: a message either takes is consumed. */
static int field_hook(const char *topic, cJSON *json) {
  /* The || stops at the first handler that returns nonzero, so the virtual serial ports are
     offered only messages the carrier handler declined. */
  return CCO_UserMqttArrivedUserCb(topic, json) || VCOM_UserMqttArrivedUserCb(topic, json);
}

/* Returns the count of failed steps. A failed size or topology read ends it early, because the
   relay needs an address from the topology. */
static int carrier_network(void) {
  TPlcValue size;
  TPlcNodeList page;
  TNetTopoNode **nodes;
  TNetTopoNode first;
  int read = 0, failures = 0, i;

  memset(&size, 0, sizeof size);
  if (step("carrier network size", RDB_PLC_NetworkSize(&size, 0))) return 1;
  printf("  %d meters\n", size.value);

  memset(&first, 0, sizeof first);
  while (read < size.value) {
    memset(&page, 0, sizeof page);
    if (step("topology page", RDB_PLC_NetTopoInfo(&page, 0))) return 1;
    nodes = (TNetTopoNode **)page.nodes;
    /* An empty page must end the loop: read would no longer advance and could stay below
       size.value forever. */
    if (page.count <= 0) break;
    for (i = 0; i < page.count; ++i)
      printf("  %-12.32s tei %3d proxy %3d level %d role %d\n", nodes[i]->nodeAddr, nodes[i]->tei,
             nodes[i]->proxyTei, nodes[i]->nodeLevel, nodes[i]->nodeRole);
    /* Kept as a copy, since page and its node pointers are cleared on the next pass. */
    if (read == 0) first = *nodes[0];
    read += page.count;
  }

  memset(&s_frame, 0, sizeof s_frame);
  /* Twelve hex digits become the six bytes of addr. If no node was read, nodeAddr is still empty
     text, and the decode has no digits to take. */
  if (!decodeFromHex(s_frame.addr, first.nodeAddr, 12)) return failures + 1;
  s_frame.proType = 2;
  s_frame.reqLen = 12;
  {
    /* The address goes in last byte first: "112233445566" is sent as 66 55 44 33 22 11 between the
       two 0x68 bytes. The initializer fills exactly the 12 bytes announced in reqLen, so the two
       must change together. */
    const uint8_t request[12] = {0x68, s_frame.addr[5], s_frame.addr[4], s_frame.addr[3],
                                 s_frame.addr[2], s_frame.addr[1], s_frame.addr[0], 0x68,
                                 0x11, 0x04, 0x33, 0x16};
    memcpy(s_frame.reqData, request, sizeof request);
  }
  failures += step("frame relayed to the first meter", RDB_PLC_MonitorNode(&s_frame, 0));
  print_hex("sent    ", s_frame.reqData, s_frame.reqLen);
  print_hex("answer  ", s_frame.rspData, s_frame.rspLen);
  return failures;
}

static int serial_port(void) {
  TComRegister reg;
  TVcom *port;
  uint8_t reply[32];
  int count, failures = 0;

  memset(&s_trans, 0, sizeof s_trans);
  snprintf(s_trans.port, sizeof s_trans.port, "RS485-1");
  s_trans.prm = 1;
  s_trans.byteTimeout = 100;
  s_trans.frameTimeout = 1000;
  s_trans.taskTimeout = 2000;
  s_trans.estSize = 32;
  s_trans.baudRate = 9600;
  s_trans.byteSize = 8;
  s_trans.stopBits = 1;
  s_trans.parity = TCOM_PARITY_EVEN;
  /* Must match the number of bytes copied into data on the next line. */
  s_trans.dataLen = 4;
  memcpy(s_trans.data, "\x68\x01\x02\x16", 4);
  failures += step("transfer on RS485-1", RDB_COM_MGNT_DataTrans(&s_trans, 2000));
  printf("  status %s\n", s_trans.status);
  print_hex("answer  ", s_trans.rspData, s_trans.rspLen);

  memset(&reg, 0, sizeof reg);
  snprintf(reg.port, sizeof reg.port, "RS485-2");
  failures += step("register on RS485-2", RDB_COM_MGNT_AppRegister(&reg, 2000));
  port = RDB_COM_MGNT_InitVirtualComPort("RS485-2");
  if (!port) return failures + 1;
  RDB_COM_MGNT_WriteBytes(port, (const uint8_t *)"\x68\x02\x16", 3);
  /* Passed by address and printed afterwards as the length of reply, so it must stay within the 32
     bytes of that buffer. */
  count = 3;
  failures += step("virtual port RS485-2 echo", RDB_COM_MGNT_ReadBytes(port, reply, &count, 500));
  print_hex("read    ", reply, count);
  return failures;
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "ccoDemo";
  TDbcInitParam init;
  TPlcTaskInit task;
  int i, failures;

  memset(&init, 0, sizeof init);
  snprintf(init.szIpAddr, sizeof init.szIpAddr, "%s", broker);
  snprintf(init.szAppName, sizeof init.szAppName, "%s", app);
  if (MQTT_Init(&init) == NULL) {
    printf("MQTT_Init FAILED\n");
    return 1;
  }
  /* Polls for at most 500 delays and leaves early once the status is 1. Running out of tries is
     not counted as a failure here. */
  for (i = 0; i < 500 && MQTT_GetConnectionStatus() != 1; ++i) Osl_Delay(1);
  /* Installed before the first request, as field_hook is what hands arriving messages to both
     handlers. */
  MQTT_SetMqttArrivedUserCb(field_hook);
  memset(&task, 0, sizeof task);
  task.timeout = 3000;
  RDB_PLC_InitTask(&task);

  printf("carrier router\n");
  failures = carrier_network();
  printf("\nserial-port manager\n");
  failures += serial_port();

  /* The comparison is evaluated before the addition, so any result other than 1 adds exactly one
     failure. */
  failures += MQTT_Disconnect_wait(3000) != 1;
  printf("\nfield demo %s\n", failures == 0 ? "finished: every step ok" : "finished with failures");
  return failures == 0 ? 0 : 1;
}
