// The notification kinds taken by the data-center connection, in the order
// the dispatcher matches them. Their handlers are in notify.cpp; the SOE
// requests' in soe_requests.cpp.
#include "dbc/notify_routes.h"

namespace ttu::dbc {

const NotifyRoute kNotifyRoutes[4] = {
    {"+/notify/event/*/parameter/#", OnParamChangedNotify},
    {"+/notify/event/*/parameter_read/#", OnParamReadNotify},
    {"+/notify/event/*/parameter_write/#", OnParamWriteNotify},
    {"+/notify/event/*/control/#", OnDevCtrlNotify},
};

}  // namespace ttu::dbc
