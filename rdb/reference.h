// Reference databases inside the library.
//
// For the library's own users of reference points (the composite signals,
// whose address-0 operands name a reference point by kind and 104 address):
// FindRefPoint gives the same point as RDBRef_GetYcItemByAddr,
// RDBRef_GetYxItemByAddr and RDBRef_GetYmItemByAddr (the first point of the
// kind with the address, in array order), with its value read by kind.
// Lookups are linear, allocate nothing and take no lock; the records live
// as long as the database (never freed).
//
// For the second form: the tag tables of TRefDbV2 devices, kept beside the
// device records (not inside "userdefine") and found from an element of a
// database's device array.
#pragma once

#include <cstdint>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

enum class RefKind : uint8_t {
  Telemetry,   // TRefYcItem (dataset "YC")
  Telesignal,  // TRefYxItem (dataset "YX")
  Counter,     // TRefYmItem (dataset "DD")
};

// A reference point found by kind and address; item is null when none.
struct RefPoint {
  RefKind kind = RefKind::Telemetry;
  void *item = nullptr;  // TRefYcItem, TRefYxItem or TRefYmItem, by kind

  explicit operator bool() const { return item != nullptr; }
  // The point's value (a telesignal's state widened); 0 when not found.
  double Value() const;
};

// The first point of the kind whose addr is addr (compared as int16); not
// found for a null database.
RefPoint FindRefPoint(TRefDb *db, RefKind kind, uint16_t addr);

// Records the tag tables of a TRefDbV2 device array (tags[i] for devs[i],
// null for a device whose model is not defined). The arrays stay valid for
// the life of the process.
void KeepDeviceTags(const T104DevItem *devs, int32_t count, TRefV2DevTags *const *tags);

// The tag tables of a device of a recorded array, or null (a device without
// a defined model, or a record that is not an element of such an array).
TRefV2DevTags *DeviceTags(const T104DevItem *dev);

// Forgets the tag tables recorded for a device array (for a caller that
// frees the database it loaded, such as a fuzz target).
void ForgetDeviceTags(const T104DevItem *devs);

}  // namespace ttu::rdb
