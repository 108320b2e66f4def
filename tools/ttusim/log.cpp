// Event log: time-stamped lines on stdout, written and flushed under one lock
// so lines from the MQTT and scheduler threads never interleave.
#include "log.h"

#include <sys/time.h>

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace ttusim {

namespace {

// "HH:MM:SS.mmm" of the local time.
void Now(char (&out)[16]) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  localtime_r(&tv.tv_sec, &t);
  snprintf(out, sizeof out, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec,
           static_cast<int>(tv.tv_usec / 1000 % 1000));
}

bool Printable(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Indented JSON is logged on one line: white space outside strings removed.
std::string OneLine(std::string_view payload) {
  std::string text(payload);
  if (!text.empty() && (text[0] == '{' || text[0] == '[')) cJSON_Minify(&text[0]);
  text.resize(strlen(text.c_str()));
  return text;
}

}  // namespace

void Log::traffic(const char *dir, std::string_view topic, std::string_view payload) {
  if (quiet_) return;
  char when[16];
  Now(when);
  std::lock_guard<std::mutex> g(mu_);
  fprintf(stdout, "%s %s %.*s ", when, dir, static_cast<int>(topic.size()), topic.data());
  std::string flat;
  if (!Printable(payload) && payload.find('\0') == std::string_view::npos) {
    flat = OneLine(payload);
    payload = flat;
  }
  if (Printable(payload)) {
    fwrite(payload.data(), 1, payload.size(), stdout);
  } else {
    fputs("hex:", stdout);
    for (unsigned char c : payload) fprintf(stdout, "%02X", c);
  }
  fputc('\n', stdout);
  fflush(stdout);
}

void Log::line(const char *tag, const char *fmt, va_list ap) {
  char when[16];
  Now(when);
  // Messages carry topics and payload text from peers: control bytes are
  // written as \xNN so they cannot drive the terminal.
  va_list copy;
  va_copy(copy, ap);
  const int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) vsnprintf(&text[0], text.size() + 1, fmt, ap);
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20) {
      char esc[5];
      snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  std::lock_guard<std::mutex> g(mu_);
  fprintf(stdout, "%s %s", when, tag);
  fwrite(out.data(), 1, out.size(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

void Log::info(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  line("", fmt, ap);
  va_end(ap);
}

void Log::error(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  line("ERROR ", fmt, ap);
  va_end(ap);
}

}  // namespace ttusim
