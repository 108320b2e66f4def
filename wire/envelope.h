// The envelope every JSON request starts with, and the trans-mode levels of
// both connections' topics.
#pragma once

#include <cjson/cJSON.h>

#include <cstring>
#include <string>

#include "wire/json.h"

namespace ttu::wire {

// {"token": token, "timestamp": timestamp}: no request without a token; the
// timestamp member is left out when it is null (services without one).
inline Json Envelope(const char *token, const char *timestamp) {
  if (!token) return nullptr;
  Json root(cJSON_CreateObject());
  if (!root) return nullptr;
  cJSON_AddStringToObject(root.get(), "token", token);
  if (timestamp) cJSON_AddStringToObject(root.get(), "timestamp", timestamp);
  return root;
}

// ---- Trans mode ---------------------------------------------------------
// With trans mode on (DBC_SetRunMode) every topic on the wire carries the
// user id and the terminal id as two leading levels: added on publishing,
// removed on arrival, for both connections alike.

bool TransMode();

// The topic as published: "<user>/<terminal>/<topic>" in trans mode.
std::string TransPrefixed(const char *topic);

// The topic without the two leading levels in trans mode (the topic itself
// otherwise); null in trans mode when it lacks them. Points into topic.
const char *TransStripped(const char *topic);

// A filter for other apps' messages: two leading "+" levels in trans mode.
std::string TransFilter(const char *filter);

}  // namespace ttu::wire
