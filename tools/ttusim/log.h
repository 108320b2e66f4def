// Line-oriented event log on standard output: one flushed line per event,
// prefixed with the local time. RX/TX lines can be silenced (--quiet).
#pragma once

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string_view>

namespace ttusim {

class Log {
 public:
  void setQuiet(bool quiet) { quiet_ = quiet; }
  bool quiet() const { return quiet_; }

  // Message traffic; payloads that are not printable text are shown as hex.
  void rx(std::string_view topic, std::string_view payload) { traffic("RX", topic, payload); }
  void tx(std::string_view topic, std::string_view payload) { traffic("TX", topic, payload); }

  // Anything else: state changes, fault actions ("FAULT ..."), errors ("ERROR ...").
  void info(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  void error(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  void traffic(const char *dir, std::string_view topic, std::string_view payload);
  void line(const char *tag, const char *fmt, va_list ap);

  std::mutex mu_;
  std::atomic<bool> quiet_{false};
};

}  // namespace ttusim
