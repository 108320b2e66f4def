// The A-XDR transfer of the 698 objects: the request frame with its
// process-wide frame number, the round trip on the framework connection,
// the single and block reads and writes, and the walk of a read answer.
#include <atomic>
#include <cstring>
#include <string>

#include "hdb/oop.h"
#include "ttuapp/mqtt.h"

namespace ttu::hdb {

namespace {

// Frame fields: names NUL-terminated in fixed places.
constexpr char kSourceName[] = "acMeter";     // bytes 5-12
constexpr char kDestName[] = "dataCenter";    // bytes 13-23
constexpr size_t kSourceAt = 5, kDestAt = 13, kOpAt = 24, kClassAt = 26, kLengthAt = 28;
static_assert(kSourceAt + sizeof kSourceName == kDestAt, "source name field");
static_assert(kDestAt + sizeof kDestName == kOpAt, "destination name field");
static_assert(kLengthAt + 1 == OOP_AXDR_HEADER, "data after the length byte");

constexpr int kAnswerCapacity = 512;  // bytes taken of an answer message

std::atomic<uint16_t> g_frameNumber{0};

void PutLe16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The single transfers of rows [first, end) in row order.
template <class Transfer>
void EachRow(int first, int end, Transfer transfer) {
  for (int row = first; row < end; ++row) transfer(g_objValDesc[row].oad);
}

}  // namespace

uint16_t NextFrameNumber() { return static_cast<uint16_t>(g_frameNumber.fetch_add(1) + 1); }

size_t BuildFrame(uint8_t kind, uint16_t cls, uint16_t op, uint16_t frame, const uint8_t *data,
                  uint8_t length, uint8_t *out) {
  memset(out, 0, OOP_AXDR_HEADER);
  out[0] = static_cast<uint8_t>(2 * kind + 1);
  PutLe16(out + 1, frame);
  memcpy(out + kSourceAt, kSourceName, sizeof kSourceName);
  memcpy(out + kDestAt, kDestName, sizeof kDestName);
  PutLe16(out + kOpAt, op);
  PutLe16(out + kClassAt, cls);
  out[kLengthAt] = length;
  if (length > 0) memcpy(out + OOP_AXDR_HEADER, data, length);
  return OOP_AXDR_HEADER + static_cast<size_t>(length);
}

size_t ReadRequest(uint32_t oad, uint8_t *out) {
  const uint8_t head[4] = {0x01, 0x00, 0x00, 0x01};
  memcpy(out, head, sizeof head);
  PutOad(out + 4, oad);
  out[8] = 0x00;
  return kReadRequestSize;
}

size_t WriteRequest(uint32_t oad, const uint8_t *value, uint8_t len, uint8_t *out) {
  ReadRequest(oad, out);
  out[9] = 0x00;
  out[10] = 0x03;
  out[11] = len;
  if (len > 0) memcpy(out + kWriteRequestHead, value, len);
  return kWriteRequestHead + len;
}

int AnswerData(const uint8_t *message, int size, const uint8_t **data) {
  *data = nullptr;
  if (!message || size <= static_cast<int>(kLengthAt)) return 0;
  // The length byte counts for no more than the bytes that came.
  const int after = size - OOP_AXDR_HEADER;
  const int n = message[kLengthAt] < after ? message[kLengthAt] : after;
  *data = message + OOP_AXDR_HEADER;
  return n;
}

int StoreReadAnswer(const uint8_t *data, int length) {
  if (!data || length < 1) return 0;
  constexpr int kItemHead = 8;  // descriptor, byte, 16-bit number, value length
  const int count = data[0];
  int at = 1, stored = 0;
  for (int i = 0; i < count && length - at >= kItemHead; ++i) {
    const uint32_t oad = GetOad(data + at);
    const int n = data[at + kItemHead - 1];
    at += kItemHead;
    if (n > length - at) break;  // the value runs past the bytes received
    stored += OOP_SetObjValue(oad, data + at, n);
    at += n;
  }
  return stored;
}

}  // namespace ttu::hdb

using namespace ttu::hdb;

extern "C" {

TTU_API int32_t MQTT_AXDR_DBC_SRD(uint8_t kind, uint16_t cls, uint16_t op, uint8_t length,
                                  const uint8_t *data, uint8_t *answerLength,
                                  uint8_t *answerData, int32_t timeoutMs) {
  if (answerLength) *answerLength = 0;
  if (length > 0 && !data) return 0;
  uint8_t frame[OOP_AXDR_HEADER + OOP_AXDR_DATA_MAX];
  const size_t size = BuildFrame(kind, cls, op, NextFrameNumber(), data, length, frame);
  const std::string topic = std::string(GetThisAppName()) + "/dataCenter/A-XDR";
  uint8_t answer[kAnswerCapacity];
  int answerSize = sizeof answer;
  const int result = MQTT_SendRequestAXDRData(topic.c_str(), 0, frame, static_cast<int>(size),
                                              answer, &answerSize, timeoutMs);
  if (!result) return 0;
  const uint8_t *body;
  const int n = AnswerData(answer, answerSize, &body);
  if (answerLength) *answerLength = static_cast<uint8_t>(n);
  if (answerData && n > 0) memcpy(answerData, body, static_cast<size_t>(n));
  return result;
}

TTU_API int32_t OOP_ReadSingleFromDB(uint32_t oad) {
  uint8_t request[kReadRequestSize];
  ReadRequest(oad, request);
  uint8_t n = 0;
  uint8_t answer[OOP_AXDR_DATA_MAX];
  if (!MQTT_AXDR_DBC_SRD(OOP_AXDR_KIND, OOP_AXDR_CLASS, OOP_AXDR_READ, kReadRequestSize, request,
                         &n, answer, OOP_TRANSFER_TIMEOUT))
    return 0;
  StoreReadAnswer(answer, n);
  return 1;
}

TTU_API int32_t OOP_WriteSingleToDB(uint32_t oad) {
  uint8_t value[OOP_AXDR_DATA_MAX];
  int32_t len = 0;
  // An object without a slot has nothing to write: nothing is sent.
  if (!OOP_GetObjValue(oad, value, &len)) return 0;
  uint8_t request[kWriteRequestHead + OOP_AXDR_DATA_MAX];
  const size_t size = WriteRequest(oad, value, static_cast<uint8_t>(len), request);
  uint8_t n = 0;
  uint8_t answer[OOP_AXDR_DATA_MAX];
  return MQTT_AXDR_DBC_SRD(OOP_AXDR_KIND, OOP_AXDR_CLASS, OOP_AXDR_WRITE,
                           static_cast<uint8_t>(size), request, &n, answer, OOP_TRANSFER_TIMEOUT);
}

TTU_API int32_t OOP_ReadEnergyBlockFromDB(void) {
  EachRow(kEnergyFirst, kEnergyEnd, OOP_ReadSingleFromDB);
  return 1;
}

TTU_API int32_t OOP_ReadDemandBlockFromDB(void) {
  EachRow(kDemandFirst, kDemandEnd, OOP_ReadSingleFromDB);
  return 1;
}

TTU_API int32_t OOP_ReadInsBlockFromDB(void) {
  EachRow(kInsFirst, kInsEnd, OOP_ReadSingleFromDB);
  return 1;
}

TTU_API int32_t OOP_WriteEnergyBlockToDB(void) {
  EachRow(kEnergyFirst, kEnergyEnd, OOP_WriteSingleToDB);
  return 1;
}

TTU_API int32_t OOP_WriteDemandBlockToDB(void) {
  EachRow(kDemandFirst, kDemandEnd, OOP_WriteSingleToDB);
  return 1;
}

TTU_API int32_t OOP_WriteInsBlockToDB(void) {
  EachRow(kInsFirst, kInsEnd, OOP_WriteSingleToDB);
  return 1;
}

}  // extern "C"
