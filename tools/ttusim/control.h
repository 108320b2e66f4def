// The control topic: faults set and cleared at run time, messages published
// on behalf of a system app, and request statistics.
#pragma once

#include <string_view>
#include <vector>

#include "module.h"

namespace ttusim {

constexpr const char *kControlTopic = "ttusim/control";
constexpr const char *kControlAckTopic = "ttusim/control/ack";

class Control {
 public:
  Control(Context &ctx, std::vector<const Module *> modules)
      : ctx_(ctx), modules_(std::move(modules)) {}

  // Handles one command and publishes its acknowledgement.
  void onMessage(std::string_view payload);

  // Sets a fault and logs it (command line and control topic alike).
  void setFault(const Fault &f);

 private:
  Context &ctx_;
  std::vector<const Module *> modules_;
};

}  // namespace ttusim
