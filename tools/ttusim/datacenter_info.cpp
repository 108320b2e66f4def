// Data-center services: database information, statistics and file commands.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcInfoServices() { return {nullptr, 0}; }

}  // namespace ttusim
