// The OS management service's parts: its command table with the documents
// the commands answer from (os_system_services.cpp), and the module with its
// topic grammar and keep-alive probes (os_system.cpp).
#pragma once

#include <cstddef>

#include "documents.h"
#include "module.h"

namespace ttusim {

// The command rows.
const Service *OsServices();
size_t OsServiceCount();
// The service's documents in the store (made on the first call).
Documents &OsDocuments(Store &store);
// A refusal: "statusCode" 1 and the description.
void OsSetFailed(cJSON *answer, const char *desc);

}  // namespace ttusim
