// Serial-port manager calls and virtual serial ports over a real broker
// against ttusim: the requests on the wire, answers and refusals, transfers
// answered by the simulated meter on a port, data pushed to a virtual port
// and read with a time-out, and writes that do not wait.
#include <functional>

#include "cco_uart_fixture.h"

namespace fieldtest {
namespace {

using UartCalls = FieldTest;

template <class T>
T Zeroed() {
  T rec;
  memset(&rec, 0, sizeof rec);
  return rec;
}

void Port(char (&field)[32], const char *name) { snprintf(field, sizeof field, "%s", name); }

TEST_F(UartCalls, RequestsOnTheWire) {
  StartField();
  auto line = Zeroed<TComMgnt>();
  Port(line.port, "RS485-1");
  snprintf(line.mode, sizeof line.mode, "master");
  line.baudRate = 9600, line.byteSize = 8, line.stopBits = 1, line.parity = 3;
  auto odd = line;
  odd.parity = 1;
  auto info = Zeroed<TComInfo>();
  Port(info.port, "RS485-2");
  auto reg = Zeroed<TComRegister>();
  Port(reg.port, "RS485-1");
  auto trans = Zeroed<TComTrans>();
  Port(trans.port, "RS485-3");
  trans.prio = 1, trans.prm = 1, trans.byteTimeout = 100, trans.frameTimeout = 1500;
  trans.taskTimeout = 3000, trans.estSize = 64, trans.baudRate = 2400, trans.byteSize = 8;
  trans.stopBits = 1, trans.parity = 2, trans.dataLen = 3;
  memcpy(trans.data, "\x68\x11\x22", 3);
  struct Case {
    const char *topic;  // after "app1/uartManager/JSON/"
    const char *body;   // after {"token":N,"timestamp":T
    std::function<int()> call;
  } cases[] = {
      // Parity 3 has no text: "param" goes without it.
      {"set/request/RS485-1/commParam",
       R"(,"appName":"app1","port":"RS485-1","param":{"baudRate":9600,"byteSize":8,"stopBits":1}})",
       [&] { return RDB_COM_MGNT_SetCommParam(&line, 2000); }},
      {"set/request/RS485-1/workMode",
       R"(,"mode":"master","appName":"app1","port":"RS485-1","param":{"baudRate":9600,"byteSize":8,"stopBits":1,"parity":"odd"}})",
       [&] { return RDB_COM_MGNT_SetWorkMode(&odd, 2000); }},
      {"get/request/RS485-2/uartInfo", R"(,"port":"RS485-2"})",
       [&] { return RDB_COM_MGNT_GetCommParam(&info, 2000); }},
      {"set/request/RS485-1/appRegister", R"(,"appName":"app1","port":"RS485-1"})",
       [&] { return RDB_COM_MGNT_AppRegister(&reg, 2000); }},
      {"transparant/notification/RS485-3/data",
       R"(,"port":"RS485-3","prio":1,"prm":1,"byteTimeout":100,"frameTimeout":1500,"taskTimeout":3000,)"
       R"("param":{"baudRate":2400,"byteSize":8,"stopBits":1,"parity":"even"},"estSize":64,"data":"aBEi"})",
       [&] { return RDB_COM_MGNT_DataTrans(&trans, 2000); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic);
    peer->clear();
    EXPECT_EQ(c.call(), 1) << sim.output();
    EXPECT_EQ(Sent(std::string("app1/uartManager/JSON/") + c.topic),
              std::string(R"({"token":N,"timestamp":T)") + c.body);
  }
  // The virtual port's write: the same topic, its own members, no answer.
  TVcom *port = RDB_COM_MGNT_InitVirtualComPort("RS485-2");
  ASSERT_NE(port, nullptr);
  peer->clear();
  RDB_COM_MGNT_WriteBytes(port, reinterpret_cast<const uint8_t *>("\x01\x02"), 2);
  EXPECT_EQ(Sent("app1/uartManager/JSON/transparant/notification/RS485-2/data"),
            R"({"token":N,"timestamp":T,"port":"RS485-2","prio":0,"prm":1,"byteTimeout":100,)"
            R"("frameTimeout":1000,"taskTimeout":1000,"data":"AQI="})");
}

TEST_F(UartCalls, AnswersAndRefusals) {
  StartField();
  auto line = Zeroed<TComMgnt>();
  Port(line.port, "RS485-1");
  line.baudRate = 2400, line.byteSize = 7, line.stopBits = 2, line.parity = 1;
  ASSERT_EQ(RDB_COM_MGNT_SetCommParam(&line, 2000), 1);
  EXPECT_STREQ(line.status, "OK");
  auto info = Zeroed<TComInfo>();
  Port(info.port, "RS485-1");
  ASSERT_EQ(RDB_COM_MGNT_GetCommParam(&info, 2000), 1);
  EXPECT_STREQ(info.mode, "master");
  EXPECT_EQ(info.baudRate, 2400);
  EXPECT_EQ(info.byteSize, 7);
  EXPECT_EQ(info.stopBits, 2);
  EXPECT_EQ(info.parity, 1);
  EXPECT_STREQ(info.onlyAppName, "");

  // The manager's refusals: the word in status, 0.
  line.baudRate = 1234;
  EXPECT_EQ(RDB_COM_MGNT_SetCommParam(&line, 2000), 0);
  EXPECT_STREQ(line.status, "PARAM_ERROR");
  auto missing = Zeroed<TComRegister>();
  Port(missing.port, "COM9");
  EXPECT_EQ(RDB_COM_MGNT_AppRegister(&missing, 2000), 0);
  EXPECT_STREQ(missing.status, "PORT_NOT_EXIST");
  Control(R"({"cmd":"fault","service":"uartManager/workMode","mode":"status","arg":"FAIL","count":1})");
  auto mode = line;
  snprintf(mode.mode, sizeof mode.mode, "slave");
  mode.baudRate = 9600;
  EXPECT_EQ(RDB_COM_MGNT_SetWorkMode(&mode, 2000), 0);
  EXPECT_STREQ(mode.status, "FAIL");
  // Work mode "only": the port belongs to this app alone.
  snprintf(mode.mode, sizeof mode.mode, "only");
  ASSERT_EQ(RDB_COM_MGNT_SetWorkMode(&mode, 2000), 1);
  ASSERT_EQ(RDB_COM_MGNT_GetCommParam(&info, 2000), 1);
  EXPECT_STREQ(info.mode, "only");
  EXPECT_STREQ(info.onlyAppName, "app1");

  // Answers without status, and with a parity the record has no code for.
  Control(R"({"cmd":"respond","topic":"app1/uartManager/JSON/set/request/+/appRegister","count":1,"json":{}})");
  auto reg = Zeroed<TComRegister>();
  Port(reg.port, "RS485-2");
  snprintf(reg.status, sizeof reg.status, "before");
  EXPECT_EQ(RDB_COM_MGNT_AppRegister(&reg, 2000), 1);
  EXPECT_STREQ(reg.status, "before");
  Control(R"({"cmd":"respond","topic":"app1/uartManager/JSON/get/request/+/uartInfo","count":2,)"
          R"("json":{"status":"OK","mode":"slave","param":{"baudRate":1200,"parity":"mark"}}})");
  info.parity = 2;
  ASSERT_EQ(RDB_COM_MGNT_GetCommParam(&info, 2000), 1);
  EXPECT_EQ(info.parity, 2);
  EXPECT_EQ(info.baudRate, 1200);
  EXPECT_EQ(info.byteSize, 7);  // not in the answer
  EXPECT_STREQ(info.mode, "slave");
  info.port[0] = '\0';  // no port: nothing to ask
  EXPECT_EQ(RDB_COM_MGNT_GetCommParam(&info, 2000), 0);

  // No answer in time.
  Control(R"({"cmd":"fault","service":"uartManager/*","mode":"drop"})");
  Control(R"({"cmd":"fault","service":"*","mode":"drop"})");
  snprintf(reg.status, sizeof reg.status, "kept");
  EXPECT_EQ(RDB_COM_MGNT_AppRegister(&reg, 300), 0);
  EXPECT_STREQ(reg.status, "kept");
}

TEST_F(UartCalls, TransfersAreAnsweredByTheMeterOnThePort) {
  StartField();
  Control(R"({"cmd":"meter","addr":"RS485-2","answer":"68AA9101334416"})");
  auto t = Zeroed<TComTrans>();
  Port(t.port, "RS485-2");
  t.estSize = 16;
  t.dataLen = 4;
  memcpy(t.data, "\x68\x11\x04\x16", 4);
  ASSERT_EQ(RDB_COM_MGNT_DataTrans(&t, 2000), 1) << sim.output();
  EXPECT_STREQ(t.status, "OK");
  ASSERT_EQ(t.rspLen, 7);
  EXPECT_EQ(memcmp(t.rspData, "\x68\xAA\x91\x01\x33\x44\x16", 7), 0);
  // A port the manager lacks, and lengths outside the record.
  Port(t.port, "COM9");
  EXPECT_EQ(RDB_COM_MGNT_DataTrans(&t, 2000), 0);
  EXPECT_STREQ(t.status, "PORT_NOT_EXIST");
  peer->clear();
  Port(t.port, "RS485-2");
  t.dataLen = 2049;
  EXPECT_EQ(RDB_COM_MGNT_DataTrans(&t, 2000), 0);
  t.dataLen = -1;
  EXPECT_EQ(RDB_COM_MGNT_DataTrans(&t, 2000), 0);
  TVcom *port = RDB_COM_MGNT_InitVirtualComPort("RS485-2");
  ASSERT_NE(port, nullptr);
  std::vector<uint8_t> big(2049, 0x11);
  RDB_COM_MGNT_WriteBytes(port, big.data(), 2049);
  Settle();
  EXPECT_EQ(SentCount(), 0u);
  // An answer of 3000 bytes keeps 2048.
  std::string huge(3000, '\x42');
  Control(R"({"cmd":"respond","topic":"app1/uartManager/JSON/transparant/notification/RS485-1/data",)"
          R"("answerTopic":"uartManager/app1/JSON/transparant/response/RS485-1/data",)"
          R"("count":1,"json":{"status":"OK","data":")" + Base64Of(huge) + "\"}}");
  Port(t.port, "RS485-1");
  t.dataLen = 1;
  ASSERT_EQ(RDB_COM_MGNT_DataTrans(&t, 2000), 1);
  EXPECT_EQ(t.rspLen, 2048);
  EXPECT_EQ(t.rspData[2047], 0x42);
}

TEST_F(UartCalls, VirtualPortsReadPushedData) {
  StartField();
  TVcom *port = RDB_COM_MGNT_InitVirtualComPort("RS485-1");
  TVcom *other = RDB_COM_MGNT_InitVirtualComPort("RS485-2");
  ASSERT_TRUE(port && other);
  auto reg = Zeroed<TComRegister>();
  Port(reg.port, "RS485-1");
  ASSERT_EQ(RDB_COM_MGNT_AppRegister(&reg, 2000), 1);
  // Nothing arriving: 0 and a count of 0, after the time-out.
  uint8_t buf[64];
  int count = 10;
  auto t0 = steady_clock::now();
  EXPECT_EQ(RDB_COM_MGNT_ReadBytes(port, buf, &count, 200), 0);
  EXPECT_EQ(count, 0);
  EXPECT_GE(mqtttest::MsSince(t0), 200);

  // 25 bytes pushed to the registered app: read as 10, then 15.
  std::string hex;
  for (int i = 0; i < 25; ++i) {
    char b[3];
    snprintf(b, sizeof b, "%02X", i + 1);
    hex += b;
  }
  Json ack = Control(R"({"cmd":"uart","port":"RS485-1","push":")" + hex + "\"}");
  EXPECT_EQ(cJSON_GetObjectItem(ack.get(), "pushed")->valueint, 1);
  ASSERT_TRUE(WaitUntil([&] { return GetUartBufferLeftCount(&port->rxBuffer) == 25; }, seconds(5)));
  count = 10;
  t0 = steady_clock::now();
  EXPECT_EQ(RDB_COM_MGNT_ReadBytes(port, buf, &count, 300), 1);
  EXPECT_GE(mqtttest::MsSince(t0), 300);  // lasts its time-out though the bytes were there
  ASSERT_EQ(count, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], i + 1);
  EXPECT_EQ(GetUartBufferLeftCount(&port->rxBuffer), 15);
  count = 40;
  EXPECT_EQ(RDB_COM_MGNT_ReadBytes(port, buf, &count, 100), 1);
  ASSERT_EQ(count, 15);
  EXPECT_EQ(buf[0], 11);
  EXPECT_EQ(buf[14], 25);

  // Data for another port goes to that port only; for an unknown port nowhere.
  Control(R"({"cmd":"uart","port":"RS485-2","push":"AABB","app":"app1"})");
  Control(R"({"cmd":"uart","port":"RS485-3","push":"CCDD","app":"app1"})");
  ASSERT_TRUE(WaitUntil([&] { return GetUartBufferLeftCount(&other->rxBuffer) == 2; }, seconds(5)));
  Settle();
  EXPECT_EQ(GetUartBufferLeftCount(&port->rxBuffer), 0);
  EXPECT_EQ(GetUartBufferLeftCount(&other->rxBuffer), 2);
  EmptyUartBuffer(&other->rxBuffer);

  // A write returns at once, even with a manager that never answers; the
  // meter's reply is pushed back and read from the port.
  Control(R"({"cmd":"meter","addr":"RS485-1","answer":"0A0B0C"})");
  t0 = steady_clock::now();
  RDB_COM_MGNT_WriteBytes(port, reinterpret_cast<const uint8_t *>("\x68\x16"), 2);
  EXPECT_LT(mqtttest::MsSince(t0), 500);
  count = 3;
  EXPECT_EQ(RDB_COM_MGNT_ReadBytes(port, buf, &count, 2000), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(memcmp(buf, "\x0A\x0B\x0C", 3), 0);
  ack = Control(R"({"cmd":"meter","addr":"RS485-1"})");
  EXPECT_EQ(mqtttest::Str(ack.get(), "last"), "6816");
}

// Trans mode: the user and terminal ids lead the topics both ways; answers,
// reports and pushed data still reach the calls, the store and the ports.
TEST_F(UartCalls, TransModeCarriesBothFamilies) {
  DBC_SetRunMode(1);
  transPrefix = "USERID/TTUID/";
  StartField();
  peer->subscribe("USERID/TTUID/app1/#");
  auto list = Zeroed<TPlcNodeList>();
  ASSERT_EQ(RDB_PLC_NetTopoInfo(&list, 2000), 1) << sim.output();
  EXPECT_EQ(list.count, 8);
  EXPECT_FALSE(Sent("USERID/TTUID/app1/ccoRouter/JSON/get/request/netTopoInfo").empty());
  TVcom *port = RDB_COM_MGNT_InitVirtualComPort("RS485-1");
  ASSERT_NE(port, nullptr);
  Control(R"({"cmd":"uart","port":"RS485-1","push":"0102","app":"app1","prefix":"USERID/TTUID"})");
  uint8_t buf[8];
  int count = 2;
  EXPECT_EQ(RDB_COM_MGNT_ReadBytes(port, buf, &count, 2000), 1);
  EXPECT_EQ(count, 2);
  DBC_SetRunMode(0);
}

}  // namespace
}  // namespace fieldtest
