// What the SOE forwarding task and the tests need of the SOE queues beyond
// the exported calls: reading a record without consuming it, consuming it
// afterwards, waiting for new records, and the allocator of the queues.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ttuapp/hdb.h"

namespace ttu::hdb {

// Bytes a queue copies for a record of this kind; 0 for an unknown kind.
size_t SoeRecordSize(uint8_t kind);

// Identifies the record a peek returned: its slot and the put that wrote it.
struct SoeTicket {
  uint16_t slot = 0;
  uint64_t put = 0;
};

// Copies the reader's next unread record of queue 0 to 2 without advancing
// the reader; false when there is none (or the arguments are out of range).
bool PeekNextSoe(int handle, int queue, TSoe *dest, SoeTicket *ticket);

// Marks the peeked record read. Does nothing when the ring has dropped it
// in the meantime (the reader then already stands on the oldest kept one).
void CommitSoe(int handle, int queue, const SoeTicket &ticket);

// Number of records added so far (also those put straight into the
// database's DI_EVT and ACTION queues); WaitForSoe returns once it differs
// from seen.
uint64_t SoeAddCount();
void WaitForSoe(uint64_t seen);  // also returns once RDB_SOE_Stop asked the task to end

// True once RDB_SOE_Stop has asked the forwarding task to end (until it has).
bool SoeStopRequested();

// Allocator of the queue memory (calloc semantics); tests replace it to make
// the initialisation fail.
using SoeAllocator = void *(*)(size_t count, size_t size);
void SetSoeAllocator(SoeAllocator alloc);

}  // namespace ttu::hdb
