// Internals of the 698 object RAM and its A-XDR transfer, shared by the two
// sources, the tests and the fuzz target: the slot layout, the request
// frame and data builders, and the answer readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ttuapp/hdb.h"

namespace ttu::hdb {

// ---- RAM --------------------------------------------------------------------

// Rows of the three blocks of g_objValDesc: [first, end).
constexpr int kEnergyFirst = 0, kEnergyEnd = 41;
constexpr int kDemandFirst = 41, kDemandEnd = 81;
constexpr int kInsFirst = 81, kInsEnd = OOP_OBJ_COUNT;

// A row's slot in valueArea. Slots follow each other without gaps; some are
// larger than their object's len.
struct Slot {
  uint16_t offset;
  uint16_t size;
};
Slot ObjectSlot(int row);

// Bytes of valueArea that belong to a slot: 0 to kSlotsEnd.
constexpr int kSlotsEnd = 4820;

// ---- Frames -------------------------------------------------------------------

// Big-endian object descriptors inside the object data.
inline void PutOad(uint8_t *p, uint32_t oad) {
  p[0] = static_cast<uint8_t>(oad >> 24);
  p[1] = static_cast<uint8_t>(oad >> 16);
  p[2] = static_cast<uint8_t>(oad >> 8);
  p[3] = static_cast<uint8_t>(oad);
}
inline uint32_t GetOad(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The next frame number of the process (the first is 1; wraps after 65535).
uint16_t NextFrameNumber();

// Writes the frame for data[0..length) with frame number `frame` into out
// (room for OOP_AXDR_HEADER + length bytes); returns its size.
size_t BuildFrame(uint8_t kind, uint16_t cls, uint16_t op, uint16_t frame, const uint8_t *data,
                  uint8_t length, uint8_t *out);

// Object data of a read request (9 bytes) and of a write request (12 + len
// bytes; out has room for 12 + 255 bytes). Return the sizes.
constexpr size_t kReadRequestSize = 9;
constexpr size_t kWriteRequestHead = 12;
size_t ReadRequest(uint32_t oad, uint8_t *out);
size_t WriteRequest(uint32_t oad, const uint8_t *value, uint8_t len, uint8_t *out);

// ---- Answers ----------------------------------------------------------------

// The data of an answer message of `size` bytes: *data points at byte 29 and
// the result is the answer's byte 28 bounded by the bytes after it; 0 for an
// answer of 29 bytes or fewer.
int AnswerData(const uint8_t *message, int size, const uint8_t **data);

// Stores the items of a read answer's data into their slots: item count,
// then per item the descriptor, a byte, a 16-bit number, the value length
// and the value. The walk ends at the count or at the first item the bytes
// do not hold whole; items of objects not in the table are skipped. Returns
// the number of items stored.
int StoreReadAnswer(const uint8_t *data, int length);

}  // namespace ttu::hdb
