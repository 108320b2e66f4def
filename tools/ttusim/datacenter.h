// The data center's service families. Each family file defines its table
// function; the data-center module looks services up in all of them.
#pragma once

#include <cstddef>
#include <memory>

#include "module.h"

namespace ttusim {

struct ServiceTable {
  const Service *rows;
  size_t count;
};

template <size_t N>
constexpr ServiceTable TableOf(const Service (&rows)[N]) {
  return {rows, N};
}

ServiceTable DcModelServices();        // models and child models
ServiceTable DcDeviceServices();       // registration, GUIDs, attached devices, 104 lists
ServiceTable DcParameterServices();    // parameters and 698 parameters
ServiceTable DcRealtimeServices();     // reports, real-time reads, subscriptions
ServiceTable DcSoeServices();          // SOE and history
ServiceTable DcAcquisitionServices();  // acquisition files, tasks, schemes, frames
ServiceTable DcInfoServices();         // information, statistics, file commands
ServiceTable DcMeterServices();        // the framework's meter-data and acquisition queries

// The control command "realtime" (values the real-time reads answer); false
// for another command name.
bool DcRealtimeCommand(Context &ctx, std::string_view name, const cJSON *cmd, cJSON *ack,
                       std::string *error);

// The A-XDR object reads and writes and their "object"/"objects" commands;
// the data-center module hands them its A-XDR traffic and commands.
std::unique_ptr<Module> MakeDcObjects(Context &ctx);

// Views of the live page, each filled by the family that keeps the state.
// /api/devices: models (and the points of the one named by "model") and devices.
void DcDevicesView(Context &ctx, const ViewQuery &query, cJSON *out);
// /api/values: the devices with reported values, or the values of "dev".
void DcValuesView(Context &ctx, const ViewQuery &query, cJSON *out);
// /api/soe: the last SOE records stored, newest first.
void DcSoeView(Context &ctx, const ViewQuery &query, cJSON *out);

}  // namespace ttusim
