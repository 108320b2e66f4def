// The data center's register listing, shared by the commands that name a
// device and need its model, port or address.
#pragma once

#include <string>
#include <vector>

#include "session.h"

namespace ttuctl {

struct RegisteredDevice {
  std::string model, port, dev, addr, desc, guid, app, manuId;
  bool isReport = false;
};

// Every registered device, in the order of the listing; what names the
// request in failures.
std::vector<RegisteredDevice> ListDevices(Session &s, const std::string &what);
// The registered device named dev; a device the listing lacks ends the run
// with status 1, the message starting with what.
RegisteredDevice LookUpDevice(Session &s, const std::string &dev, const std::string &what);

}  // namespace ttuctl
