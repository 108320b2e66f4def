/* Field-service clients: requests to the carrier router, the serial-port
 * manager (with virtual serial ports), the wireless modem manager and the
 * Bluetooth manager, and acquisition and meter-data requests, all over the
 * app messaging framework's connection. Calls return 1 for success and 0
 * for failure or time-out. */
#ifndef TTUAPP_SERVICES_H
#define TTUAPP_SERVICES_H

#include <stdint.h>

#include <cjson/cJSON.h>

#include "export.h"
#include "mqtt.h"
#include "osl.h"

TTU_EXTERN_C_BEGIN

/* ======================================================================== */
/* ---- Carrier router requests and reports ------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Serial-port manager and virtual serial ports ---------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Wireless modem manager requests ----------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Bluetooth manager requests ---------------------------------------- */
/* ======================================================================== */



/* ======================================================================== */
/* ---- Acquisition and meter data requests ------------------------------- */
/* ======================================================================== */



TTU_EXTERN_C_END

#endif
