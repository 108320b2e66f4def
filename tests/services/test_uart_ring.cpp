// Byte rings and the virtual-port registry without a broker, and the
// virtual ports' arrival hook fed directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/services.h"
#include "wire/json.h"

namespace {

std::vector<uint8_t> Bytes(int n, int first = 0) {
  std::vector<uint8_t> b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
  return b;
}

std::vector<uint8_t> PopAll(TUartBuffer *buf) {
  std::vector<uint8_t> out;
  for (uint16_t n = GetUartBufferLeftCount(buf); n > 0; --n) out.push_back(PopUartOneByte(buf));
  return out;
}

TEST(UartRing, CountsAndLapping) {
  TUartBuffer ring;
  ASSERT_EQ(InitUartBuffer(&ring, 8), &ring);
  ASSERT_NE(+ring.data, nullptr);  // "+": a copy, the member is unaligned
  EXPECT_EQ(ring.size, 8);
  const std::vector<uint8_t> five = Bytes(5, 1);
  PushUartBuffer(&ring, five.data(), 5);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 5);
  EXPECT_EQ(PopAll(&ring), five);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 0);
  // Ten more without popping: positions 5..7, 0..6; the writer laps the
  // reader, two bytes read as waiting, and they are the newest at 5 and 6.
  const std::vector<uint8_t> ten = Bytes(10, 100);
  PushUartBuffer(&ring, ten.data(), 10);
  EXPECT_EQ(ring.writeIndex, 7);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 2);
  EXPECT_EQ(PopAll(&ring), (std::vector<uint8_t>{108, 109}));

  // Emptied: nothing waits and the next push starts at position 0.
  EmptyUartBuffer(&ring);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 0);
  const uint8_t one = 42;
  PushUartBuffer(&ring, &one, 1);
  EXPECT_EQ(ring.data[0], 42);
  EXPECT_EQ(PopUartOneByte(&ring), 42);
  free(ring.data);
}

TEST(UartRing, FullRingReadsAsEmpty) {
  TUartBuffer ring;
  InitUartBuffer(&ring, 2048);
  const std::vector<uint8_t> bytes = Bytes(2048);
  PushUartBuffer(&ring, bytes.data(), 2047);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 2047);
  PushUartBuffer(&ring, bytes.data() + 2047, 1);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 0);  // nothing marks full
  // The reader behind the writer: the count wraps in 16 bits.
  EmptyUartBuffer(&ring);
  PushUartBuffer(&ring, bytes.data(), 2000);
  for (int i = 0; i < 1990; ++i) PopUartOneByte(&ring);
  PushUartBuffer(&ring, bytes.data(), 100);  // writeIndex 52, readIndex 1990
  EXPECT_EQ(ring.writeIndex, 52);
  EXPECT_EQ(GetUartBufferLeftCount(&ring), 110);
  free(ring.data);
}

TEST(UartRing, ARingAtAnOddAddress) {
  alignas(8) unsigned char raw[sizeof(TUartBuffer) + 1];
  auto *ring = reinterpret_cast<TUartBuffer *>(raw + 1);
  InitUartBuffer(ring, 8);
  const std::vector<uint8_t> bytes = Bytes(6, 7);
  PushUartBuffer(ring, bytes.data(), 6);
  EXPECT_EQ(GetUartBufferLeftCount(ring), 6);
  EXPECT_EQ(PopAll(ring), bytes);
  free(ring->data);
}

TEST(UartRing, RingsWithoutStorageDoNothing) {
  for (int size : {0, 65536}) {
    SCOPED_TRACE(size);
    TUartBuffer ring;
    memset(&ring, 0xAB, sizeof ring);
    InitUartBuffer(&ring, size);
    EXPECT_EQ(+ring.data, nullptr);
    EXPECT_EQ(ring.size, 0);
    const uint8_t b[3] = {1, 2, 3};
    EXPECT_EQ(PushUartBuffer(&ring, b, 3), &ring);
    EXPECT_EQ(ring.writeIndex, 0);
    EXPECT_EQ(GetUartBufferLeftCount(&ring), 0);
    EXPECT_EQ(PopUartOneByte(&ring), 0);
  }
  EXPECT_EQ(PushUartBuffer(nullptr, nullptr, 3), nullptr);
  EXPECT_EQ(GetUartBufferLeftCount(nullptr), 0);
  EXPECT_EQ(InitUartBuffer(nullptr, 8), nullptr);
}

TEST(VirtualPorts, SixPortsAtMost) {
  const std::string longName(80, 'p');
  TVcom *first = RDB_COM_MGNT_InitVirtualComPort(longName.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(strlen(first->name), 63u);
  EXPECT_EQ(first->rxBuffer.size, TVCOM_BUFFER_SIZE);
  EXPECT_EQ(first->auxBuffer.size, TVCOM_BUFFER_SIZE);
  EXPECT_EQ(GetUartBufferLeftCount(&first->rxBuffer), 0);
  std::vector<TVcom *> ports{first};
  for (int i = 1; i < TVCOM_MAX; ++i) {
    const std::string name = "RS485-" + std::to_string(i);
    ports.push_back(RDB_COM_MGNT_InitVirtualComPort(name.c_str()));
    ASSERT_NE(ports.back(), nullptr) << name;
  }
  EXPECT_EQ(g_vcom_count, TVCOM_MAX);
  EXPECT_EQ(RDB_COM_MGNT_InitVirtualComPort("RS485-7"), nullptr);  // the seventh
  EXPECT_EQ(g_vcom_count, TVCOM_MAX);
  EXPECT_EQ(RDB_COM_MGNT_InitVirtualComPort(nullptr), nullptr);
  for (int i = 0; i < TVCOM_MAX; ++i) EXPECT_EQ(g_vcom_array[i], ports[static_cast<size_t>(i)]);
  EXPECT_EQ(FindVcomMgnt("RS485-3"), ports[3]);
  EXPECT_EQ(FindVcomMgnt(longName.substr(0, 63).c_str()), first);
  EXPECT_EQ(FindVcomMgnt(longName.c_str()), nullptr);  // the stored name is the cut one
  EXPECT_EQ(FindVcomMgnt("RS485"), nullptr);
  EXPECT_EQ(FindVcomMgnt(nullptr), nullptr);
}

std::string B64(const std::vector<uint8_t> &bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  out.resize(static_cast<size_t>(base64_encode(bytes.data(), static_cast<unsigned>(bytes.size()), &out[0])));
  return out;
}

TEST(VirtualPorts, ArrivalHookPushesDataForRegisteredPorts) {
  snprintf(THIS_APP_NAME, sizeof THIS_APP_NAME, "app1");
  TVcom *port = RDB_COM_MGNT_InitVirtualComPort("RS485-1");
  ASSERT_NE(port, nullptr);
  const std::string ok = "uartManager/app1/JSON/transparant/notification/RS485-1/data";
  auto hook = [](const std::string &topic, const std::string &json) {
    ttu::wire::Json j = ttu::wire::Parse(json);
    return VCOM_UserMqttArrivedUserCb(topic.c_str(), j.get());
  };
  const std::string three = B64({1, 2, 3});
  struct Case {
    std::string topic, json;
    int result;
    uint16_t waiting;  // bytes in the port's ring afterwards
  } cases[] = {
      {ok, R"({"status":"OK","port":"RS485-1","data":")" + three + "\"}", 1, 3},
      {ok, R"({"status":"FAIL","port":"RS485-1","data":")" + three + "\"}", 1, 3},
      {ok, R"({"status":"OK","port":"RS485-1"})", 1, 3},
      {ok, R"({"status":"OK","data":")" + three + "\"}", 1, 3},
      {ok, R"({"status":"OK","port":"RS485-2","data":")" + three + "\"}", 1, 3},
      {ok, R"({"status":"OK","port":"RS485-1","data":"%%%%"})", 1, 3},
      {ok, R"({"status":0,"port":"RS485-1","data":")" + three + "\"}", 1, 3},
      {"uartManager/app2/JSON/transparant/notification/RS485-1/data",
       R"({"status":"OK","port":"RS485-1","data":")" + three + "\"}", 0, 3},
      {"uartManager/app1/JSON/transparant/response/RS485-1/data",
       R"({"status":"OK","port":"RS485-1","data":")" + three + "\"}", 0, 3},
      {ok, R"({"status":"ok","port":"RS485-1","data":")" + three + "\"}", 1, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.topic + " " + c.json);
    EXPECT_EQ(hook(c.topic, c.json), c.result);
    EXPECT_EQ(GetUartBufferLeftCount(&port->rxBuffer), c.waiting);
  }
  EmptyUartBuffer(&port->rxBuffer);
  // A push of 2100 bytes keeps 2048: the ring's size, which reads as empty
  // again with the writer back at 0 (52 had all bytes been pushed).
  EXPECT_EQ(hook(ok, R"({"status":"OK","port":"RS485-1","data":")" + B64(Bytes(2100)) + "\"}"), 1);
  EXPECT_EQ(port->rxBuffer.writeIndex, 0);
  EXPECT_EQ(hook(ok, R"({"status":"OK","port":"RS485-1","data":")" + B64(Bytes(10)) + "\"}"), 1);
  EXPECT_EQ(PopAll(&port->rxBuffer), Bytes(10));
  EXPECT_EQ(VCOM_UserMqttArrivedUserCb(nullptr, nullptr), 0);
  EXPECT_EQ(VCOM_UserMqttArrivedUserCb(ok.c_str(), nullptr), 1);
}

}  // namespace
