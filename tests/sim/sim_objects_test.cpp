// ttusim's A-XDR object reads and writes, spoken to as raw frames: answer
// topics and frames, the table of values and its commands, frames that are
// not answered, and faults on the two services.
#include <string>

#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// A request frame: kind 03, frame number, 00 00, the names, operation, class
// 5, data length and data.
std::string Frame(unsigned number, int op, const std::string &data, int kind = 0x03) {
  std::string f = Bytes({kind, static_cast<int>(number & 0xFF), static_cast<int>(number >> 8), 0, 0});
  f += std::string("acMeter", 8) + std::string("dataCenter", 11);
  f += Bytes({op, 0, 5, 0, static_cast<int>(data.size())});
  return f + data;
}

const std::string kOad = Bytes({0x20, 0x00, 0x02, 0x00});
std::string ReadData(const std::string &oad = kOad) { return Bytes({1, 0, 0, 1}) + oad + Bytes({0}); }
std::string WriteData(const std::string &value, const std::string &oad = kOad) {
  return Bytes({1, 0, 0, 1}) + oad + Bytes({0, 0, 3, static_cast<int>(value.size())}) + value;
}

class SimObjects : public SimFixture {
 protected:
  void startObjects() {
    start();
    peer_->subscribe("dataCenter/+/A-XDR");
    peer_->subscribe("+/+/dataCenter/+/A-XDR");
  }
  // The answer carrying frame number `number` on topic, or an empty payload.
  std::string answerOf(const std::string &topic, unsigned number,
                       milliseconds timeout = seconds(3)) {
    Msg m = peer_->waitTopic(topic, timeout, [&](const Msg &a) {
      if (a.payload.size() < 3) return false;
      const unsigned lo = static_cast<unsigned char>(a.payload[1]);
      const unsigned hi = static_cast<unsigned char>(a.payload[2]);
      return (lo | hi << 8) == number;
    });
    return m.payload;
  }
  Json command(const std::string &cmd) {
    Json ack = peer_->control(cmd);
    EXPECT_TRUE(ack) << sim_.output();
    return ack;
  }
};

TEST_F(SimObjects, WriteThenReadAnswers) {
  startObjects();
  const std::string value = Bytes({0xDE, 0xAD, 0xBE, 0xEF});
  const std::string write = Frame(0x1234, 17, WriteData(value));
  peer_->publish("app9/dataCenter/A-XDR", write);
  std::string a = answerOf("dataCenter/app9/A-XDR", 0x1234);
  ASSERT_FALSE(a.empty()) << sim_.output();
  // The request's bytes 1-27, bit 0 of byte 0 cleared, one item with result 0.
  EXPECT_EQ(a, Bytes({0x02}) + write.substr(1, 27) + Bytes({6, 1}) + kOad + Bytes({0}));
  Json ack = command(R"({"cmd":"object","oad":"20000200"})");
  EXPECT_EQ(Str(ack.get(), "value"), "DEADBEEF");

  const std::string read = Frame(0x1235, 16, ReadData());
  peer_->publish("app9/dataCenter/A-XDR", read);
  a = answerOf("dataCenter/app9/A-XDR", 0x1235);
  EXPECT_EQ(a, Bytes({0x02}) + read.substr(1, 27) + Bytes({13, 1}) + kOad + Bytes({1, 0, 0, 4}) +
                   value);

  // An object the table does not hold: no item.
  const std::string other = Frame(7, 16, ReadData(Bytes({0x00, 0x10, 0x02, 0x00})));
  peer_->publish("app9/dataCenter/A-XDR", other);
  EXPECT_EQ(answerOf("dataCenter/app9/A-XDR", 7), Bytes({0x02}) + other.substr(1, 27) + Bytes({1, 0}));

  // Trans mode: the two leading levels stay in front of the answer topic.
  peer_->publish("U/T/app9/dataCenter/A-XDR", Frame(8, 16, ReadData()));
  EXPECT_FALSE(answerOf("U/T/dataCenter/app9/A-XDR", 8).empty());
}

TEST_F(SimObjects, FramesThatAreNotAnswered) {
  startObjects();
  const std::string cases[] = {
      Frame(1, 16, ReadData(), 0x02),                  // a response, not a request
      Frame(2, 16, ReadData()).substr(0, 28),          // no length byte
      Frame(3, 16, ReadData()).substr(0, 35),          // length byte beyond the frame
      Frame(4, 16, ReadData().substr(0, 8)),           // read data too short
      Frame(5, 17, WriteData("abc").substr(0, 13)),    // value beyond the data
  };
  for (const std::string &f : cases) peer_->publish("app9/dataCenter/A-XDR", f);
  peer_->publish("app9/dataCenter/A-XDR", Frame(6, 18, ReadData()));  // unknown operation
  Json stats = settle();
  for (const Msg &m : peer_->answers()) ADD_FAILURE() << "answered on " << m.topic;
  EXPECT_EQ(Num(stats.get(), {"invalid"}), 5);
  EXPECT_EQ(Num(stats.get(), {"unknown"}), 1);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/getObject", "received"}), 0);
}

TEST_F(SimObjects, ValueCommands) {
  startObjects();
  struct Case {
    const char *cmd;
    bool ok;
    const char *value;  // "value" of the ack ("" for null) when ok
  } cases[] = {
      {R"({"cmd":"object","oad":"200F0200","value":"1388"})", true, "1388"},
      {R"({"cmd":"object","oad":537854464})", true, "1388"},  // 0x200F0200 as a number
      {R"({"cmd":"object","oad":"200f0200","value":"abcd"})", true, "ABCD"},
      {R"({"cmd":"object","oad":"200F0200","value":null})", true, ""},
      {R"({"cmd":"object","oad":"200F02"})", false, nullptr},
      {R"({"cmd":"object","oad":-1})", false, nullptr},
      {R"({"cmd":"object","oad":"200F0200","value":"123"})", false, nullptr},
      {R"({"cmd":"object","oad":"200F0200","value":7})", false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cmd);
    Json ack = command(c.cmd);
    EXPECT_EQ(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")), c.ok) << Str(ack.get(), "error");
    if (c.ok) {
      EXPECT_EQ(Str(ack.get(), "oad"), "200F0200");
      EXPECT_EQ(Str(ack.get(), "value"), c.value);
    }
  }
  // At most 246 bytes: one answer item must fit the 255 data bytes.
  const std::string longest(246 * 2, 'A');
  Json ack = command(R"({"cmd":"object","oad":1,"value":")" + longest + "\"}");
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));
  ack = command(R"({"cmd":"object","oad":1,"value":")" + longest + "AA\"}");
  EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(ack.get(), "ok")));

  command(R"({"cmd":"object","oad":"00100200","value":"01"})");
  ack = command(R"({"cmd":"objects"})");
  const cJSON *all = cJSON_GetObjectItem(ack.get(), "objects");
  EXPECT_EQ(cJSON_GetArraySize(all), 2);
  EXPECT_EQ(Str(all, "00100200"), "01");
  ack = command(R"({"cmd":"objects","clear":true})");
  ack = command(R"({"cmd":"objects"})");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(ack.get(), "objects")), 0);
}

TEST_F(SimObjects, Faults) {
  startObjects();
  command(R"({"cmd":"object","oad":"20000200","value":"0102"})");
  command(R"({"cmd":"fault","service":"getObject","mode":"token","count":1})");
  peer_->publish("app9/dataCenter/A-XDR", Frame(10, 16, ReadData()));
  EXPECT_FALSE(answerOf("dataCenter/app9/A-XDR", 11).empty()) << sim_.output();

  command(R"({"cmd":"fault","service":"getObject","mode":"status","count":1})");
  peer_->publish("app9/dataCenter/A-XDR", Frame(20, 16, ReadData()));
  const std::string empty = answerOf("dataCenter/app9/A-XDR", 20);
  ASSERT_EQ(empty.size(), 29u);
  EXPECT_EQ(empty[28], 0);

  command(R"({"cmd":"fault","service":"dataCenter/setObject","mode":"drop","count":1})");
  peer_->publish("app9/dataCenter/A-XDR", Frame(30, 17, WriteData("x")));
  peer_->publish("app9/dataCenter/A-XDR", Frame(31, 17, WriteData("y")));
  EXPECT_FALSE(answerOf("dataCenter/app9/A-XDR", 31).empty());
  EXPECT_TRUE(answerOf("dataCenter/app9/A-XDR", 30, milliseconds(200)).empty());
  Json stats = settle();
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/setObject", "received"}), 2);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/setObject", "answered"}), 1);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/getObject", "answered"}), 2);
}

}  // namespace
}  // namespace simtest
