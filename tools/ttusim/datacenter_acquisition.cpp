// Data-center services: acquisition files, tasks, schemes, status arrays and frame transfer.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcAcquisitionServices() { return {nullptr, 0}; }

}  // namespace ttusim
