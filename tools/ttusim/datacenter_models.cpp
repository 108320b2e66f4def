// Data-center services: models and child models.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcModelServices() { return {nullptr, 0}; }

}  // namespace ttusim
