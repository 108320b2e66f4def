// The control topic: faults set and cleared at run time, messages published
// on behalf of a system app, and request statistics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "module.h"

namespace ttusim {

constexpr const char *kControlTopic = "ttusim/control";
constexpr const char *kControlAckTopic = "ttusim/control/ack";

// A fault command's members ("service", "mode", "arg" as a text or a number,
// "count") as a fault; false with a reason in *error. Also read by the HTTP
// API, so both set faults by the same rules.
bool FaultFromJson(const cJSON *cmd, Fault *out, std::string *error);

// Decodes pairs of hexadecimal digits; false for an odd count or a non-digit.
bool HexBytes(std::string_view hex, std::string *out);

class Control {
 public:
  Control(Context &ctx, std::vector<Module *> modules)
      : ctx_(ctx), modules_(std::move(modules)) {}

  // Handles one command and publishes its acknowledgement.
  void onMessage(std::string_view payload);

  // Sets a fault and logs it (command line, control topic and HTTP API alike).
  void setFault(const Fault &f);
  // Clears every fault and logs it.
  void clearFaults();

 private:
  // Offers a command to the modules; false when none owns it.
  bool ModuleCommand(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error);

  Context &ctx_;
  std::vector<Module *> modules_;
};

}  // namespace ttusim
