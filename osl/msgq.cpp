// Fixed-slot message queues. The public OslMsgQ is the first member of a
// private record that also holds the queue's lock; the lock covers each test
// of the ring and the copy that follows, never the 10 ms pauses between tests.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "ttuapp/osl.h"
#include "osl/console.h"

namespace {

struct Queue {
  OslMsgQ q;  // must stay first: handles are &Queue::q
  std::mutex lock;
};
static_assert(std::is_standard_layout<Queue>::value, "OslMsgQ* and Queue* must interconvert");

Queue *FromHandle(OslMsgQ *q) { return reinterpret_cast<Queue *>(q); }

bool Full(const OslMsgQ &q) { return q.count >= q.maxMsgs; }
bool Empty(const OslMsgQ &q) { return q.count <= 0; }

// Retries `attempt` under the queue lock until it succeeds or the time-out
// rule gives up: 0 means one test only; n > 0 means at most n tests and n
// pauses of one tick; a negative value means one test and one pause.
template <typename Attempt>
bool WithRetry(Queue *queue, int timeout, Attempt attempt) {
  int pauses = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      if (attempt(queue->q)) return true;
    }
    if (timeout == 0) return false;
    Osl_Delay(1);
    if (++pauses >= timeout) return false;
  }
}

}  // namespace

extern "C" {

OslMsgQ *Osl_msgQCreate(int maxMsgs, int maxMsgLength, int /*options*/) {
  const uint16_t slots = static_cast<uint16_t>(maxMsgs);
  const uint16_t length = static_cast<uint16_t>(maxMsgLength);
  Queue *queue = new (std::nothrow) Queue{};
  unsigned char *storage = new (std::nothrow) unsigned char[static_cast<size_t>(slots) * length]();
  uint16_t *lengths = new (std::nothrow) uint16_t[slots]();
  if (queue == nullptr || storage == nullptr || lengths == nullptr) {
    delete queue;
    delete[] storage;
    delete[] lengths;
    return nullptr;
  }
  queue->q.storage = storage;
  queue->q.lengths = lengths;
  queue->q.msgLength = length;
  queue->q.maxMsgs = slots;
  ttu::ConsolePrintf("msgQCreate : maxMsgs=%d  maxMsgLength=%d \n", maxMsgs, maxMsgLength);
  return &queue->q;
}

int Osl_msgQSend(OslMsgQ *q, const void *buffer, unsigned int nBytes, int timeout) {
  if (q == nullptr) return -1;
  const bool stored = WithRetry(FromHandle(q), timeout, [&](OslMsgQ &m) {
    if (Full(m)) return false;
    const uint16_t len = static_cast<uint16_t>(std::min<unsigned int>(nBytes, m.msgLength));
    if (len > 0) {
      std::memcpy(m.storage + static_cast<size_t>(m.writeIndex) * m.msgLength, buffer, len);
    }
    m.lengths[m.writeIndex] = len;
    if (++m.writeIndex >= m.maxMsgs) m.writeIndex = 0;
    ++m.count;
    return true;
  });
  return stored ? 0 : -1;
}

// Copies at most maxNBytes of the oldest message and returns the number of
// bytes copied; the rest of a longer message is dropped with it.
int Osl_msgQReceive(OslMsgQ *q, void *buffer, unsigned int maxNBytes, int timeout) {
  if (q == nullptr) return -1;
  int copied = -1;
  WithRetry(FromHandle(q), timeout, [&](OslMsgQ &m) {
    if (Empty(m)) return false;
    const uint16_t len =
        static_cast<uint16_t>(std::min<unsigned int>(m.lengths[m.readIndex], maxNBytes));
    if (len > 0) {
      std::memcpy(buffer, m.storage + static_cast<size_t>(m.readIndex) * m.msgLength, len);
    }
    if (++m.readIndex >= m.maxMsgs) m.readIndex = 0;
    --m.count;
    copied = len;
    return true;
  });
  return copied;
}

int Osl_msgQNumMsgs(OslMsgQ *q) {
  if (q == nullptr) return -1;
  Queue *queue = FromHandle(q);
  std::lock_guard<std::mutex> guard(queue->lock);
  return q->count;
}

int Osl_msgQDelete(OslMsgQ *q) {
  if (q == nullptr) return -1;
  ttu::ConsolePrintf("msgQDelete... \n");
  delete[] q->storage;
  delete[] q->lengths;
  delete FromHandle(q);
  return 0;
}

}  // extern "C"
