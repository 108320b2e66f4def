// Notification kinds taken by the data-center connection. The app-facing
// callbacks for them are not wired yet, so each kind is taken and dropped,
// as it is when the app registered no callback.
#include "dbc/notify_routes.h"

namespace ttu::dbc {

const NotifyRoute kNotifyRoutes[4] = {
    {"+/notify/event/*/parameter/#", nullptr},
    {"+/notify/event/*/parameter_read/#", nullptr},
    {"+/notify/event/*/parameter_write/#", nullptr},
    {"+/notify/event/*/control/#", nullptr},
};

// SOE requests reach the SOE queues once those exist; until then they are dropped.
void OnSoeRequest(const char *, cJSON *) {}

}  // namespace ttu::dbc
