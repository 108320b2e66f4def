// Internals of the composite-signal engine shared by its reader and its
// evaluator: the chain of signals, the reference database given to
// EXP_Init, point resolution, and the lookups of reference operands.
#pragma once

#include <cstdint>
#include <optional>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

// Head of the chain of signals in file order, and the reference database
// of the operands with address 0 (may be null).
extern TExpList *exp_head;
extern TRefDb *g_RefDB;

// Resolves an address, point type and id into out (item found now, or
// null); false when they name no point.
bool ResolvePoint(int32_t addr, int32_t type, int32_t id, TExpPoint &out);

// The live local item a point names, looked up by key (null when absent
// or when the point is not of that kind).
TYcItem *LocalYc(const TExpPoint &p);
struct LocalYxItem {
  TDevInst *inst = nullptr;
  TYxItem *item = nullptr;
};
LocalYxItem LocalYx(const TExpPoint &p);

// Reference operands: the point of db of a kind (EXP_KIND_REF_*) with a
// 104 address, or null (also for a null db and for addresses that are not
// 104 addresses); and the current value of such a point (nothing when
// there is none): telemetry and counters as they are held, telesignals as
// their state.
void *FindReferencePoint(TRefDb *db, uint8_t kind, int32_t addr);
std::optional<double> ReferenceValue(TRefDb *db, uint8_t kind, int32_t addr);

}  // namespace ttu::rdb
