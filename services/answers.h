// The answer halves of the carrier-router and serial-port calls, each run
// over a zeroed record without a broker: the fuzz target's way in to every
// answer reader of the two families.
#pragma once

#include <cjson/cJSON.h>

namespace ttu::cco {
void TakeAnswers(const cJSON *answer);
}

namespace ttu::uart {
void TakeAnswers(const cJSON *answer);
}
