// The 698 object transfer over a real broker against ttusim's data center:
// the read and write frames byte for byte, frame numbers, the blocks in row
// order, an unanswered read, answers that lie about their lengths or carry
// unknown items (played by ttusim's responder), and trans mode.
#include <string>
#include <vector>

#include "tests/mqtt/mqtt_fixture.h"
#include "ttuapp/hdb.h"

namespace {

using namespace mqtttest;
using Bytes = std::vector<uint8_t>;

constexpr const char *kRequestTopic = "app1/dataCenter/A-XDR";

std::string Hex(const Bytes &b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t v : b) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

Bytes Of(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Frame bytes 0-27 with frame number `frame`: kind byte, number, 00 00, the
// two names, operation and class.
Bytes Header(uint8_t kind, unsigned frame, uint8_t op) {
  return Concat({{kind, static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8), 0, 0},
                 Of(std::string("acMeter", 8)),
                 Of(std::string("dataCenter", 11)),
                 {op, 0, 5, 0}});
}

Bytes Prefix(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

Bytes Slot(uint32_t oad, int size) {
  const TObjValItem *item = OOP_FindObjValItem(oad);
  return item ? Bytes(item->value, item->value + size) : Bytes{};
}

Bytes Ram() { return Bytes(g_pSCU_Ram->valueArea, g_pSCU_Ram->valueArea + OOP_VALUE_AREA); }

Bytes Counting(uint8_t first, int n) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
  return b;
}

class OopTransfer : public MqttTest {
 protected:
  void StartWithRam() {
    Start();
    peer->subscribe(transPrefix + kRequestTopic);
    ASSERT_EQ(OOP_InitScuRam(), 1);
  }

  // The request frames the app has sent so far (waiting for at least n).
  std::vector<Bytes> Frames(size_t n) {
    std::vector<Bytes> frames;
    WaitUntil(
        [&] {
          frames.clear();
          for (const Message &m : peer->messages())
            if (m.topic == transPrefix + kRequestTopic) frames.push_back(Of(m.payload));
          return frames.size() >= n;
        },
        seconds(5));
    return frames;
  }

  void SetSimValue(uint32_t oad, const Bytes &value) {
    char key[9];
    snprintf(key, sizeof key, "%08X", oad);
    Control(std::string(R"({"cmd":"object","oad":")") + key + R"(","value":")" + Hex(value) +
            "\"}");
  }

  std::string SimValue(uint32_t oad) {
    char key[9];
    snprintf(key, sizeof key, "%08X", oad);
    Json ack = Control(std::string(R"({"cmd":"object","oad":")") + key + "\"}");
    return Str(ack.get(), "value");
  }

  // The next answer to the app's A-XDR request: the given bytes, with the
  // request's frame number put into bytes 1 and 2 by ttusim.
  void AnswerOnceWith(const Bytes &answer) {
    Control(std::string(R"({"cmd":"respond","topic":")") + kRequestTopic + R"(","count":1,"axdr":")" +
            Hex(answer) + "\"}");
  }
};

TEST_F(OopTransfer, ReadAndWriteFramesByteForByte) {
  StartWithRam();
  const Bytes fromSim = Counting(0x01, 16);
  SetSimValue(0x20000200, fromSim);

  ASSERT_EQ(OOP_ReadSingleFromDB(0x20000200), 1) << sim.output();
  EXPECT_EQ(Slot(0x20000200, 16), fromSim);
  std::vector<Bytes> frames = Frames(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(Hex(frames[0]),
            Hex(Concat({Header(0x03, 1, 16), {9, 0x01, 0x00, 0x00, 0x01, 0x20, 0x00, 0x02, 0x00,
                                              0x00}})));

  const Bytes mine = Counting(0xA0, 16);
  ASSERT_EQ(OOP_SetObjValue(0x20000200, mine.data(), 16), 1);
  ASSERT_EQ(OOP_WriteSingleToDB(0x20000200), 1);
  frames = Frames(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Hex(frames[1]),
            Hex(Concat({Header(0x03, 2, 17),
                        {28, 0x01, 0x00, 0x00, 0x01, 0x20, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 16},
                        mine})));
  EXPECT_EQ(SimValue(0x20000200), Hex(mine));
}

TEST_F(OopTransfer, WritingAnUnknownObjectSendsNothing) {
  StartWithRam();
  EXPECT_EQ(OOP_WriteSingleToDB(0x12345678), 0);
  ASSERT_EQ(OOP_ReadSingleFromDB(0x00100200), 1);
  const std::vector<Bytes> frames = Frames(1);
  Settle();
  ASSERT_EQ(Frames(1).size(), 1u);  // the read only, carrying the first number
  EXPECT_EQ(frames[0][1], 1);
  EXPECT_EQ(frames[0][24], 16);
  Json all = Control(R"({"cmd":"objects"})");
  EXPECT_EQ(Print(cJSON_GetObjectItem(all.get(), "objects")), "{}");
}

TEST_F(OopTransfer, UnansweredReadReturnsZeroAndChangesNothing) {
  StartWithRam();
  SetSimValue(0x00100200, Counting(0x40, 28));
  Control(R"({"cmd":"fault","service":"getObject","mode":"drop","count":1})");
  const Bytes before = Ram();
  const auto t0 = steady_clock::now();
  EXPECT_EQ(OOP_ReadSingleFromDB(0x00100200), 0);
  const long long ms = MsSince(t0);
  EXPECT_GE(ms, 2000);  // its 3000 ms time-out, generously
  EXPECT_LT(ms, 20000);
  EXPECT_EQ(Ram(), before);

  // The number advanced all the same; the next read is answered.
  ASSERT_EQ(OOP_ReadSingleFromDB(0x00100200), 1);
  EXPECT_EQ(Slot(0x00100200, 28), Counting(0x40, 28));
  const std::vector<Bytes> frames = Frames(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][1], 1);
  EXPECT_EQ(frames[1][1], 2);
}

TEST_F(OopTransfer, BlocksRunEveryRowInOrderWithConsecutiveNumbers) {
  StartWithRam();
  // Values for one row of each block; ttusim answers the others without items.
  const Bytes energy = Counting(0x10, 28), demand = Counting(0x20, 68), ins = Counting(0x30, 52);
  SetSimValue(0x00100200, energy);
  SetSimValue(0x10A30200, demand);
  SetSimValue(0x20340400, ins);
  const Bytes before = Ram();

  EXPECT_EQ(OOP_ReadEnergyBlockFromDB(), 1);
  EXPECT_EQ(OOP_ReadDemandBlockFromDB(), 1);
  EXPECT_EQ(OOP_ReadInsBlockFromDB(), 1);
  EXPECT_EQ(Slot(0x00100200, 28), energy);
  EXPECT_EQ(Slot(0x10A30200, 68), demand);
  EXPECT_EQ(Slot(0x20340400, 52), ins);
  // Nothing else changed: the three slots restored give the RAM before.
  Bytes after = Ram();
  const uint32_t changed[] = {0x00100200, 0x10A30200, 0x20340400};
  for (uint32_t oad : changed) {
    const TObjValItem *item = OOP_FindObjValItem(oad);
    const size_t at = static_cast<size_t>(item->value - g_pSCU_Ram->valueArea);
    std::copy(before.begin() + at, before.begin() + at + item->desc->len, after.begin() + at);
  }
  EXPECT_EQ(after, before);

  EXPECT_EQ(OOP_WriteEnergyBlockToDB(), 1);
  EXPECT_EQ(OOP_WriteDemandBlockToDB(), 1);
  EXPECT_EQ(OOP_WriteInsBlockToDB(), 1);

  const std::vector<Bytes> frames = Frames(2 * 107);
  ASSERT_EQ(frames.size(), 2u * 107);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Bytes &f = frames[i];
    const uint32_t oad = g_objValDesc[i % 107].oad;
    ASSERT_GE(f.size(), 37u);
    EXPECT_EQ(f[1] | f[2] << 8, static_cast<int>(i + 1));
    EXPECT_EQ(f[24], i < 107 ? 16 : 17);
    EXPECT_EQ(static_cast<uint32_t>(f[33]) << 24 | f[34] << 16 | f[35] << 8 | f[36], oad);
  }
  // The data center now holds every object as the RAM has it.
  Json all = Control(R"({"cmd":"objects"})");
  const cJSON *objects = cJSON_GetObjectItem(all.get(), "objects");
  EXPECT_EQ(cJSON_GetArraySize(objects), 107);
  for (int i = 0; i < 107; ++i) {
    char key[9];
    snprintf(key, sizeof key, "%08X", g_objValDesc[i].oad);
    EXPECT_EQ(Str(objects, key), Hex(Slot(g_objValDesc[i].oad, g_objValDesc[i].len))) << key;
  }
}

// One answer item: descriptor, a byte, a 16-bit number, length, value.
Bytes Item(uint32_t oad, const Bytes &value, int claimed = -1) {
  return Concat({{static_cast<uint8_t>(oad >> 24), static_cast<uint8_t>(oad >> 16),
                  static_cast<uint8_t>(oad >> 8), static_cast<uint8_t>(oad), 0x01, 0x00, 0x00,
                  static_cast<uint8_t>(claimed < 0 ? value.size() : claimed)},
                 value});
}

TEST_F(OopTransfer, AnswerWalksOverTheWire) {
  StartWithRam();
  const Bytes v2 = {0x11, 0x22}, v4 = {0xA1, 0xA2, 0xA3, 0xA4};
  const Bytes two = Concat({{2}, Item(0x12345678, v4), Item(0x20000400, v2)});
  struct Case {
    const char *what;
    Bytes answer;
    Bytes row82;  // first 2 bytes of 0x20000400 afterwards
    Bytes row84;  // the 4 bytes of 0x20010600 afterwards
  } cases[] = {
      {"an unknown item, then a known one",
       Concat({Header(0x02, 0, 16), {static_cast<uint8_t>(two.size())}, two}), v2, {1, 0, 0, 0}},
      {"length byte claims 200, the data hold two items",
       Concat({Header(0x02, 0, 16), {200}, {2}, Item(0x20010600, v4), Item(0x20000400, v2)}), v2,
       v4},
      {"value length beyond the bytes received",
       Concat({Header(0x02, 0, 16), {11}, {1}, Item(0x20000400, v2, 64)}), {1, 0}, {1, 0, 0, 0}},
      {"short frame", Concat({Header(0x02, 0, 16)}), {1, 0}, {1, 0, 0, 0}},
      {"frame of 20 bytes", Prefix(Header(0x02, 0, 16), 20), {1, 0}, {1, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(g_pSCU_Ram->valueArea, 0, OOP_VALUE_AREA);
    TestDebugRam(g_pSCU_Ram);
    AnswerOnceWith(c.answer);
    EXPECT_EQ(OOP_ReadSingleFromDB(0x20000400), 1) << sim.output();
    EXPECT_EQ(Slot(0x20000400, 2), c.row82);
    EXPECT_EQ(Slot(0x20010600, 4), c.row84);
  }
}

TEST_F(OopTransfer, AnswerLengthOfTheFrameCall) {
  StartWithRam();
  const uint8_t request[2] = {0xAB, 0xCD};
  uint8_t n = 0xEE, data[255];
  struct Case {
    const char *what;
    Bytes answer;
    Bytes data;
  } cases[] = {
      {"28 bytes", Header(0x02, 0, 16), {}},
      {"29 bytes, length 0", Concat({Header(0x02, 0, 16), {0}}), {}},
      {"length 3 of 5 bytes", Concat({Header(0x02, 0, 16), {3, 7, 8, 9, 10, 11}}), {7, 8, 9}},
      {"length 200 of 2 bytes", Concat({Header(0x02, 0, 16), {200, 7, 8}}), {7, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    AnswerOnceWith(c.answer);
    memset(data, 0xEE, sizeof data);
    ASSERT_EQ(MQTT_AXDR_DBC_SRD(1, 5, 16, 2, request, &n, data, 3000), 1) << sim.output();
    EXPECT_EQ(Bytes(data, data + n), c.data);
    EXPECT_EQ(data[n], 0xEE);
  }
  // Time-out 0 waits for nothing: not answered, length 0.
  n = 0xEE;
  EXPECT_EQ(MQTT_AXDR_DBC_SRD(1, 5, 16, 2, request, &n, data, 0), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(OopTransfer, TransModeTopics) {
  DBC_SetRunMode(1);
  transPrefix = "USERID/TTUID/";
  StartWithRam();
  SetSimValue(0x200F0200, {0x13, 0x88});
  ASSERT_EQ(OOP_ReadSingleFromDB(0x200F0200), 1) << sim.output();
  EXPECT_EQ(Slot(0x200F0200, 2), (Bytes{0x13, 0x88}));
  EXPECT_EQ(Frames(1).size(), 1u);  // on USERID/TTUID/app1/dataCenter/A-XDR
  DBC_SetRunMode(0);
}

}  // namespace
