// Reference operands of composite signals: points of the reference database
// by kind and 104 address, found again at every evaluation.
#include <optional>

#include "rdb/composite.h"
#include "rdb/reference.h"

namespace ttu::rdb {
namespace {

std::optional<RefKind> KindOf(uint8_t kind) {
  switch (kind) {
    case EXP_KIND_REF_YC: return RefKind::Telemetry;
    case EXP_KIND_REF_YX: return RefKind::Telesignal;
    case EXP_KIND_REF_YM: return RefKind::Counter;
    default: return std::nullopt;
  }
}

// A 104 address is 16 bits: a wider id names no point (it is not cut down
// onto another one).
RefPoint Find(TRefDb *db, uint8_t kind, int32_t addr) {
  const std::optional<RefKind> k = KindOf(kind);
  if (!db || !k || addr < 0 || addr > 0xFFFF) return {};
  return FindRefPoint(db, *k, static_cast<uint16_t>(addr));
}

}  // namespace

void *FindReferencePoint(TRefDb *db, uint8_t kind, int32_t addr) {
  return Find(db, kind, addr).item;
}

std::optional<double> ReferenceValue(TRefDb *db, uint8_t kind, int32_t addr) {
  const RefPoint p = Find(db, kind, addr);
  if (!p) return std::nullopt;
  return p.Value();
}

}  // namespace ttu::rdb
