// Test support: the start-up record of either connection.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "ttuapp/dbc.h"

namespace ttutest {

inline TDbcInitParam InitParam(const std::string &address, const std::string &app, int debug = 0) {
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  snprintf(p.szIpAddr, sizeof p.szIpAddr, "%s", address.c_str());
  snprintf(p.szAppName, sizeof p.szAppName, "%s", app.c_str());
  p.nDebugLevel = debug;
  return p;
}

}  // namespace ttutest
