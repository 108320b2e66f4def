// The bracketed configuration reader: one line at a time into the process's
// single stream record, skipping blank and "//" comment lines, with the brace
// checks and the [title] and "quoted" extractions its parsers use. Every
// copy is bounded by its destination and by the end of the current line.
#include <cstring>

#include "ttuapp/osl.h"
#include "osl/console.h"

namespace {

constexpr int32_t kTitleMax = 64;  // characters between "[" and "]"
constexpr int32_t kValueMax = 63;  // characters of a quoted value

TSysStream _sys_stream;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int32_t TextEnd(const TSysStream &s) {
  return static_cast<int32_t>(strnlen(s.buf, sizeof s.buf));
}

// Reads the next line (or the next 999 characters of a longer one).
int32_t sys_strgetline(TSysStream &s) {
  if (!s.file) return -1;
  const long at = ftell(s.file);
  if (at >= 0) s.lineStart = static_cast<int32_t>(at);
  if (!fgets(s.buf, sizeof s.buf, s.file)) {
    // The buffer keeps the last line, so a brace check after the end of
    // the file sees its terminator.
    ttu::ConsolePrintf("Unexpected file end reached! line=%d\n", static_cast<int>(s.line));
    s.pos = TextEnd(s);
    return -1;
  }
  ++s.line;
  s.pos = 0;
  return 0;
}

// The stream's current character, 0 beyond the text of the line.
char Current(const TSysStream &s) {
  return s.pos >= 0 && s.pos < TextEnd(s) ? s.buf[s.pos] : '\0';
}

}  // namespace

extern "C" {

TTU_API TSysStream *sys_openstream(const char *path, const char *mode) {
  FILE *f = path && mode ? fopen(path, mode) : nullptr;
  if (!f) {
    ttu::ConsolePrintf("File open failed path=%s.\n", path ? path : "(null)");
    return nullptr;
  }
  // The record is reused: a file left open in it would be lost otherwise.
  if (_sys_stream.file) fclose(_sys_stream.file);
  _sys_stream.file = f;
  _sys_stream.line = 0;
  _sys_stream.pos = 0;
  _sys_stream.lineStart = 0;
  _sys_stream.buf[0] = '\0';
  return &_sys_stream;
}

TTU_API void sys_strclose(TSysStream *stream) {
  if (!stream || !stream->file) return;
  fclose(stream->file);
  stream->file = nullptr;
}

TTU_API int32_t sys_strseeknext(TSysStream *stream) {
  if (!stream) return -1;
  TSysStream &s = *stream;
  s.pos = TextEnd(s);
  for (;;) {
    const int32_t end = TextEnd(s);
    while (s.pos < end && IsBlank(s.buf[s.pos])) ++s.pos;
    const char c = s.pos < end ? s.buf[s.pos] : '\0';
    const char next = s.pos + 1 < end ? s.buf[s.pos + 1] : '\0';
    // A carriage return that ends the line belongs to a CRLF line end.
    const bool lineEnd = c == '\0' || c == '\n' || (c == '\r' && (next == '\n' || next == '\0'));
    if (!lineEnd && !(c == '/' && next == '/')) return 0;
    if (sys_strgetline(s) != 0) return -1;
  }
}

TTU_API int32_t sys_strftell(TSysStream *stream, int32_t *line) {
  if (!stream) return -1;
  stream->pos = TextEnd(*stream);
  if (line) *line = stream->line;
  return stream->lineStart + stream->pos;
}

TTU_API int32_t sys_strfseek(TSysStream *stream, int32_t offset, int32_t line) {
  if (!stream || !stream->file) return -1;
  stream->line = line;
  stream->lineStart = offset;
  stream->buf[0] = '\0';
  stream->pos = 0;
  return fseek(stream->file, offset, SEEK_SET);
}

TTU_API int32_t sys_checkLBrkt(TSysStream *stream) {
  if (!stream) return -1;
  sys_strseeknext(stream);
  const char c = Current(*stream);
  if (c == '{') return 0;
  ttu::ConsolePrintf("line= %d, '{' was not found,is %d\n", static_cast<int>(stream->line),
                     static_cast<int>(c));
  return -1;
}

TTU_API int32_t sys_checkRBrkt(TSysStream *stream) {
  if (!stream) return -1;
  sys_strseeknext(stream);
  const char c = Current(*stream);
  if (c == '}') {
    ++stream->pos;
    return 0;
  }
  ttu::ConsolePrintf("\nline= %d, '}' was not found,is %d\n", static_cast<int>(stream->line),
                     static_cast<int>(c));
  return -1;
}

TTU_API int32_t sys_strfind(TSysStream *, const char *text, const char *pattern) {
  return text && pattern && strstr(text, pattern) ? 0 : -1;
}

TTU_API int32_t sys_strcpy(TSysStream *stream, const char *text, char *dest) {
  const char *open = text ? strchr(text, '[') : nullptr;
  const char *close = text ? strchr(text, ']') : nullptr;
  if (!open || !close || !dest) {
    ttu::ConsolePrintf("Unexpected string! line=%d\n", stream ? static_cast<int>(stream->line) : 0);
    return -1;
  }
  const ptrdiff_t n = close > open ? close - open - 1 : 0;
  const size_t copied = static_cast<size_t>(n > kTitleMax ? kTitleMax : n);
  memcpy(dest, open + 1, copied);
  dest[copied] = '\0';
  return n > kTitleMax ? -1 : 0;
}

TTU_API void sys_strscanf(TSysStream *stream, char *dest) {
  if (!dest) return;
  dest[0] = '\0';
  if (!stream) return;
  TSysStream &s = *stream;
  const int32_t end = TextEnd(s);
  auto atLineEnd = [&](int32_t i) { return i >= end || s.buf[i] == '\n' || s.buf[i] == '\r'; };
  int32_t i = s.pos < 0 ? 0 : s.pos;
  while (!atLineEnd(i) && s.buf[i] != '"') ++i;
  if (atLineEnd(i)) {
    s.pos = i;
    return;
  }
  ++i;  // past the opening quote
  int32_t n = 0;
  for (; !atLineEnd(i) && s.buf[i] != '"'; ++i)
    if (n < kValueMax) dest[n++] = s.buf[i];
  dest[n] = '\0';
  s.pos = atLineEnd(i) ? i : i + 1;
}

TTU_API int32_t sys_str_trim(char *text) {
  if (!text) return 0;
  size_t n = strlen(text);
  while (n > 0 && (IsBlank(text[n - 1]) || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  text[n] = '\0';
  size_t lead = 0;
  while (lead < n && IsBlank(text[lead])) ++lead;
  memmove(text, text + lead, n - lead + 1);
  return static_cast<int32_t>(n - lead);
}

}  // extern "C"
