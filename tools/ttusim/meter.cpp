// Simulated field meters: programmed answers per address, echo otherwise.
#include "meter.h"

namespace ttusim {

std::string Meters::exchange(const std::string &addr, const std::string &frame) {
  std::lock_guard<std::mutex> g(mu_);
  received_[addr] = frame;
  auto it = answers_.find(addr);
  if (it == answers_.end()) it = answers_.find("*");
  return it != answers_.end() ? it->second : frame;
}

void Meters::program(const std::string &addr, std::optional<std::string> answer) {
  std::lock_guard<std::mutex> g(mu_);
  if (answer)
    answers_[addr] = std::move(*answer);
  else
    answers_.erase(addr);
}

std::string Meters::last(const std::string &addr) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = received_.find(addr);
  return it != received_.end() ? it->second : std::string();
}

Meters &SimMeters() {
  static Meters *meters = new Meters;  // used by the receive thread until exit
  return *meters;
}

}  // namespace ttusim
