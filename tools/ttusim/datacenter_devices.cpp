// Data-center services: device registration, guids, attached devices and 104 device lists.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcDeviceServices() { return {nullptr, 0}; }

}  // namespace ttusim
