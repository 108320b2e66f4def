// The terminal id of the 104 journal text files, as the journal writer and
// the tests read it.
#pragma once

#include <string>

namespace ttu::hdb {

// The id set by DBC_SetTTUId, or the built-in one until then.
std::string JournalTerminalId();

}  // namespace ttu::hdb
