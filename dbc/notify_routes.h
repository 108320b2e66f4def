// Routes of the notifications other apps publish to this app, in the order
// the dispatcher tries them, and the SOE requests of other apps.
#pragma once

#include "ttuapp/dbc.h"

namespace ttu::dbc {

using NotifyHandler = void (*)(const char *topic, cJSON *root);

struct NotifyRoute {
  const char *filter;
  NotifyHandler handle;  // null: the kind is taken and dropped
};

extern const NotifyRoute kNotifyRoutes[4];

// One SOE request of another app ("+/set/request/database/SOE").
void OnSoeRequest(const char *topic, cJSON *root);

}  // namespace ttu::dbc
