// Command-line parsing and the --help text.
#include "options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>

#include "garble.h"

namespace ttusim {

// Writes the whole help text to the given stream in three steps: fixed text, the table of
// garblings, then the reference of the control topic and the services. ParseOptions calls it with
// stderr after a bad option or a stray argument. For --help ParseOptions only returns
// ParseResult::Help and prints nothing, so showing the text is left to its caller.
void PrintUsage(FILE *to) {
  // Adjacent literals are joined into one string, so each line needs its own newline escape. fputs
  // copies the text as it stands: a percent sign needs no doubling here, unlike in the fprintf
  // below. The defaults named for --broker, --id, --version and --compatible are typed in by hand
  // and repeat the initialisers in Options, and the OS-system wording of the status fault
  // describes OsSystem::setStatus; a change there needs the same edit here.
  fputs(
      "Usage: ttusim [OPTION]...\n"
      "Plays the terminal's system apps on an MQTT broker so that an app can be\n"
      "developed and tested on a PC. Served now: the data center (dataCenter);\n"
      "the OS management service (OS-system: every command on\n"
      "APP/OS-system/JSON/request/CMD, answered on OS-system/APP/JSON/response/CMD\n"
      "with \"statusCode\" 0, and keep-alive probes); the device service (esdk:\n"
      "deviceInfo, resourceInfo, cellularNetworkInfo, cellularModuleInfo, apn,\n"
      "ipAddr set and get, answered on esdk/APP/JSON/OP/response/WORD with\n"
      "\"statusCode\" 200); a calibration app under any name NAME (DBG_ACTION and\n"
      "DBG_GetCoeff, answered on NAME/APP/JSON/OP/response/WORD); the frame\n"
      "log server (logserver: records APP/set/request/logserver/framelog, no answer);\n"
      "the wireless modem manager (wirelessDCM); the Bluetooth manager (btManager);\n"
      "the acquisition manager (acqMgtApp: transTxFrm); the carrier router\n"
      "(ccoRouter: a simulated carrier network of meters); and the serial-port\n"
      "manager (uartManager: ports RS485-1..3 and RS232-1).\n"
      "\n"
      "Options:\n"
      "  --broker URI       broker address (default tcp://localhost:1883)\n"
      "  --id CLIENTID      MQTT client id (default ttusim)\n"
      "  --version TEXT     data center version answer, \"version\" (default 1.0.0)\n"
      "  --compatible TEXT  data center version answer, \"Compatible\" (default 1.0)\n"
      "  --db FILE          SQLite file for the services' state (default: in memory)\n"
      "  --fault RULE       inject a fault; repeatable (see below)\n"
      "  --listen FILTER    also subscribe FILTER, for responder rules; repeatable\n"
      "  --sandbox DIR      directory of the data center's file commands and the\n"
      "                     disk figures of its information answer (default: none)\n"
      "  --load DxP         preload D devices loadDev1..loadDevD (model loadModel)\n"
      "                     with P real-time points p1..pP each, for benchmarks\n"
      "  --http [ADDR:]PORT serve the live page and its JSON API on ADDR:PORT\n"
      "                     (default address 127.0.0.1; PORT 0: any free port,\n"
      "                     logged as \"HTTP page http://ADDR:PORT/\")\n"
      "  --quiet            do not log every message (RX/TX lines)\n"
      "  --help             show this text and exit\n"
      "\n"
      "Fault RULE: SERVICE:MODE[=ARG][:COUNT]\n"
      "  SERVICE  a service name as {\"cmd\":\"stats\"} lists them, e.g. version,\n"
      "           getModel; APP/NAME such as dataCenter/getModel; or * for every\n"
      "           service\n"
      "  MODE     drop         do not answer\n"
      "           delay=MS     answer after MS milliseconds\n"
      "           token[=TEXT] answer with token TEXT (default: request token + \"_other\")\n"
      "           status[=TEXT] answer with \"status\": TEXT (default FAIL); OS-system\n"
      "                        answers \"statusCode\" 1 and esdk 500 instead, with\n"
      "                        \"statusDesc\" TEXT and no body\n"
      "           stale=MS     first an answer with another token and altered\n"
      "                        values, the correct answer MS milliseconds later\n"
      "           garble[=NAME] answer with the right token and a garbled body: the\n"
      "                        garbling NAME (below), or without one each in turn\n"
      "  COUNT    apply to the next COUNT requests only (default: until cleared)\n"
      "  Example: --fault version:drop:2 --fault '*:delay=200' --fault '*:garble=nul'\n"
      "\n"
      "Garblings (the token is kept; A-XDR answers: truncated cuts the frame in\n"
      "half, empty sends none, long and wide add 100000 bytes with length byte\n"
      "255, the others flip the bytes after the header):\n",
      to);
  // The rows come from Garblings(), so a garbling added to that table and counted by
  // GarblingCount() shows up without an edit here. The sentence just above, which names truncated,
  // empty, long and wide, is fixed text and does not follow the table. Names are padded to ten
  // columns; a longer one is printed whole and pushes its description to the right.
  for (size_t i = 0; i < GarblingCount(); ++i)
    fprintf(to, "  %-10s %s\n", Garblings()[i].name, Garblings()[i].what);
  // The leading newline leaves a blank line after the table. Some figures repeat constants held
  // elsewhere: "the latest 16" of the keepalives command is kAnswersKept in os_system.cpp, and the
  // members listed for its ack are those OsSystem::report writes. Keep the two in step, as nothing
  // ties them together at compile time.
  fputs(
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
      "                    \"answered\":N,\"latencyMs\":MEAN,\"maxLatencyMs\":MAX}},\n"
      "                    \"invalid\", \"unknown\" and \"faults\"\n"
      "  {\"cmd\":\"publish\",\"topic\":T,\"hex\":H}   publish the bytes H (hex digits) on T\n"
      "  {\"cmd\":\"keepalive\",\"app\":A[,\"token\":N][,\"prefix\":\"USER/TERMINAL\"]}\n"
      "                 OS-system probes A (the ack carries the token); answers on\n"
      "                 [USER/TERMINAL/]A/OS-system/JSON/response/keepAlive are recorded\n"
      "  {\"cmd\":\"keepalives\"}   ack carries \"probes\" {A:{\"sent\",\"answered\",\n"
      "                 \"unmatched\",\"answers\":[the latest 16]}} of the apps probed,\n"
      "                 \"unsolicited\" the answers from apps never probed\n"
      "  {\"cmd\":\"os\"[,\"set\":{KEY:VALUE,..}]}   OS-system's documents: \"set\"\n"
      "                 replaces them (same JSON type), the ack's \"state\" lists all:\n"
      "                 registered {NAME:{version,releaseDate}}, devInfo, powerStatus,\n"
      "                 ethCfg, containers [..], apps [..] (also getAppInfo, getAppId),\n"
      "                 routes {IFACE:[..]}, sntp, traffic [..]; recorded requests:\n"
      "                 timeRequests [{app,setTime}], reboots [{app,delayTime}],\n"
      "                 restarts [{app}] (the latest 64 each)\n"
      "  {\"cmd\":\"esdk\"[,\"set\":{..}]}   esdk's documents: deviceInfo {..}, resourceInfo\n"
      "                 {NAME:{cpuUsage,memUsage,diskUsage}}, cellularNetworkInfo [..],\n"
      "                 cellularModuleInfo [..], apn [..], ipAddr [{dev,ip,prefixLength,\n"
      "                 family}] (kept as apps add and delete addresses)\n"
      "  {\"cmd\":\"calibration\"[,\"set\":{..}]}   coefficients [{name,reg_addr,value}],\n"
      "                 adjustStatus (the answers' \"status\"; \"\" for none), recorded\n"
      "                 adjustments [{app,target,nAdjustAcType}]\n"
      "  {\"cmd\":\"frames\"[,\"clear\":true]}   ack carries \"count\" (frames received),\n"
      "                 \"invalid\" (bodies whose \"len\" is not the byte count of \"buff\",\n"
      "                 or not texts) and \"frames\" [{app,token,timestamp,body}], the\n"
      "                 latest 256; \"clear\" forgets them\n"
      "  {\"cmd\":\"respond\",\"topic\":F[,\"json\":{..}|\"axdr\":HEX|\"raw\":TEXT|\"drop\":true]\n"
      "   [,\"token\":X][,\"delay\":MS][,\"count\":N][,\"answerTopic\":T][,\"prefixLevels\":K]\n"
      "   [,\"echo\":true]}  answer requests on filter F, before any module does:\n"
      "                 JSON is token, timestamp, the \"json\" members (and the\n"
      "                 request's \"body\" with echo); A-XDR gets the token in bytes\n"
      "                 1-2; \"token\":null answers without one. The answer topic is\n"
      "                 the request's with source and destination exchanged and\n"
      "                 \"response\" for \"request\" (operator-first requests become\n"
      "                 DST/SRC/JSON/OP/response/..), after K levels kept as they are\n"
      "  {\"cmd\":\"unrespond\"[,\"topic\":F]}   remove the rule for F, or all rules\n"
      "  {\"cmd\":\"notify\",\"kind\":K,\"model\":M,\"dev\":D[,\"from\":APP][,\"type\":T]\n"
      "   [,\"body\":B][,\"prefix\":\"USER/TERMINAL\"][,\"token\":X]}  publish a notification\n"
      "                 as APP (default dataCenter) would: K parameter, parameter_read,\n"
      "                 parameter_write or control, on [prefix/]APP/notify/event/*/K/M/D\n"
      "                 with token, timestamp[, type] and body (default []); the ack\n"
      "                 carries \"topic\" and \"token\"\n"
      "  {\"cmd\":\"soe\",\"body\":[..][,\"SourType\":S][,\"from\":APP][,\"prefix\":..]\n"
      "   [,\"token\":X]}  publish an SOE request on [prefix/]APP/set/request/database/SOE\n"
      "                 (SourType default \"104\")\n"
      "  {\"cmd\":\"realtime\",\"dev\":D[,\"model\":M],\"points\":[{\"name\":N[,\"val\":V]\n"
      "   [,\"quality\":Q][,\"timestamp\":T]},..]}  set the values real-time reads\n"
      "                 answer for device D, as an active report would (the ack's\n"
      "                 \"points\" is the number D holds); with \"clear\":true instead\n"
      "                 of \"points\", forget D\n"
      "  {\"cmd\":\"meter\",\"addr\":A[,\"answer\":FRAME|null]}  the meter at A (\"*\" every\n"
      "                 meter) answers transparent frames with FRAME, or echoes them\n"
      "                 (null); the ack's \"last\" is the last frame A received.\n"
      "                 Frames of acqMgtApp, the carrier router and the serial\n"
      "                 ports reach the meters as upper-case hex text (FRAME must\n"
      "                 be hex for them):\n"
      "                 carrier meters by their 12-digit address, the meter on a\n"
      "                 serial port by the port name, frames through the router\n"
      "                 (dataTrans) by the address of a 68 A0..A5 68 header, else\n"
      "                 the meter \"router\"\n"
      "  {\"cmd\":\"wireless\"[,\"module\":N][,\"moduleInfo\":{..}][,\"netRegInfo\":{..}]\n"
      "   [,\"netInfo\":{..}][,\"location\":{..}][,\"textCfg\":{..}][,\"at\":{CMD:ANSWER}]\n"
      "   [,\"receive\":{\"senderNumber\":S,\"text\":T} or [..]][,\"reset\":true]}\n"
      "                 wirelessDCM module N (default 1; 1 and 2 exist, a command\n"
      "                 creates others): members replace those it answers, texts\n"
      "                 join its inbox (rcvText takes the oldest); the ack's\n"
      "                 \"state\" holds everything, with the APNs (without their\n"
      "                 passwords) and the texts sent\n"
      "  {\"cmd\":\"ble\"[,\"param\":{..}][,\"connections\":[{\"port\",\"mode\",\"connect\",\n"
      "   \"mac\"}..]][,\"reset\":true]}  btManager: parameters and the connection\n"
      "                 list it answers (portSet adds a slot, not connected;\n"
      "                 sendData needs \"connect\" 1); the ack's \"state\" holds the\n"
      "                 ports (without passwords) and the data sent\n"
      "  {\"cmd\":\"object\",\"oad\":OAD[,\"value\":HEX|null]}  the data center's value of\n"
      "                 the 698 object OAD (8 hex digits or a number): set to the bytes\n"
      "                 HEX (at most 246), removed (null) or only read; the ack carries\n"
      "                 \"oad\" and the \"value\" now held (null: none)\n"
      "  {\"cmd\":\"objects\"[,\"clear\":true]}  ack \"objects\" {OAD:HEX} of every value\n"
      "                 held (none after clearing them)\n"
      "  {\"cmd\":\"cco\"[,\"meters\":N][,\"page\":P][,\"reports\":B][,\"reportDelay\":MS]\n"
      "   [,\"neighbours\":K][,\"offline\":[ADDR..][,\"app\":A][,\"prefix\":\"USER/TERMINAL\"]]}\n"
      "                 the carrier network: N meters 000000000001.. (default 8; 16\n"
      "                 under the master, then 8 under each proxy node); P elements\n"
      "                 per list report (netTopoInfo, chipInformation,\n"
      "                 nodeLineInformation, slaveModeID, nodeversion; default 64,\n"
      "                 0 all), each request of an app getting the next page with\n"
      "                 its \"startIndex\"; B false stops the reports that follow\n"
      "                 the answers, MS delays them; K neighbour networks; \"offline\"\n"
      "                 sends a nodeOffline report of ADDR.. to A (default: every\n"
      "                 app the router heard from). The ack has \"meters\", \"page\",\n"
      "                 \"reports\"\n"
      "  {\"cmd\":\"uart\"[,\"ports\":[P..]][,\"port\":P,\"push\":HEX[,\"app\":A]\n"
      "   [,\"prefix\":\"USER/TERMINAL\"]]}  adds serial ports; pushes the bytes HEX as\n"
      "                 data arriving on port P to A (default: every app registered\n"
      "                 on P) on uartManager/A/JSON/transparant/notification/P/data;\n"
      "                 the ack has \"ports\" and \"pushed\"\n"
      "\n"
      "Requests are taken on APP/dataCenter/JSON/OP/request/WORD and, in trans\n"
      "mode, USER/TERMINAL/APP/dataCenter/JSON/OP/request/WORD; answers go to\n"
      "[USER/TERMINAL/]dataCenter/APP/JSON/OP/response/WORD with the request's token.\n"
      "698 object reads and writes are A-XDR frames on [USER/TERMINAL/]APP/dataCenter/\n"
      "A-XDR (byte 0 odd, frame number in bytes 1-2, operation 16 read or 17 write\n"
      "in bytes 24-25, data length in byte 28, data after it); the answer on\n"
      "[USER/TERMINAL/]dataCenter/APP/A-XDR repeats bytes 1-27, clears bit 0 of byte\n"
      "0 and carries for a read 01, OAD, 01 00 00, length, value (00 when no value\n"
      "is held), for a write 01, OAD, 00 (the value is stored). Services getObject\n"
      "and setObject take faults: drop, delay, token (another frame number),\n"
      "status (an answer without data) and stale.\n"
      "Devices are registered for a known model only. 104 device lists (set\n"
      "devList, in pages growing the list by device number) name each device\n"
      "\"<model>_<12 hex>\", the same name again for the same model, port and\n"
      "address; the devices then show in the register and attached-device (vT)\n"
      "listings, and, as on an acquiring terminal, hold a simulated value for\n"
      "every point of their model (repeatable: from the device and point names;\n"
      "bool 0/1, integer types 0-999, others two decimals) until a report or the\n"
      "\"realtime\" command sets another. A page naming an unknown model fails.\n"
      "Real-time reads answer the values of the active reports; a non-zero \"mask\"\n"
      "picks the point members sent (1 val, 2 quality, 4 timestamp; \"name\"\n"
      "always). Change reports broadcast on APP/Broadcast/JSON/report/notification/\n"
      "MODEL/DEV go to every app whose value-event subscription names the device\n"
      "(and the point, unless it names none), on dataCenter/APP/<sub_topic>.\n"
      "Meter-data queries of the framework (tokens are texts, numbers decimal\n"
      "texts): meterRealtime answers \"body\" [[points]] from the active reports;\n"
      "meterHistory the frozen reports of the device within startTime..endTime\n"
      "(of frozenType, when given), \"resTimeMode\" total: \"body\" {\"dev\",\n"
      "\"body\": [records]}, detail: one node listing every value with its\n"
      "record's times; meterEventCount and meterEvent the SOE records (\"event\"\n"
      "is the event type, positions count from 0); acqFiles the acquisition\n"
      "files by checkType 0 (StartCfgSN..EndCfgSN), 1 (Port), 2 (AcqAddr, Port);\n"
      "get devRegister with model names keeps those models; initData with\n"
      "\"Action\" clear removes the \"data\" realtime, history, event or all of\n"
      "the model's devices (anything else: \"status\" ERR).\n"
      "wirelessDCM and btManager take requests on APP/PEER/JSON/OP/request/WORD\n"
      "and answer on PEER/APP/JSON/OP/response/WORD (\"statusCode\" and \"status\"\n"
      "numbers, 0 success, with \"statusDesc\"); APN and pairing passwords are\n"
      "not kept.\n"
      "File commands (GET_LIST, REMOVE, RENAME) work inside --sandbox only: a\n"
      "\"..\" level, an absolute path elsewhere or a link leading out is refused.\n"
      "The information answer gives run time (s), memory (kB), free space of the\n"
      "sandbox (kB), its bytes, and per directory of the sandbox (an app) its bytes.\n"
      "ccoRouter takes APP/ccoRouter/JSON/OP/request/WORD and answers on\n"
      "ccoRouter/APP/JSON/OP/response/WORD with \"status\" 0 (a refusal: a number\n"
      "and \"reason\"); the information queries are followed by a report on\n"
      "ccoRouter/APP/JSON/report/notification/WORD, enSearchMeter by a\n"
      "searchMeter report of every meter, concurrent by a reportConcurrent report\n"
      "of the meter's answer in \"data\". uartManager takes\n"
      "APP/uartManager/JSON/OP/request/PORT/WORD and answers on\n"
      "uartManager/APP/JSON/OP/response/PORT/WORD with \"status\" \"OK\" or a refusal\n"
      "word (PORT_NOT_EXIST, PARAM_ERROR, MODE_ERROR, PORT_OCCUPIED, DATA_ERROR,\n"
      "METER_ERROR); work mode \"only\" gives the port to the setting app alone.\n"
      "Transfers on APP/uartManager/JSON/transparant/notification/PORT/data with\n"
      "\"estSize\" are answered on .../transparant/response/PORT/data; without it (a\n"
      "virtual port's write) the meter's reply is pushed to the writer as data.\n"
      "Both keep their state in the store (--db) and take the trans-mode levels.\n"
      "ttusim prints \"ttusim ready\" once subscribed, reconnects when the broker\n"
      "goes away, and stops cleanly on SIGINT or SIGTERM (exit status 0).\n",
      to);
}

// Cuts the text into a host part h and a port part p, checks the port, and writes the results
// last. Three shapes are told apart: a bare port, HOST:PORT, and a bracketed host with a port. The
// host is neither looked up nor checked here, so a host name gets through as well as a numeric
// address.
bool ParseHttpAddress(const std::string &text, std::string *host, int *port, std::string *error) {
  // p starts as the whole text, so that "8080", which has no colon, is read as a port without a
  // host. An empty h stands for "no host given" until the default is filled in at the end.
  std::string h, p = text;
  // Brackets are tested before the search for a colon, since the colons inside them belong to the
  // host and must not be taken for the separator.
  if (!text.empty() && text[0] == '[') {
    // The two characters are searched as a pair, so a bracketed host with no port, "[X]", is
    // refused, and so is "[X]80", where the colon is left out.
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      *error = "expected [V6ADDR]:PORT";
      return false;
    }
    // For "[X]:80" close is 2: one character from index 1 gives "X", and the text from index 4
    // gives "80". The brackets are dropped, so the caller gets the bare address. "[]:80" gives an
    // empty h and so the default host.
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    // The split is at the last colon: "host:80" gives "host" and "80". With ":80" the colon is at
    // index 0, h stays empty, and the result is the same as for a bare "80".
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    // A colon left in h means the text had at least two, as in "X:Y:80". Without brackets nobody
    // can tell whether the last group is a port or still part of the address, so the text is
    // refused instead of guessed at.
    if (h.find(':') != std::string::npos) {
      *error = "an IPv6 address goes in brackets: [V6ADDR]:PORT";
      return false;
    }
  }
  // Stays null when the conversion below is skipped, which matters for the order of the tests that
  // follow it.
  char *end = nullptr;
  // -1 marks a text not worth converting: an empty port, as in "host:", or one of more than five
  // characters. Five are enough for 65535 and keep the value far from the limits of long. The
  // limit counts characters, not value, so "00080" is port 80 while "000080" is refused; "99999"
  // passes here and fails the range test.
  const long n = p.empty() || p.size() > 5 ? -1 : std::strtol(p.c_str(), &end, 10);
  // n < 0 has to come first: when strtol was not called, end is null, and the short circuit keeps
  // *end from being read. The search for non-digits catches what strtol itself would accept,
  // namely leading blanks and a sign, as in " 80", "+80" or "-0".
  if (n < 0 || n > 65535 || *end != '\0' || p.find_first_not_of("0123456789") != std::string::npos) {
    *error = "PORT must be a number from 0 to 65535";
    return false;
  }
  *host = h.empty() ? "127.0.0.1" : h;
  *port = static_cast<int>(n);
  // Both outputs have been set just above and nowhere earlier, so a refused text leaves the
  // caller's host and port as they were.
  return true;
}

// Walks argv with getopt_long and stores each option in *out as it is met. Fields whose option is
// absent are not touched, so *out has to come in holding its defaults. The first problem ends the
// walk, which means *out may be partly filled after Error or Help; use it only after Run. When an
// option is repeated the last value wins, except for --fault and --listen, which add up.
ParseResult ParseOptions(int argc, char **argv, Options *out) {
  // These are the values getopt_long returns for the long options. They start at 1 and stay small
  // so that they cannot be confused with its own results: -1 at the end of the options and '?' (63
  // in ASCII) for an error.
  enum { kBroker = 1, kId, kVersion, kCompatible, kDb, kFault, kQuiet, kHelp, kLoad, kListen,
         kSandbox, kHttp };
  // A new option needs a value in the enum, a row here, a case in the switch and a line in
  // PrintUsage; without the case it would end in default and be answered with the usage text. The
  // row of zeros ends the table and must stay last. required_argument takes the next word whatever
  // it looks like: "--db --quiet" names a file "--quiet". GNU getopt also accepts unique
  // beginnings, so "--li" means --listen, while "--l" could be --load as well and is an error.
  static const option kLong[] = {
      {"broker", required_argument, nullptr, kBroker},
      {"id", required_argument, nullptr, kId},
      {"version", required_argument, nullptr, kVersion},
      {"compatible", required_argument, nullptr, kCompatible},
      {"db", required_argument, nullptr, kDb},
      {"fault", required_argument, nullptr, kFault},
      {"listen", required_argument, nullptr, kListen},
      {"sandbox", required_argument, nullptr, kSandbox},
      {"quiet", no_argument, nullptr, kQuiet},
      {"load", required_argument, nullptr, kLoad},
      {"help", no_argument, nullptr, kHelp},
      {"http", required_argument, nullptr, kHttp},
      {nullptr, 0, nullptr, 0},
  };
  // getopt keeps its position in this global. Setting it to 1, the first word after the program
  // name, lets a second call in the same process scan its argv from the start.
  optind = 1;
  opterr = 1;  // getopt reports the bad option on stderr
  for (;;) {
    // The empty string declares no short options, so something like "-q" comes back as '?'. The
    // index of the matched row is not wanted, hence the last null.
    int c = getopt_long(argc, argv, "", kLong, nullptr);
    // Tested ahead of the switch because a break inside the switch would leave only the switch,
    // not the loop.
    if (c == -1) break;
    switch (c) {
      // optarg points into argv; assigning it to a std::string makes a copy, so *out does not
      // depend on argv afterwards. The same goes for the other text options.
      case kBroker: out->broker = optarg; break;
      case kId: out->clientId = optarg; break;
      case kVersion: out->version = optarg; break;
      case kCompatible: out->compatible = optarg; break;
      case kDb: out->db = optarg; break;
      // The rule is only collected, in command-line order. Its syntax is not looked at here, so
      // ParseOptions can return Run with a rule that is malformed.
      case kFault: out->faults.emplace_back(optarg); break;
      // Kept as given, like the fault rules: a filter is neither checked nor compared with those
      // already in the list, so a repeated one is held twice.
      case kListen: out->listen.emplace_back(optarg); break;
      case kSandbox: out->sandbox = optarg; break;
      case kQuiet: out->quiet = true; break;
      case kLoad: {
        // x receives the separator and extra any character after the second number. Both exist
        // only so that the format can detect a wrong shape.
        char x = 0, extra = 0;
        // Exactly three conversions mean number, character, number and nothing behind. "2x512"
        // gives 3 and is taken; "2x" gives 2 and "2x512k" gives 4, and both are refused. The
        // numbers go straight into *out, so they may have changed even when the option is refused.
        // Zero is not allowed because 0 is the value both fields have when --load is absent.
        if (sscanf(optarg, "%d%c%d%c", &out->loadDevices, &x, &out->loadPoints, &extra) != 3 ||
            x != 'x' || out->loadDevices < 1 || out->loadPoints < 1 ||
            out->loadDevices > 100000 || out->loadPoints > 100000) {
          fprintf(stderr, "ttusim: --load wants DEVICESxPOINTS, e.g. 2x512\n");
          return ParseResult::Error;
        }
        break;
      }
      case kHttp: {
        // ParseHttpAddress supplies only the reason; the option name and the offending text are
        // added in the message below.
        std::string error;
        // Writes httpHost and httpPort only when the text is good. Port 0 is a valid request for
        // any free port, which is why "no page" is marked by -1 in Options.
        if (!ParseHttpAddress(optarg, &out->httpHost, &out->httpPort, &error)) {
          fprintf(stderr, "ttusim: bad --http '%s': %s\n", optarg, error.c_str());
          return ParseResult::Error;
        }
        break;
      }
      // Returns at once, without looking at the rest: "--help --bogus" gives Help, while "--bogus
      // --help" gives Error, because the first word decides. The checks after the loop are skipped
      // too.
      case kHelp: return ParseResult::Help;
      // Reached with '?' for an unknown or ambiguous option, a missing value, or a value given to
      // an option that takes none. As opterr is 1, getopt has already named the culprit, and the
      // usage text follows that line.
      default: PrintUsage(stderr); return ParseResult::Error;
    }
  }
  // optind now indexes the first word that is not an option. GNU getopt moves such words behind
  // the options while it scans, so options placed after a stray word are normally still parsed
  // before it is reported. Only the first is named: for "ttusim foo bar" that is foo.
  if (optind < argc) {
    fprintf(stderr, "ttusim: unexpected argument '%s'\n", argv[optind]);
    PrintUsage(stderr);
    return ParseResult::Error;
  }
  // Checked after the loop so that only the final value counts: "--id= --id x" is accepted. The
  // default is not empty, so this fires only when an empty id was given explicitly.
  if (out->clientId.empty()) {
    fputs("ttusim: --id must not be empty\n", stderr);
    return ParseResult::Error;
  }
  // The single way to Run. By now httpPort is still -1 if no --http was given, and loadDevices and
  // loadPoints are either both 0 or both within 1 to 100000.
  return ParseResult::Run;
}

}  // namespace ttusim
