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

// Arrivals of the four kinds: each hands the message to the app's callback
// for its kind, or drops it when none is registered.
void OnParamChangedNotify(const char *topic, cJSON *root);
void OnParamReadNotify(const char *topic, cJSON *root);
void OnParamWriteNotify(const char *topic, cJSON *root);
void OnDevCtrlNotify(const char *topic, cJSON *root);

// One SOE request of another app ("+/set/request/database/SOE").
void OnSoeRequest(const char *topic, cJSON *root);

}  // namespace ttu::dbc
