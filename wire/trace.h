// Texts of messages as the traces print them: publishes with secrets (APN
// and pairing passwords) replaced, everything else as sent; arrivals as they
// came.
#pragma once

#include <string>

namespace ttu::wire {

// The payload as text; when it is JSON holding a member named "passwd" or
// "password" (any letter case, at any depth) the compact print of the
// message with each such value replaced by "***".
std::string TraceText(const void *payload, int length);

// The arrival trace of both connections, through the console:
// "Message arrived\n     topic: <topic>\n<payload bytes>\n", in one write
// for the payload and its newline.
void TraceArrival(const char *topic, const void *payload, int length);

}  // namespace ttu::wire
