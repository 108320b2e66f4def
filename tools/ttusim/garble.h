// The garblings of the fault mode "garble": an answer with the right token
// and a body a hostile or broken peer might send, so that an app can be
// tested against a misbehaving terminal. One table, in the order a fault
// without an argument cycles through it.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ttusim {

struct Garbling {
  const char *name;
  const char *what;  // one line for --help and the README
};

// The table; GarblingCount() rows.
const Garbling *Garblings();
size_t GarblingCount();

// The row of a name; GarblingCount() when there is none.
size_t GarblingIndex(std::string_view name);

// Sizes the garblings reach.
constexpr size_t kGarbleLongText = 100000;   // characters of a "long" text
constexpr size_t kGarbleWideArray = 100000;  // elements of a "wide" array
constexpr int kGarbleDepth = 900;            // levels of "deep" (the parser stops at 1000)

// The payload of JSON answer `answer` garbled by row `which` (its "token"
// member is kept as it is, except where the payload is no JSON at all).
std::string GarbleJson(const cJSON *answer, size_t which);

// An A-XDR answer frame garbled by row `which`: "truncated" cuts it in half,
// "empty" sends nothing, "long" and "wide" append kGarbleWideArray bytes and
// set the length byte (28) to 255; every other row flips the bytes after
// the 29-byte header.
std::string GarbleAxdr(const std::string &frame, size_t which);

}  // namespace ttusim
