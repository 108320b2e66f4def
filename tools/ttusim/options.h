// Command-line options of ttusim.
#pragma once

#include <string>
#include <vector>

namespace ttusim {

struct Options {
  std::string broker = "tcp://localhost:1883";
  std::string clientId = "ttusim";
  std::string version = "1.0.0";      // data center's version answer
  std::string compatible = "1.0";
  std::string db;                     // empty: state kept in memory
  std::vector<std::string> faults;    // --fault rules, in order
  std::string sandbox;                // --sandbox: directory of the file commands
  std::vector<std::string> listen;    // --listen: extra filters for responder rules
  int loadDevices = 0;                // --load: devices "loadDev1".. with points "p1"..
  int loadPoints = 0;
  bool quiet = false;
  std::string httpHost;               // --http: address of the live page
  int httpPort = -1;                  // its port (0: any free one); -1: no page
};

enum class ParseResult { Run, Help, Error };

// Parses argv; on Error a message has been written to stderr.
ParseResult ParseOptions(int argc, char **argv, Options *out);

void PrintUsage(FILE *to);

// "[ADDR:]PORT" of --http: ADDR defaults to 127.0.0.1, "[V6ADDR]:PORT" takes
// an IPv6 address; PORT 0 picks a free port. False with a reason in *error.
bool ParseHttpAddress(const std::string &text, std::string *host, int *port, std::string *error);

}  // namespace ttusim
