// ttuctl: the terminal's services from a shell. Global options, help texts,
// and the run of one command with its exit status. Arguments are checked
// before anything connects, so a usage error never touches the broker.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "session.h"

namespace {

using namespace ttuctl;

constexpr const char *kPrefix = "ttuctl [OPTION]... ";

std::string UsageLines(const Command &c) {
  std::string s;
  std::string lines = c.usage;
  bool first = true;
  for (size_t start = 0; start <= lines.size();) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    s += (first ? "usage: " : "       ") + std::string(kPrefix) + lines.substr(start, end - start) +
         "\n";
    first = false;
    start = end + 1;
  }
  return s;
}

void PrintHelp() {
  std::string s =
      "Usage: ttuctl [OPTION]... COMMAND [ARG]...\n"
      "Asks the terminal's data center and system apps through the ttuapp library,\n"
      "over the terminal's MQTT broker or the one ttusim plays on.\n"
      "\n"
      "Options (before or after the command):\n"
      "  --broker URI          broker address (default tcp://127.0.0.1:1883; HOST[:PORT]\n"
      "                        means tcp://HOST[:PORT]); at most 31 characters\n"
      "  --app NAME            client name (default ttuctl-PID); the messaging framework's\n"
      "                        connection is NAME-fw\n"
      "  --timeout MS          time-out of the connection and of each request (default 3000)\n"
      "  --json                one JSON document per command instead of aligned columns\n"
      "  --trans USERID/TTUID  trans mode: topics carry the user id and terminal id\n"
      "  --verbose             the library's console diagnostics, with its message traces,\n"
      "                        on standard error\n"
      "  --help                this text; COMMAND --help: the command's\n"
      "\n"
      "Commands:\n";
  for (const Command &c : Commands()) {
    std::string lines = c.usage;
    for (size_t start = 0; start <= lines.size();) {
      size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      s += "  " + lines.substr(start, end - start) + "\n";
      start = end + 1;
    }
  }
  s +=
      "\n"
      "Exit status: 0 success, 1 refused by the peer, 2 usage error, 3 no answer within\n"
      "the time-out, 4 broker unreachable; every failure prints one line on standard\n"
      "error.\n";
  fputs(s.c_str(), stdout);
}

void PrintCommandHelp(const Command &c) {
  std::string s = UsageLines(c);
  s[0] = 'U';
  s += "\n" + std::string(c.help) + "\n";
  fputs(s.c_str(), stdout);
}

int UsageFailure(const std::string &message, const Command *c) {
  fprintf(stderr, "ttuctl: %s\n", message.c_str());
  if (c)
    fputs(UsageLines(*c).c_str(), stderr);
  else
    fputs("usage: ttuctl [OPTION]... COMMAND [ARG]...  (ttuctl --help lists the commands)\n",
          stderr);
  return kExitUsage;
}

bool ValidName(const std::string &s) {
  for (char c : s)
    if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) <= ' ') return false;
  return !s.empty();
}

// Global options: "--name VALUE" or "--name=VALUE" for those with values.
struct Global {
  const char *name;
  bool hasValue;
};
constexpr Global kGlobals[] = {{"broker", true},  {"app", true},     {"timeout", true},
                               {"json", false},   {"trans", true},   {"verbose", false},
                               {"help", false}};

// Takes a global option at argv[i]; false when argv[i] is none.
bool TakeGlobal(int argc, char **argv, int *i, Options *opt, bool *help) {
  const std::string word = argv[*i];
  for (const Global &g : kGlobals) {
    const std::string flag = std::string("--") + g.name;
    std::string value;
    if (word == flag) {
      if (g.hasValue) {
        if (*i + 1 >= argc) throw UsageError{flag + " needs a value"};
        value = argv[++*i];
      }
    } else if (g.hasValue && word.compare(0, flag.size() + 1, flag + "=") == 0) {
      value = word.substr(flag.size() + 1);
    } else {
      continue;
    }
    const std::string name = g.name;
    if (name == "broker") {
      if (value.find("://") == std::string::npos) value = "tcp://" + value;
      if (value.compare(0, 6, "tcp://") != 0 && value.compare(0, 5, "ws://") != 0)
        throw UsageError{"--broker takes tcp://HOST[:PORT] or ws://HOST[:PORT], not '" + value +
                         "'"};
      if (value.size() > 31) throw UsageError{"--broker URI is longer than 31 characters"};
      if (value.size() == value.find("://") + 3) throw UsageError{"--broker URI has no host"};
      opt->broker = value;
    } else if (name == "app") {
      if (!ValidName(value) || value.size() > 31)
        throw UsageError{"--app takes a name of 1 to 31 characters without '/', '+', '#' "
                         "or blanks"};
      opt->app = value;
    } else if (name == "timeout") {
      opt->timeoutMs = PositiveNumber(value, "--timeout", 3600000);
    } else if (name == "json") {
      opt->json = true;
    } else if (name == "trans") {
      const size_t slash = value.find('/');
      const std::string user = value.substr(0, slash);
      const std::string ttu = slash == std::string::npos ? "" : value.substr(slash + 1);
      if (!ValidName(user) || !ValidName(ttu) || user.size() > 63 || ttu.size() > 63)
        throw UsageError{"--trans takes USERID/TTUID, two names of 1 to 63 characters"};
      opt->trans = true;
      opt->userId = user;
      opt->ttuId = ttu;
    } else if (name == "verbose") {
      opt->verbose = true;
    } else {
      *help = true;
    }
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  Options opt;
  opt.app = "ttuctl-" + std::to_string(static_cast<long>(getpid()));
  bool help = false;
  const Command *command = nullptr;
  std::vector<std::string> words;
  try {
    bool literal = false;  // after "--" every word belongs to the command
    for (int i = 1; i < argc; ++i) {
      const std::string word = argv[i];
      if (!literal && word == "--") {
        literal = true;
        continue;
      }
      if (!literal && TakeGlobal(argc, argv, &i, &opt, &help)) continue;
      if (!command) {
        if (!literal && word.size() > 1 && word[0] == '-')
          throw UsageError{"unknown option '" + word + "'"};
        command = FindCommand(word);
        if (!command) throw UsageError{"unknown command '" + word + "'"};
        continue;
      }
      words.push_back(word);
    }
  } catch (const UsageError &e) {
    return UsageFailure(e.message, command);
  }
  if (help) {
    if (command)
      PrintCommandHelp(*command);
    else
      PrintHelp();
    return kExitOk;
  }
  if (!command) return UsageFailure("no command given", nullptr);

  Args args(std::move(words));
  int status = kExitOk;
  std::string failure;
  {
    Session session(opt);
    try {
      command->run(session, args);
    } catch (const UsageError &e) {
      session.close();
      return UsageFailure(e.message, command);
    } catch (const Failure &f) {
      status = f.code;
      failure = f.message;
    }
    session.close();
  }
  if (status != kExitOk) fprintf(stderr, "ttuctl: %s\n", failure.c_str());
  return status;
}
