// The argument cursor and the table of command families with their usage
// lines and help texts.
#include "cli.h"

#include <cerrno>
#include <cstdlib>

namespace ttuctl {

// Reads the command line word by word and maps command names to their handlers. Args keeps the
// words and a cursor; taking a word moves the cursor, while an option is cut out of the list
// wherever it stands after the cursor. Bad input is thrown as UsageError, so callers get either a
// usable value or an exception. A handler should therefore ask for its options before it takes
// positional words or the rest, and call done last to refuse leftovers.
std::string Args::take(const char *name) {
  if (empty()) throw UsageError{std::string("missing ") + name};
  if (words_[pos_].empty()) throw UsageError{std::string(name) + " is empty"};
  return words_[pos_++];
}

// Gives an empty string when no word is left. Unlike take, it also passes on a word that is itself
// empty, so the two cases look the same to the caller.
std::string Args::takeOptional() { return empty() ? std::string() : words_[pos_++]; }

std::vector<std::string> Args::rest() {
  std::vector<std::string> r(words_.begin() + static_cast<std::ptrdiff_t>(pos_), words_.end());
  // With the cursor at the end, a later done passes and a later option finds nothing.
  pos_ = words_.size();
  return r;
}

void Args::done() const {
  if (!empty()) throw UsageError{"unexpected argument '" + peek() + "'"};
}

// Finds --name VALUE or --name=VALUE and removes it, so that positional words close up: from "d1
// --last 5" only "d1" remains. An empty result means the option was not given, since an empty
// value throws. Only the first occurrence is removed; a repeated one stays behind as an ordinary
// word.
std::string Args::option(const char *name) {
  const std::string flag = std::string("--") + name;
  // Words already taken are not searched, which also keeps the cursor valid when words behind it
  // are erased.
  for (size_t i = pos_; i < words_.size(); ++i) {
    std::string value;
    size_t used;
    if (words_[i] == flag) {
      if (i + 1 >= words_.size()) throw UsageError{flag + " needs a value"};
      // The next word is the value whatever it looks like, even if it starts with dashes.
      value = words_[i + 1];
      used = 2;
    } else if (words_[i].compare(0, flag.size() + 1, flag + "=") == 0) {
      // The comparison includes the equals sign, so --lastly=3 is not mistaken for --last.
      value = words_[i].substr(flag.size() + 1);
      used = 1;
    } else {
      continue;
    }
    // Reached by "--from=" as well as by an empty word after --from.
    if (value.empty()) throw UsageError{flag + " needs a value"};
    // Erasing shifts the later words, so the search ends here and does not go on with a stale
    // index.
    words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i),
                 words_.begin() + static_cast<std::ptrdiff_t>(i + used));
    return value;
  }
  return std::string();
}

// Splits at the first equals sign: "A=b=c" gives A and "b=c", and "A=" gives an empty value. "A"
// and "=5" throw before either output is written.
void SplitAssignment(const std::string &word, std::string *name, std::string *value) {
  const size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0)
    throw UsageError{"'" + word + "' is not NAME=VALUE"};
  *name = word.substr(0, eq);
  *value = word.substr(eq + 1);
}

// Accepts a decimal number from 1 to max and nothing after it. With max 32, "12" passes, while
// "0", "33", "12x" and "+5" throw.
int PositiveNumber(const std::string &text, const char *what, int max) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like an error.
  errno = 0;
  const long v = strtol(text.c_str(), &end, 10);
  // The empty text needs its own test, because strtol then leaves end at the terminator just as
  // after a full parse.
  if (text.empty() || *end != '\0' || errno != 0 || v < 1 || v > max || text[0] == '+')
    throw UsageError{std::string(what) + " must be a number from 1 to " + std::to_string(max) +
                     ", not '" + text + "'"};
  // Loses nothing: v is at most max, which is an int.
  return static_cast<int>(v);
}

// Picks a handler by the next word, which is consumed, so the handler starts with the cursor on
// its own first argument. The text in what names that word in the errors for a missing and for an
// unknown one.
void RunSub(const Sub *subs, size_t count, const char *what, Session &s, Args &a) {
  const std::string word = a.take(what);
  for (size_t i = 0; i < count; ++i)
    if (word == subs[i].word) return subs[i].run(s, a);
  throw UsageError{"unknown " + std::string(what) + " '" + word + "'"};
}

// Each row holds the command word, its usage lines separated by newlines, the help text and the
// handler. The limits quoted in the help, such as 32 records, are only text here, so a change in a
// handler has to be repeated in its row.
const std::vector<Command> &Commands() {
  static const std::vector<Command> table = {
      {"version", "version",
       "The data center's version and compatible version, and the library's version.",
       RunVersion},
      {"model", "model get NAME\nmodel set FILE\nmodel schema",
       "get     the points of model NAME: name, type, unit, dead zone, ratio, report flag,\n"
       "        description\n"
       "set     sends the model file FILE, a JSON object with \"model\" and \"body\" (the\n"
       "        points), to the data center\n"
       "schema  the names of the models the data center knows",
       RunModel},
      {"device",
       "device list [MODEL]\ndevice register MODEL PORT ADDR [DESC]\n"
       "device guid MODEL PORT ADDR\ndevice unregister DEV",
       "list        the registered devices, of every model or of MODEL\n"
       "register    registers the device at ADDR on PORT (reported), then prints the\n"
       "            device name and GUID the data center gave it\n"
       "guid        the device name and GUID of a registered device\n"
       "unregister  looks device DEV up in the register listing and unregisters it",
       RunDevice},
      {"param", "param get DEV [NAME]...\nparam set DEV NAME=VALUE...",
       "get  every parameter of device DEV, or the ones named: value and data type\n"
       "set  sets the values; a parameter the device already has keeps its data type",
       RunParam},
      {"realtime", "realtime DEV [POINT]...",
       "The real-time values of device DEV, of every point or of the points named:\n"
       "value, quality, timestamp.",
       RunRealtime},
      {"report", "report DEV NAME=VALUE...",
       "Reports values of device DEV to the data center as an active report (quality 0,\n"
       "timestamp now). The device's model comes from the register listing.",
       RunReport},
      {"soe", "soe DEV [--last N]",
       "The SOE records the data center holds for device DEV: the first 32, or the last N\n"
       "(N from 1 to 32).",
       RunSoe},
      {"history", "history DEV --from T --to T [POINT]...",
       "The frozen records of device DEV timestamped from T to T, with every value or\n"
       "the values of the points named. T is a time text as the records carry them,\n"
       "such as 2024-05-01T08:00:00Z. At most 96 records of 32 values each are shown.",
       RunHistory},
      {"info", "info",
       "The data center's summary: run time, memory, free flash, load size, and the\n"
       "bytes each app has written to flash.",
       RunInfo},
      {"stats", "stats",
       "The data center's interface statistics: power-on time, API calls, bytes sent\n"
       "and received, calls per second.",
       RunStats},
      {"files", "files DIR", "The entries of directory DIR on the data center's storage.",
       RunFiles},
      {"os",
       "os devInfo|powerStatus|getEthCfg|getSntpCfg|traffic\n"
       "os getRegisterList|getContainerInfoList|getAppId\n"
       "os getRegisterApp NAME\nos getAppInfo APP\nos getAppInfoList [CONTAINER]\n"
       "os getRoute IFACE",
       "Queries of the OS management service (OS-system):\n"
       "devInfo               the terminal: vendor, serial numbers, OS, hardware, CPU, memory\n"
       "powerStatus           the power status\n"
       "getEthCfg             the Ethernet configuration\n"
       "getSntpCfg            the SNTP configuration\n"
       "traffic               traffic counters (at most 4)\n"
       "getRegisterList       the apps registered with the service\n"
       "getContainerInfoList  the containers (at most 32)\n"
       "getAppId              app names and ids (at most 32)\n"
       "getRegisterApp        version and release date of the registered app NAME\n"
       "getAppInfo            container and version of app APP\n"
       "getAppInfoList        the apps of every container or of CONTAINER (at most 32)\n"
       "getRoute              the routes of interface IFACE (at most 8)",
       RunOs},
      {"esdk", "esdk deviceInfo|resourceInfo|cellularNetworkInfo|cellularModuleInfo|apn\n"
               "esdk ipAddr IFACE",
       "Queries of the device service (esdk):\n"
       "deviceInfo           the terminal's identity and versions\n"
       "resourceInfo         CPU, memory and disk use by resource\n"
       "cellularNetworkInfo  the cellular networks\n"
       "cellularModuleInfo   the cellular modules\n"
       "apn                  the APN settings\n"
       "ipAddr               the addresses of interface IFACE",
       RunEsdk},
      {"watch", "watch [FILTER]...",
       "Prints what arrives, one line each, until SIGINT or SIGTERM (exit status 0):\n"
       "notifications other apps send (parameter changed, parameter read and write\n"
       "requests, device control), change reports apps broadcast, and SOE requests of\n"
       "other apps as the library's SOE queues take them (source 104).\n"
       "FILTER is KIND or KIND/DEV, KIND one of parameter, read, write, control, report,\n"
       "soe; without FILTER everything is printed. With --json every arrival is one\n"
       "JSON object on a line of its own. \"watching ...\" on standard error tells that\n"
       "the subscriptions are in place.",
       RunWatch},
  };
  // The table is static and built on the first call, so references and pointers into it stay valid
  // while the program runs.
  return table;
}

// The match is exact, including letter case, and an abbreviation is not found. An unknown name
// gives null, which the caller must check before using the row.
const Command *FindCommand(const std::string &name) {
  for (const Command &c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace ttuctl
