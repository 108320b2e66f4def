// Simulated field meters behind the data center's transparent frame
// transfer: each address answers a frame with the one programmed for it
// (over the control topic), or by echoing the frame it was sent.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ttusim {

class Meters {
 public:
  // The answer of the meter at addr to frame; remembers the frame.
  std::string exchange(const std::string &addr, const std::string &frame);
  // Programs the answer of addr ("*": every meter without its own); a null
  // answer goes back to echoing.
  void program(const std::string &addr, std::optional<std::string> answer);
  // The last frame the meter at addr received ("" when none).
  std::string last(const std::string &addr) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::string> received_;
};

// The meters of this ttusim process.
Meters &SimMeters();

}  // namespace ttusim
