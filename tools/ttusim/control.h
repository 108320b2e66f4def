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

// Decodes pairs of hexadecimal digits; false for an odd count or a non-digit.
bool HexBytes(std::string_view hex, std::string *out);

class Control {
 public:
  Control(Context &ctx, std::vector<Module *> modules)
      : ctx_(ctx), modules_(std::move(modules)) {}

  // Handles one command and publishes its acknowledgement.
  void onMessage(std::string_view payload);

  // Sets a fault and logs it (command line and control topic alike).
  void setFault(const Fault &f);

 private:
  // Offers a command to the modules; false when none owns it.
  bool ModuleCommand(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error);

  Context &ctx_;
  std::vector<Module *> modules_;
};

}  // namespace ttusim
