// Data-center services: reports, real-time reads and value-event subscriptions.
#include "datacenter.h"

namespace ttusim {

ServiceTable DcRealtimeServices() { return {nullptr, 0}; }

}  // namespace ttusim
