// Data-center services: parameters and 698 parameters.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcParameterServices() { return {nullptr, 0}; }

}  // namespace ttusim
