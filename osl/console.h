// The library's console: every diagnostic text the library prints goes
// through these calls. By default they write to standard output (standard
// error for ConsoleError) exactly as printf, puts and putchar would; once
// the app has set a sink with ttuapp_set_console the text goes to the sink
// instead, split after each newline, on the printing thread.
#pragma once

#include <cstdarg>
#include <cstddef>

#if defined(__GNUC__)
#define TTU_CONSOLE_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define TTU_CONSOLE_FORMAT(f, a)
#endif

namespace ttu {

// length bytes of text, as fwrite to standard output would write them.
void ConsoleWrite(const char *text, size_t length);
// As printf.
void ConsolePrintf(const char *format, ...) TTU_CONSOLE_FORMAT(1, 2);
void ConsoleVPrintf(const char *format, va_list args);
// As puts: the text and a newline.
void ConsolePuts(const char *text);
// As putchar.
void ConsolePutchar(int c);
// As fprintf to standard error; the sink, when set, gets it like the rest.
void ConsoleError(const char *format, ...) TTU_CONSOLE_FORMAT(1, 2);

// Holds the console for a scope: other threads' prints wait, this thread's
// go on (the console's lock is recursive). A writer that prints under a lock
// of its own which a sink may need (the log writer's) takes the console
// first, so that both locks are always taken in the same order.
class ConsoleHold {
 public:
  ConsoleHold();
  ~ConsoleHold();
  ConsoleHold(const ConsoleHold &) = delete;
  ConsoleHold &operator=(const ConsoleHold &) = delete;
};

}  // namespace ttu
