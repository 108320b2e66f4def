// Message queues: sizes and console lines, the tick-counted time-outs,
// truncation, ring wrap-around and concurrent producers and consumers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ttuapp/osl.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time is cut to whole milliseconds, so 9.9 ms reads as 9. The steady clock cannot be set
// back, which keeps the result from going negative.
long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Lets a unique_ptr own a queue, so it is also deleted when an ASSERT returns early from a test.
// unique_ptr skips its deleter for a null pointer, as after a failed create.
struct QueueDeleter {
  void operator()(OslMsgQ *q) const { Osl_msgQDelete(q); }
};
using QueuePtr = std::unique_ptr<OslMsgQ, QueueDeleter>;

QueuePtr MakeQueue(int maxMsgs, int maxMsgLength) {
  return QueuePtr(Osl_msgQCreate(maxMsgs, maxMsgLength, 0));
}

}  // namespace

TEST(QueueTest, CreateAndDeletePrintTheirLines) {
  testing::internal::CaptureStdout();
  OslMsgQ *q = Osl_msgQCreate(2, 8, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "msgQCreate : maxMsgs=2  maxMsgLength=8 \n");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->maxMsgs, 2);
  EXPECT_EQ(q->msgLength, 8);
  EXPECT_EQ(q->readIndex, 0);
  EXPECT_EQ(q->writeIndex, 0);
  EXPECT_EQ(Osl_msgQNumMsgs(q), 0);

  ASSERT_EQ(Osl_msgQSend(q, "left", 4, 0), 0);  // discarded by delete
  testing::internal::CaptureStdout();
  EXPECT_EQ(Osl_msgQDelete(q), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "msgQDelete... \n");
}

TEST(QueueTest, NullHandlesFail) {
  char buffer[8];
  EXPECT_EQ(Osl_msgQSend(nullptr, "x", 1, 0), -1);
  EXPECT_EQ(Osl_msgQReceive(nullptr, buffer, sizeof(buffer), 0), -1);
  EXPECT_EQ(Osl_msgQDelete(nullptr), -1);
}

// n > 0: n tests and n pauses of 10 ms; 0: one test; < 0: one test, one pause.
TEST(QueueTest, SendToAFullQueueGivesUpAfterItsTimeOut) {
  QueuePtr q = MakeQueue(2, 8);
  ASSERT_EQ(Osl_msgQSend(q.get(), "one", 3, 0), 0);
  ASSERT_EQ(Osl_msgQSend(q.get(), "two", 3, 0), 0);
  EXPECT_EQ(Osl_msgQNumMsgs(q.get()), 2);

  struct Case {
    int timeout;
    long minMs, maxMs;
  };
  // Nominal waits are 0, 30, 10 and 10 ms. The lower bounds sit a little under them, the upper
  // ones leave room for a busy machine. -50 waits no longer than -1: the size of a negative value
  // does not count.
  for (const Case &c : {Case{0, 0, 5}, Case{3, 25, 200}, Case{-1, 8, 150}, Case{-50, 8, 150}}) {
    const auto start = Clock::now();
    EXPECT_EQ(Osl_msgQSend(q.get(), "three", 5, c.timeout), -1) << c.timeout;
    const long ms = MsSince(start);
    EXPECT_GE(ms, c.minMs) << "timeout " << c.timeout;
    EXPECT_LE(ms, c.maxMs) << "timeout " << c.timeout;
  }
  EXPECT_EQ(Osl_msgQNumMsgs(q.get()), 2);
}

TEST(QueueTest, ReceiveFromAnEmptyQueueGivesUpAfterItsTimeOut) {
  QueuePtr q = MakeQueue(2, 8);
  char buffer[8];
  struct Case {
    int timeout;
    long minMs, maxMs;
  };
  for (const Case &c : {Case{0, 0, 5}, Case{3, 25, 200}, Case{-1, 8, 150}}) {
    const auto start = Clock::now();
    EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), c.timeout), -1) << c.timeout;
    const long ms = MsSince(start);
    EXPECT_GE(ms, c.minMs) << "timeout " << c.timeout;
    EXPECT_LE(ms, c.maxMs) << "timeout " << c.timeout;
  }
}

TEST(QueueTest, ReceiveWaitsForAMessageSentLaterByAnotherThread) {
  QueuePtr q = MakeQueue(2, 8);
  // The sender needs no time-out, as a slot is free from the start. It sleeps 20 ms while the
  // receiver below may pause up to 50 times 10 ms, so the message comes well inside the wait.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Osl_msgQSend(q.get(), "late", 4, 0);
  });
  char buffer[8] = {};
  // EXPECT, not ASSERT: returning here would destroy a thread that is not joined, and that ends
  // the whole process.
  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 50), 4);
  EXPECT_EQ(std::string(buffer, 4), "late");
  sender.join();
}

TEST(QueueTest, SendWaitsForASlotFreedLaterByAnotherThread) {
  QueuePtr q = MakeQueue(1, 8);
  ASSERT_EQ(Osl_msgQSend(q.get(), "first", 5, 0), 0);
  std::thread receiver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    char buffer[8];
    Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 0);
  });
  // The only slot is taken, so this send can succeed only once the receiver has removed "first".
  EXPECT_EQ(Osl_msgQSend(q.get(), "second", 6, 50), 0);
  receiver.join();
  char buffer[8] = {};
  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 0), 6);
  EXPECT_EQ(std::string(buffer, 6), "second");
}

TEST(QueueTest, MessagesAreCutToTheSlotAndToTheReceiveBuffer) {
  QueuePtr q = MakeQueue(3, 8);
  // Twelve bytes go into an 8-byte slot: "89AB" is lost, yet the send still reports 0.
  ASSERT_EQ(Osl_msgQSend(q.get(), "0123456789AB", 12, 0), 0);
  ASSERT_EQ(Osl_msgQSend(q.get(), "", 0, 0), 0);
  ASSERT_EQ(Osl_msgQSend(q.get(), "abcdefgh", 8, 0), 0);

  char buffer[12];
  // The dots show how far a receive writes: 8 bytes arrive and the last 4 of the 12 stay as they
  // were.
  std::memset(buffer, '.', sizeof(buffer));
  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 0), 8);
  EXPECT_EQ(std::string(buffer, 12), "01234567....");

  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 0), 0);  // empty message

  // A buffer smaller than the message gets its size; the rest is dropped.
  std::memset(buffer, '.', sizeof(buffer));
  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, 3, 0), 3);
  EXPECT_EQ(std::string(buffer, 12), "abc.........");
  EXPECT_EQ(Osl_msgQNumMsgs(q.get()), 0);
}

TEST(QueueTest, IndexesWrapAndAFullCycleLeavesAnEmptyQueue) {
  QueuePtr q = MakeQueue(3, 4);
  char buffer[4];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Osl_msgQSend(q.get(), &i, sizeof(i), 0), 0);
  // Three sends bring writeIndex back to 0, where readIndex still stands. Equal indexes thus mean
  // full here and empty after the three receives below, so the indexes alone cannot tell the two
  // apart.
  EXPECT_EQ(q->writeIndex, 0);
  EXPECT_EQ(Osl_msgQSend(q.get(), buffer, 4, 0), -1);  // full
  for (int i = 0; i < 3; ++i) {
    int got = -1;
    ASSERT_EQ(Osl_msgQReceive(q.get(), &got, sizeof(got), 0), 4);
    EXPECT_EQ(got, i);
  }
  EXPECT_EQ(q->readIndex, 0);
  EXPECT_EQ(q->writeIndex, 0);
  EXPECT_EQ(Osl_msgQNumMsgs(q.get()), 0);
  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 0), -1);  // empty, not full

  // Two in, two out while the ring turns several times: FIFO order holds and
  // both indexes move on by two slots per round.
  int next_in = 0, next_out = 0;
  for (int round = 1; round <= 10; ++round) {
    for (int k = 0; k < 2; ++k, ++next_in) ASSERT_EQ(Osl_msgQSend(q.get(), &next_in, 4, 0), 0);
    for (int k = 0; k < 2; ++k, ++next_out) {
      int got = -1;
      ASSERT_EQ(Osl_msgQReceive(q.get(), &got, 4, 0), 4);
      EXPECT_EQ(got, next_out);
    }
    // Both indexes start the rounds at 0: after round 1 they are 2, after round 2 4 % 3 = 1, after
    // round 3 6 % 3 = 0.
    EXPECT_EQ(q->readIndex, round * 2 % 3);
    EXPECT_EQ(q->writeIndex, round * 2 % 3);
  }
}

TEST(QueueTest, ZeroSlotQueueIsAlwaysFull) {
  // Creating with no slots gives a handle, not null. A count of 0 is here both the maximum and the
  // empty state, so sends and receives fail alike.
  QueuePtr q = MakeQueue(0, 8);
  ASSERT_NE(q, nullptr);
  char buffer[8];
  EXPECT_EQ(Osl_msgQSend(q.get(), "x", 1, 0), -1);
  EXPECT_EQ(Osl_msgQReceive(q.get(), buffer, sizeof(buffer), 0), -1);
}

// Several senders and receivers on a small queue: every message arrives
// exactly once and each sender's messages arrive in order per receiver.
TEST(QueueTest, ConcurrentProducersAndConsumersLoseAndDuplicateNothing) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr int kPerProducer = 5000;
  struct Msg {
    int producer;
    int seq;
  };
  QueuePtr q = MakeQueue(64, sizeof(Msg));

  // One counter per message, at producer * 5000 + seq: producer 2 with seq 7 counts in element
  // 10007. The elements start at zero.
  std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
  std::atomic<bool> out_of_order{false};

  std::atomic<bool> producers_done{false};
  std::vector<std::thread> producers, consumers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int s = 0; s < kPerProducer; ++s) {
        const Msg m{p, s};
        while (Osl_msgQSend(q.get(), &m, sizeof(m), 1) != 0) {
        }
      }
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    consumers.emplace_back([&] {
      // Kept by each consumer for itself, as two consumers may handle messages in a different
      // order than they took them. -1 lets seq 0 pass. Gaps are fine, since other consumers take
      // the messages between.
      std::vector<int> last(kProducers, -1);
      for (;;) {
        Msg m{};
        const int n = Osl_msgQReceive(q.get(), &m, sizeof(m), 1);
        if (n < 0) {
          // The order of the two tests matters: once the flag is set no send can follow, so a
          // count of 0 read after it is final. Read the other way round, a message could slip in
          // between and stay behind.
          if (producers_done && Osl_msgQNumMsgs(q.get()) == 0) return;
          continue;
        }
        // Checked before use, because producer and seq index last and seen below.
        if (n != static_cast<int>(sizeof(m)) || m.producer < 0 || m.producer >= kProducers ||
            m.seq < 0 || m.seq >= kPerProducer) {
          ADD_FAILURE() << "bad message of " << n << " bytes";
          continue;
        }
        if (m.seq <= last[m.producer]) out_of_order = true;
        last[m.producer] = m.seq;
        ++seen[m.producer * kPerProducer + m.seq];
      }
    });
  }
  for (auto &t : producers) t.join();
  producers_done = true;
  for (auto &t : consumers) t.join();

  int missing = 0, duplicated = 0;
  for (auto &s : seen) {
    // Counted apart, so that one lost and one doubled message cannot cancel out.
    if (s == 0) ++missing;
    if (s > 1) ++duplicated;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(duplicated, 0);
  EXPECT_FALSE(out_of_order);
  EXPECT_EQ(Osl_msgQNumMsgs(q.get()), 0);
}
