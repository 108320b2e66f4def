// Reference operands of composite signals: points of the reference database
// by kind and 104 address.
#include "rdb/composite.h"

namespace ttu::rdb {

// The reference database is not part of this build yet: no point is found.
const void *FindReferencePoint(const TRefDb *, uint8_t, int32_t) { return nullptr; }

std::optional<double> ReferenceValue(const TRefDb *, uint8_t, int32_t) { return std::nullopt; }

}  // namespace ttu::rdb
