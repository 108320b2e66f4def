// The app log writer: one file under a named directory, lines stamped with
// level tag and local time, echoed to the console, rotated by size into
// base.0 .. base.(maxFileCount - 1).
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "osl/console.h"
#include "ttuapp/osl.h"

extern "C" {
LoggerCfg g_logger_cfg = {"", "", nullptr, PTHREAD_MUTEX_INITIALIZER, ILOG_INFO, 0, 1048576, 8};
}

namespace {

constexpr size_t kTextSize = 10240;
constexpr size_t kTextKept = 10238;  // characters kept of the message and of the line
constexpr size_t kMarkerSize = 10;   // "pid:%04d" / "tid:%04ld", cut to 9 characters
constexpr size_t kInitPathKept = 258;
constexpr size_t kReopenPathKept = 254;

// True on a thread inside ILog_WriteLog (holding g_logger_cfg.mutex).
thread_local bool t_writing = false;

// Working storage, used only under g_logger_cfg.mutex.
char s_content[kTextSize];
char s_line[kTextSize];
char s_pidMarker[kMarkerSize];
char s_tidMarker[kMarkerSize];

const char *LevelTag(unsigned int level) {
  switch (level) {
    case ILOG_TRACE: return "[TRACE]";
    case ILOG_DEBUG: return "[DEBUG]";
    case ILOG_INFO: return "[INFO ]";
    case ILOG_WARN: return "[WARN ]";
    case ILOG_ERROR: return "[ERROR]";
    default: return "[     ]";
  }
}

// snprintf into dest that cuts the text at size - 1 characters on purpose.
__attribute__((format(printf, 3, 4))) void FormatCut(char *dest, size_t size, const char *format,
                                                     ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(dest, size, format, args);
  va_end(args);
}

// Copies at most kept characters of text and terminates.
void CopyCut(char *dest, const char *text, size_t kept) {
  const size_t n = strnlen(text, kept);
  std::memcpy(dest, text, n);
  dest[n] = '\0';
}

// "dir/name" cut to kept characters.
void LogPath(char *dest, size_t kept) {
  FormatCut(dest, kept + 1, "%s/%s", g_logger_cfg.logDir, g_logger_cfg.logName);
}

void Rotate() {
  char base[kInitPathKept + 1];
  LogPath(base, kInitPathKept);
  char from[kInitPathKept + 16];
  char to[kInitPathKept + 16];
  for (int i = static_cast<int>(g_logger_cfg.maxFileCount) - 1; i >= 0; --i) {
    std::snprintf(to, sizeof to, "%s.%d", base, i);
    std::remove(to);
    if (i == 0) {
      std::snprintf(from, sizeof from, "%s", base);
    } else {
      std::snprintf(from, sizeof from, "%s.%d", base, i - 1);
    }
    std::rename(from, to);
  }
}

}  // namespace

extern "C" {

int ILog_Init(const char *dir, const char *fileName, unsigned int level) {
  if (!dir || !fileName) return 0;
  if (g_logger_cfg.inited == 1) {
    if (g_logger_cfg.level != level) g_logger_cfg.level = level;
    return 1;
  }
  struct stat st;
  if (stat(dir, &st) != 0 && mkdir(dir, 0744) != 0) return 0;

  CopyCut(g_logger_cfg.logDir, dir, 126);
  CopyCut(g_logger_cfg.logName, fileName, 62);
  char path[kInitPathKept + 1];
  LogPath(path, kInitPathKept);
  g_logger_cfg.file = std::fopen(path, "a+");
  if (!g_logger_cfg.file) return 0;
  g_logger_cfg.level = level;
  g_logger_cfg.inited = 1;
  return 1;
}

void ILog_WriteLog(unsigned int level, int raw, const char *srcFile, int srcLine,
                   const char *format, ...) {
  if (level < g_logger_cfg.level || g_logger_cfg.inited != 1) return;
  // The console is taken before the log's lock, as a console sink that logs
  // takes them; a line logged from inside that sink, on this thread, finds
  // both held by its own thread's write already.
  ttu::ConsoleHold console;
  const bool nested = t_writing;
  if (!nested) pthread_mutex_lock(&g_logger_cfg.mutex);
  t_writing = true;

  va_list args;
  va_start(args, format);
  std::vsnprintf(s_content, kTextKept + 1, format, args);
  va_end(args);

  if (raw) {
    CopyCut(s_line, s_content, kTextKept);
  } else {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    FormatCut(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const char *tag = LevelTag(level);
    const char *file = srcFile ? srcFile : "";
    if (level >= ILOG_TRACE && level <= ILOG_INFO) {
      FormatCut(s_line, kTextKept + 1, "%s %s | %s\n", tag, stamp, s_content);
    } else if (level == ILOG_WARN || level == ILOG_ERROR) {
      FormatCut(s_line, kTextKept + 1, "%s %s- %s:%d | %s\n", tag, stamp, file, srcLine,
                    s_content);
    } else {
      FormatCut(s_pidMarker, kMarkerSize, "pid:%04d", static_cast<int>(getpid()));
      FormatCut(s_tidMarker, kMarkerSize, "tid:%04ld", static_cast<long>(syscall(SYS_gettid)));
      FormatCut(s_line, kTextKept + 1, "%s %s [%s %s]- %s:%d | %s\n", tag, stamp,
                    s_pidMarker, s_tidMarker, file, srcLine, s_content);
    }
  }

  // A line logged by the sink reuses the working storage.
  const std::string line(s_line);
  ttu::ConsoleWrite(line.data(), line.size());

  if (g_logger_cfg.file) {
    struct stat st;
    if (fstat(fileno(g_logger_cfg.file), &st) == 0 &&
        st.st_size >= static_cast<off_t>(g_logger_cfg.maxFileSize)) {
      std::fclose(g_logger_cfg.file);
      g_logger_cfg.file = nullptr;
      Rotate();
    }
  }
  if (!g_logger_cfg.file) {
    char path[kReopenPathKept + 1];
    LogPath(path, kReopenPathKept);
    g_logger_cfg.file = std::fopen(path, "a+");
  }
  if (g_logger_cfg.file) {
    std::fputs(line.c_str(), g_logger_cfg.file);
    std::fflush(g_logger_cfg.file);
  }

  t_writing = nested;
  if (!nested) pthread_mutex_unlock(&g_logger_cfg.mutex);
}

}  // extern "C"
