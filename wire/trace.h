// Texts of messages as the publish traces print them: secrets (APN and
// pairing passwords) replaced, everything else as sent.
#pragma once

#include <string>

namespace ttu::wire {

// The payload as text; when it is JSON holding a member named "passwd" or
// "password" (any letter case, at any depth) the compact print of the
// message with each such value replaced by "***".
std::string TraceText(const void *payload, int length);

}  // namespace ttu::wire
