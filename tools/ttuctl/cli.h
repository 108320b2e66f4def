// The shape every ttuctl command shares: exit statuses, the two errors that
// end a command, the argument cursor, and the table of command families.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace ttuctl {

// Exit statuses.
enum Exit : int {
  kExitOk = 0,
  kExitRefused = 1,      // the peer answered no (or has nothing by that name)
  kExitUsage = 2,        // bad arguments; nothing was sent
  kExitNoAnswer = 3,     // no answer within the time-out
  kExitUnreachable = 4,  // no connection to the broker within the time-out
};

// Ends a command with an exit status and one line for standard error.
struct Failure {
  int code;
  std::string message;
};

// Ends a command with status 2: the line, then the usage of the command.
struct UsageError {
  std::string message;
};

class Session;

// The words after the command family, consumed front to back.
class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

  bool empty() const { return pos_ >= words_.size(); }
  size_t left() const { return words_.size() - pos_; }
  const std::string &peek() const { return words_[pos_]; }
  // The next word, named in the error when it is missing.
  std::string take(const char *name);
  // The next word, or "" when there is none.
  std::string takeOptional();
  // Every word left.
  std::vector<std::string> rest();
  // Fails when words are left over.
  void done() const;
  // Takes "--name VALUE" (or "--name=VALUE") wherever it stands among the
  // words left; "" when absent.
  std::string option(const char *name);

 private:
  std::vector<std::string> words_;
  size_t pos_ = 0;
};

// One command family: its word, its usage lines, the help text after them,
// and the function that runs it.
struct Command {
  const char *name;
  const char *usage;  // lines without "ttuctl [OPTION]... ", joined by '\n'
  const char *help;
  void (*run)(Session &, Args &);
};

const std::vector<Command> &Commands();

// The operations of a family ("model get", "model set", ...).
struct Sub {
  const char *word;
  void (*run)(Session &, Args &);
};
// Takes the operation word and runs it; what names the word in errors.
void RunSub(const Sub *subs, size_t count, const char *what, Session &s, Args &a);
const Command *FindCommand(const std::string &name);

// Handlers of the families, one file each group.
void RunVersion(Session &, Args &);
void RunModel(Session &, Args &);
void RunDevice(Session &, Args &);
void RunParam(Session &, Args &);
void RunRealtime(Session &, Args &);
void RunReport(Session &, Args &);
void RunSoe(Session &, Args &);
void RunHistory(Session &, Args &);
void RunInfo(Session &, Args &);
void RunStats(Session &, Args &);
void RunFiles(Session &, Args &);
void RunOs(Session &, Args &);
void RunEsdk(Session &, Args &);
void RunWatch(Session &, Args &);

// ---- helpers for the fixed-width records of the library ----

// A text field of a record: up to its terminator or its width.
inline std::string Field(const char *text, size_t width) {
  size_t n = 0;
  while (n < width && text[n] != '\0') ++n;
  return std::string(text, n);
}

template <size_t N>
std::string Field(const char (&text)[N]) {
  return Field(text, N);
}

// Copies an argument into a record's field, terminated; an argument that does
// not fit is a usage error naming what it is.
template <size_t N>
void Put(char (&dst)[N], const std::string &value, const char *what) {
  if (value.size() >= N)
    throw UsageError{std::string(what) + " is longer than " + std::to_string(N - 1) +
                     " characters"};
  memset(dst, 0, N);
  memcpy(dst, value.data(), value.size());
}

// A count read from a record (by value: the records are packed), kept
// within 0..max.
inline int Clamp(int n, int max) { return n < 0 ? 0 : n > max ? max : n; }

// "NAME=VALUE" into its two halves; a word without "=" or with an empty name
// is a usage error.
void SplitAssignment(const std::string &word, std::string *name, std::string *value);

// A decimal count from 1 to max; anything else is a usage error.
int PositiveNumber(const std::string &text, const char *what, int max);

}  // namespace ttuctl
