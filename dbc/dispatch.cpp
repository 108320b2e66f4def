// The arrival dispatcher of the data-center connection: SOE requests and the
// four notification kinds first, then the rows of the handler table.
#include "dbc/exchange.h"
#include "dbc/notify_routes.h"

extern "C" TTU_API int _DBC_MqttRecvCallback(const char *topic, cJSON *root) {
  if (!topic || !root) return 0;
  if (__atomic_load_n(&g_bSetSoeSub, __ATOMIC_ACQUIRE) &&
      s_mqtt_topic_eaqul("+/set/request/database/SOE", topic)) {
    ttu::dbc::OnSoeRequest(topic, root);
    return 0;
  }
  for (const auto &route : ttu::dbc::kNotifyRoutes) {
    if (s_mqtt_topic_eaqul(route.filter, topic)) {
      // Taken whether or not the app registered a callback for the kind.
      if (route.handle) route.handle(topic, root);
      return 0;
    }
  }
  ttu::dbc::DispatchToTable(topic, root);
  return 0;
}
