// The slot arithmetic both 104 journals share: the next slot, the advance
// with its wrap, and the number of items the text files list. A write index
// out of range (a damaged image, a global changed by hand) is taken as a
// wrapped journal whose next entry goes to slot 0.
#pragma once

#include <cstdint>

#include "ttuapp/hdb.h"

namespace ttu::hdb {

constexpr uint16_t kJournalItems = HDB104_JOURNAL_ITEMS;

template <class Journal>
void MendIndex(Journal &j) {
  if (j.index >= kJournalItems) {
    j.index = 0;
    j.wrapped = 1;
  }
}

// The item the next entry goes into.
template <class Journal>
auto &NextSlot(Journal &j) {
  MendIndex(j);
  return j.items[j.index];
}

// Moves past the slot NextSlot gave.
template <class Journal>
void Advance(Journal &j) {
  j.index = static_cast<uint16_t>(j.index + 1);
  MendIndex(j);
}

// Items in use: all of them once wrapped, else those below the write index.
template <class Journal>
int ItemsInUse(const Journal &j) {
  return (j.wrapped || j.index >= kJournalItems) ? kJournalItems : j.index;
}

}  // namespace ttu::hdb
