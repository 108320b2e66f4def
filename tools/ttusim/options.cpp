// Command-line parsing and the --help text.
#include "options.h"

#include <getopt.h>

#include <cstdio>

namespace ttusim {

void PrintUsage(FILE *to) {
  fputs(
      "Usage: ttusim [OPTION]...\n"
      "Plays the terminal's system apps on an MQTT broker so that an app can be\n"
      "developed and tested on a PC. Served now: the data center (dataCenter).\n"
      "\n"
      "Options:\n"
      "  --broker URI       broker address (default tcp://localhost:1883)\n"
      "  --id CLIENTID      MQTT client id (default ttusim)\n"
      "  --version TEXT     data center version answer, \"version\" (default 1.0.0)\n"
      "  --compatible TEXT  data center version answer, \"Compatible\" (default 1.0)\n"
      "  --db FILE          SQLite file for the services' state (default: in memory)\n"
      "  --fault RULE       inject a fault; repeatable (see below)\n"
      "  --quiet            do not log every message (RX/TX lines)\n"
      "  --help             show this text and exit\n"
      "\n"
      "Fault RULE: SERVICE:MODE[=ARG][:COUNT]\n"
      "  SERVICE  a service word such as version, APP/WORD such as\n"
      "           dataCenter/version, or * for every service\n"
      "  MODE     drop         do not answer\n"
      "           delay=MS     answer after MS milliseconds\n"
      "           token[=TEXT] answer with token TEXT (default: request token + \"_other\")\n"
      "           status[=TEXT] answer with \"status\": TEXT (default FAIL)\n"
      "           stale=MS     first an answer with another token and altered\n"
      "                        values, the correct answer MS milliseconds later\n"
      "  COUNT    apply to the next COUNT requests only (default: until cleared)\n"
      "  Example: --fault version:drop:2 --fault '*:delay=200'\n"
      "\n"
      "Control topic ttusim/control (JSON; every command is acknowledged on\n"
      "ttusim/control/ack with {\"ok\":true|false,\"cmd\":...[,\"error\":...]}; a\n"
      "member \"id\" of the command is echoed):\n"
      "  {\"cmd\":\"fault\",\"service\":S,\"mode\":M[,\"arg\":A][,\"count\":N]}  set a fault\n"
      "  {\"cmd\":\"fault\",\"service\":S,\"mode\":\"none\"}                  clear one fault\n"
      "  {\"cmd\":\"clear\"}                                          clear all faults\n"
      "  {\"cmd\":\"publish\",\"topic\":T,\"payload\":P}    publish P (text, or JSON\n"
      "                                               printed compactly) on T\n"
      "  {\"cmd\":\"stats\"}   ack carries \"services\" {\"APP/WORD\":{\"received\":N,\n"
      "                    \"answered\":N}}, \"invalid\", \"unknown\" and \"faults\"\n"
      "\n"
      "Requests are taken on APP/dataCenter/JSON/OP/request/WORD and, in trans\n"
      "mode, USER/TERMINAL/APP/dataCenter/JSON/OP/request/WORD; answers go to\n"
      "[USER/TERMINAL/]dataCenter/APP/JSON/OP/response/WORD with the request's token.\n"
      "ttusim prints \"ttusim ready\" once subscribed, reconnects when the broker\n"
      "goes away, and stops cleanly on SIGINT or SIGTERM (exit status 0).\n",
      to);
}

ParseResult ParseOptions(int argc, char **argv, Options *out) {
  enum { kBroker = 1, kId, kVersion, kCompatible, kDb, kFault, kQuiet, kHelp };
  static const option kLong[] = {
      {"broker", required_argument, nullptr, kBroker},
      {"id", required_argument, nullptr, kId},
      {"version", required_argument, nullptr, kVersion},
      {"compatible", required_argument, nullptr, kCompatible},
      {"db", required_argument, nullptr, kDb},
      {"fault", required_argument, nullptr, kFault},
      {"quiet", no_argument, nullptr, kQuiet},
      {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0},
  };
  optind = 1;
  opterr = 1;  // getopt reports the bad option on stderr
  for (;;) {
    int c = getopt_long(argc, argv, "", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kBroker: out->broker = optarg; break;
      case kId: out->clientId = optarg; break;
      case kVersion: out->version = optarg; break;
      case kCompatible: out->compatible = optarg; break;
      case kDb: out->db = optarg; break;
      case kFault: out->faults.emplace_back(optarg); break;
      case kQuiet: out->quiet = true; break;
      case kHelp: return ParseResult::Help;
      default: PrintUsage(stderr); return ParseResult::Error;
    }
  }
  if (optind < argc) {
    fprintf(stderr, "ttusim: unexpected argument '%s'\n", argv[optind]);
    PrintUsage(stderr);
    return ParseResult::Error;
  }
  if (out->clientId.empty()) {
    fputs("ttusim: --id must not be empty\n", stderr);
    return ParseResult::Error;
  }
  return ParseResult::Run;
}

}  // namespace ttusim
