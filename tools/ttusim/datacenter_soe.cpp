// Data-center services: soe and history records.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcSoeServices() { return {nullptr, 0}; }

}  // namespace ttusim
