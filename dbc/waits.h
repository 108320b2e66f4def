// What the library's other tasks need of the data-center client beyond the
// exported calls: sleeping until the client is connected or their own stop
// condition holds (the SOE forwarding task, while the client is away).
#pragma once

#include <functional>

namespace ttu::dbc {

// Sleeps until the client is connected (running state 1) or stop() holds;
// stop() is tested at the start and after every wake. True when connected.
bool WaitConnectedUnless(const std::function<bool()> &stop);

// Wakes every sleeper of WaitConnectedUnless to test its stop condition
// again; call it after making that condition hold.
void WakeConnectionWaiters();

}  // namespace ttu::dbc
