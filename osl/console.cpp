// The console behind every diagnostic text of the library, and the library's
// version. One mutex orders the sink's calls: texts printed by several
// threads reach the sink one whole print at a time, never interleaved, and
// once ttuapp_set_console returns the previous sink is neither running nor
// called again. A sink that prints through the library (or sets the sink)
// on its own thread does not wait for itself: its own texts go to the
// default stream.
#include "osl/console.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "ttuapp/osl.h"

namespace ttu {
namespace {

struct Console {
  std::recursive_mutex mu;  // recursive for ConsoleHold
  TtuConsoleSink sink = nullptr;
  void *ctx = nullptr;
};

Console &TheConsole() {
  static auto *c = new Console;  // never destroyed: tasks may print while the process exits
  return *c;
}

thread_local bool t_inSink = false;

// Hands text to the sink, one call per line or part of a line, each ending
// after its newline; true when a sink took it.
bool ToSink(const char *text, size_t length) {
  if (t_inSink) return false;
  Console &c = TheConsole();
  std::lock_guard<std::recursive_mutex> g(c.mu);
  if (!c.sink) return false;
  t_inSink = true;
  std::string piece;
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && text[end] != '\n') ++end;
    if (end < length) ++end;  // the newline stays with its line
    piece.assign(text + start, end - start);
    c.sink(piece.c_str(), c.ctx);
    start = end;
  }
  t_inSink = false;
  return true;
}

void Emit(FILE *stream, const char *text, size_t length) {
  if (length == 0 || ToSink(text, length)) return;
  fwrite(text, 1, length, stream);
}

void VEmit(FILE *stream, const char *format, va_list args) {
  char small[512];
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    Emit(stream, small, static_cast<size_t>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&big[0], big.size(), format, again);
    Emit(stream, big.data(), static_cast<size_t>(n));
  }
  va_end(again);
}

}  // namespace

void ConsoleWrite(const char *text, size_t length) {
  if (text) Emit(stdout, text, length);
}

void ConsoleVPrintf(const char *format, va_list args) { VEmit(stdout, format, args); }

void ConsolePrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  VEmit(stdout, format, args);
  va_end(args);
}

void ConsolePuts(const char *text) {
  std::string line(text ? text : "(null)");
  line += '\n';
  Emit(stdout, line.data(), line.size());
}

void ConsolePutchar(int c) {
  const char ch = static_cast<char>(c);
  Emit(stdout, &ch, 1);
}

void ConsoleError(const char *format, ...) {
  va_list args;
  va_start(args, format);
  VEmit(stderr, format, args);
  va_end(args);
}

ConsoleHold::ConsoleHold() { TheConsole().mu.lock(); }
ConsoleHold::~ConsoleHold() { TheConsole().mu.unlock(); }

}  // namespace ttu

extern "C" {

TTU_API const char *ttuapp_version(void) { return TTUAPP_VERSION; }

TTU_API void ttuapp_set_console(TtuConsoleSink sink, void *ctx) {
  ttu::Console &c = ttu::TheConsole();
  if (ttu::t_inSink) {  // from the sink itself: this thread holds the lock
    c.sink = sink;
    c.ctx = sink ? ctx : nullptr;
    return;
  }
  std::lock_guard<std::recursive_mutex> g(c.mu);
  c.sink = sink;
  c.ctx = sink ? ctx : nullptr;
}

}  // extern "C"
