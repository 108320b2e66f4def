// Trans-mode topic levels, from the data-center client's settings
// (g_bUseTrans, g_strUserId, g_strTTUId), shared by both connections.
#include <cstring>
#include <string>

#include "ttuapp/dbc.h"
#include "wire/envelope.h"
#include "wire/text.h"

namespace ttu::wire {

bool TransMode() { return __atomic_load_n(&g_bUseTrans, __ATOMIC_ACQUIRE) != 0; }

std::string TransPrefixed(const char *topic) {
  if (!TransMode()) return topic ? topic : "";
  std::string t = FieldText(g_strUserId);
  t += '/';
  t += FieldText(g_strTTUId);
  t += '/';
  if (topic) t += topic;
  return t;
}

const char *TransStripped(const char *topic) {
  if (!topic || !TransMode()) return topic;
  const char *first = strchr(topic, '/');
  const char *second = first ? strchr(first + 1, '/') : nullptr;
  return second ? second + 1 : nullptr;
}

std::string TransFilter(const char *filter) {
  std::string f = TransMode() ? "+/+/" : "";
  if (filter) f += filter;
  return f;
}

}  // namespace ttu::wire
