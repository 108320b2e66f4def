// ttuctl's failures: bad arguments print the usage and exit 2 without
// connecting; a refused request exits 1, a silent peer 3 and an unreachable
// broker 4, each within the time-out plus one second and with one line on
// standard error.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "ttuctl_fixture.h"

namespace ctltest {
namespace {

// A TCP listener on a free loopback port that never accepts: the kernel
// completes the handshakes it gets, so pending() tells whether a client
// connected at all, and a client that sends MQTT CONNECT waits for an
// answer that never comes.
class Listener {
 public:
  // The braces zero sin_port, so bind() takes a free port of the kernel's choosing; getsockname()
  // then overwrites a with the real one.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The chain stops at the first step that fails, and its order matters: getsockname() knows the
    // port only after bind().
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(fd_, 16) != 0 || getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      throw std::runtime_error("listener");
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  std::string address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  // A listening socket turns readable once a completed connection is queued. The zero time-out
  // makes poll() return at once, and as nothing here takes connections off the queue, one look
  // after a whole series of runs covers them all.
  bool pending() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// args leaves out the --broker pair that the loop puts in front, so an empty list still runs
// ttuctl with a broker but no command.
struct BadArgs {
  std::vector<std::string> args;
  std::string message;  // the first line on standard error
};

TEST(TtuctlUsage, BadArgumentsPrintTheUsageAndExit2WithoutConnecting) {
  // With 64 characters this is one over the limit of 63 for MODEL and POINT and well over the 31
  // of NAME, so one string serves all three messages.
  const std::string longName(64, 'x');
  // Number options are tried at their edges: --last takes 1 to 32, so 0 and 33 must both fail. The
  // long broker URI has 40 characters against a limit of 31. Lists with a surplus word, such as
  // model get a b, expect the first surplus word in the message.
  const BadArgs cases[] = {
      {{}, "ttuctl: no command given"},
      {{"frobnicate"}, "ttuctl: unknown command 'frobnicate'"},
      {{"--frob", "version"}, "ttuctl: unknown option '--frob'"},
      {{"version", "extra"}, "ttuctl: unexpected argument 'extra'"},
      {{"version", "--timeout"}, "ttuctl: --timeout needs a value"},
      {{"--timeout", "abc", "version"},
       "ttuctl: --timeout must be a number from 1 to 3600000, not 'abc'"},
      {{"--timeout", "0", "version"},
       "ttuctl: --timeout must be a number from 1 to 3600000, not '0'"},
      {{"--broker", "ssl://h:8883", "version"},
       "ttuctl: --broker takes tcp://HOST[:PORT] or ws://HOST[:PORT], not 'ssl://h:8883'"},
      {{"--broker", "tcp://a-very-long-host-name.example:1883", "version"},
       "ttuctl: --broker URI is longer than 31 characters"},
      {{"--app", "a/b", "version"},
       "ttuctl: --app takes a name of 1 to 31 characters without '/', '+', '#' or blanks"},
      {{"--trans", "onlyuser", "version"},
       "ttuctl: --trans takes USERID/TTUID, two names of 1 to 63 characters"},
      {{"model"}, "ttuctl: missing model operation"},
      {{"model", "frob"}, "ttuctl: unknown model operation 'frob'"},
      {{"model", "get"}, "ttuctl: missing NAME"},
      {{"model", "get", "a", "b"}, "ttuctl: unexpected argument 'b'"},
      {{"model", "set", "/nonexistent/model.json"},
       "ttuctl: cannot read model file '/nonexistent/model.json'"},
      {{"device", "register", "M", "P"}, "ttuctl: missing ADDR"},
      {{"device", "guid", "M", "P", "A", "extra"}, "ttuctl: unexpected argument 'extra'"},
      {{"device", "register", longName, "P", "A"}, "ttuctl: MODEL is longer than 63 characters"},
      {{"param", "set", "DEV"}, "ttuctl: missing NAME=VALUE"},
      {{"param", "set", "DEV", "novalue"}, "ttuctl: 'novalue' is not NAME=VALUE"},
      {{"report", "DEV", "=1"}, "ttuctl: '=1' is not NAME=VALUE"},
      {{"realtime"}, "ttuctl: missing DEV"},
      {{"realtime", "DEV", longName}, "ttuctl: POINT is longer than 63 characters"},
      {{"soe", "DEV", "--last", "0"}, "ttuctl: --last must be a number from 1 to 32, not '0'"},
      {{"soe", "DEV", "--last", "33"}, "ttuctl: --last must be a number from 1 to 32, not '33'"},
      {{"soe", "DEV", "--last"}, "ttuctl: --last needs a value"},
      {{"history", "DEV", "--from", "2024-01-01"}, "ttuctl: missing --to T"},
      {{"history", "DEV", "--from", "yesterday", "--to", "2024-01-01"},
       "ttuctl: --from takes a time text such as 2024-05-01T08:00:00Z, not 'yesterday'"},
      {{"files"}, "ttuctl: missing DIR"},
      {{"os", "reboot"}, "ttuctl: unknown os command 'reboot'"},
      {{"os", "getAppInfoList", "c1", "c2"}, "ttuctl: unexpected argument 'c2'"},
      {{"os", "getRegisterApp", longName}, "ttuctl: NAME is longer than 31 characters"},
      {{"os", "getRoute"}, "ttuctl: missing IFACE"},
      {{"esdk", "ipAddr"}, "ttuctl: missing IFACE"},
      {{"watch", "bogus"},
       "ttuctl: unknown FILTER 'bogus' (KIND or KIND/DEV; KIND: parameter, read, write, "
       "control, report, soe)"},
  };
  Listener broker;
  for (const BadArgs &c : cases) {
    // The pair comes first so that the case's own words end the command line. A case with a
    // --broker of its own thus gives the option twice, and its message must be about the second
    // value.
    std::vector<std::string> args{"--broker", broker.address()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const auto &a : c.args) shown += " " + a;
    // All cases share the same checks, so without the trace a failure would not tell which command
    // line caused it.
    SCOPED_TRACE("ttuctl" + shown);
    const Result r = RunTtuctl(args);
    EXPECT_EQ(r.status, 2);
    // After an error the usage belongs on standard error, and standard output stays empty for a
    // caller that reads it.
    EXPECT_EQ(r.out, "");
    const auto lines = r.errLines();
    // An ASSERT, because lines[0] is read next; it ends the whole test, so the remaining cases do
    // not run. Two lines are the least possible: the message and one line of usage.
    ASSERT_GE(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0], c.message);
    // From the second line on, only usage lines may follow, so a message that spilled over onto
    // another line fails here. Seven blanks stand in for "usage: " on the lines after it. The
    // brackets and dots in the pattern are literal, since Glob() treats only '*' specially.
    for (size_t i = 1; i < lines.size(); ++i)
      EXPECT_TRUE(Glob("usage: ttuctl [OPTION]... *", lines[i]) ||
                  Glob("       ttuctl [OPTION]... *", lines[i]))
          << lines[i];
  }
  EXPECT_FALSE(broker.pending()) << "a run with bad arguments connected to the broker";
}

TEST(TtuctlUsage, HelpTextsWithoutConnecting) {
  Listener broker;
  // Help that was asked for is a success: status 0 with the text on standard output, where a usage
  // error has status 2 and uses standard error.
  const Result all = RunTtuctl({"--broker", broker.address(), "--help"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, "");
  // Each entry must equal a whole output line, so a changed synopsis or a trailing blank fails.
  // Order and additional lines are not checked; a new command needs its own entry here to be
  // covered.
  for (const char *line :
       {"Usage: ttuctl [OPTION]... COMMAND [ARG]...", "  version", "  model get NAME",
        "  model set FILE", "  model schema", "  device list [MODEL]",
        "  device register MODEL PORT ADDR [DESC]", "  device guid MODEL PORT ADDR",
        "  device unregister DEV", "  param get DEV [NAME]...", "  param set DEV NAME=VALUE...",
        "  realtime DEV [POINT]...", "  report DEV NAME=VALUE...", "  soe DEV [--last N]",
        "  history DEV --from T --to T [POINT]...", "  info", "  stats", "  files DIR",
        "  os devInfo|powerStatus|getEthCfg|getSntpCfg|traffic",
        "  os getRegisterList|getContainerInfoList|getAppId", "  os getRegisterApp NAME",
        "  os getAppInfo APP", "  os getAppInfoList [CONTAINER]", "  os getRoute IFACE",
        "  esdk deviceInfo|resourceInfo|cellularNetworkInfo|cellularModuleInfo|apn",
        "  esdk ipAddr IFACE", "  watch [FILTER]..."}) {
    const auto lines = all.outLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // The sentence runs over a line break, so it is looked for in the whole output and not among the
  // split lines. Wrapping the help text differently breaks this check.
  EXPECT_NE(all.out.find("Exit status: 0 success, 1 refused by the peer, 2 usage error, 3 no "
                         "answer within\nthe time-out, 4 broker unreachable"),
            std::string::npos)
      << all.out;

  // --help counts before the command, after it and after an operation, and each time gives the
  // help of the whole model command. The first element spells out its type because the list's type
  // is deduced from it; the plain braces after it then convert.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"model", "--help"}, {"--help", "model"}, {"model", "get", "--help"}}) {
    std::vector<std::string> all{"--broker", broker.address()};
    all.insert(all.end(), args.begin(), args.end());
    const Result r = RunTtuctl(all);
    EXPECT_EQ(r.status, 0);
    const auto lines = r.outLines();
    // Guards the indexes 0 to 2 read below.
    ASSERT_GE(lines.size(), 5u) << r.out;
    // Help writes "Usage:" with a capital, while the usage after an error starts with a small
    // letter.
    EXPECT_EQ(lines[0], "Usage: ttuctl [OPTION]... model get NAME");
    EXPECT_EQ(lines[1], "       ttuctl [OPTION]... model set FILE");
    EXPECT_EQ(lines[2], "       ttuctl [OPTION]... model schema");
    EXPECT_NE(r.out.find("schema  the names of the models"), std::string::npos) << r.out;
  }
  EXPECT_FALSE(broker.pending());
}

// One failure: how ttusim is made to fail, the command, and the exit status
// and line expected within the time-out plus one second.
struct Fault {
  std::string control;  // a ttusim control command, or ""
  std::vector<std::string> args;
  int status;
  std::string message;
};

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so these tests are
// listed under a name of their own.
class TtuctlFailures : public TtuctlTest {};

TEST_F(TtuctlFailures, RefusedAndSilentPeersWithinTheTimeout) {
  // Has to come before the first Control(), which uses the peer created in here.
  StartSim();
  // Adjacent raw strings join into one JSON text, so an entry may span two lines. Each message
  // starts with the command as typed, and for report also names the step that failed. The 1000 ms
  // in the texts is the time-out handed to Ctl() below and must change with it.
  const Fault faults[] = {
      {R"({"cmd":"fault","service":"statistics","mode":"status"})", {"stats"}, 1,
       "ttuctl: stats: refused by dataCenter"},
      {R"({"cmd":"fault","service":"version","mode":"drop"})", {"version"}, 3,
       "ttuctl: version: no answer from dataCenter within 1000 ms"},
      // A later answer with another token is no answer to this request.
      {R"({"cmd":"fault","service":"version","mode":"token"})", {"version"}, 3,
       "ttuctl: version: no answer from dataCenter within 1000 ms"},
      // The second exchange of a command is silent.
      {R"({"cmd":"fault","service":"getRegister","mode":"drop"})", {"report", "dev1", "Ua=1"}, 3,
       "ttuctl: report dev1: register listing: no answer from dataCenter within 1000 ms"},
      // The data center's own refusal: a parameter of an unknown device.
      {"", {"param", "set", "noSuchDev", "a=1"}, 1,
       "ttuctl: param set noSuchDev: dataCenter knows no device noSuchDev"},
      {R"({"cmd":"respond","topic":"+/OS-system/JSON/request/devInfo","json":)"
       R"({"statusCode":5,"statusDesc":"busy"}})",
       {"os", "devInfo"}, 1, "ttuctl: os devInfo: refused by OS-system (statusCode 5, busy)"},
      {R"({"cmd":"respond","topic":"+/OS-system/JSON/request/getSntpCfg","drop":true})",
       {"os", "getSntpCfg"}, 3, "ttuctl: os getSntpCfg: no answer from OS-system within 1000 ms"},
      {R"({"cmd":"respond","topic":"+/get/request/esdk/resourceInfo","json":)"
       R"({"statusCode":500,"statusDesc":"internal"}})",
       {"esdk", "resourceInfo"}, 1,
       "ttuctl: esdk resourceInfo: refused by esdk (statusCode 500, internal)"},
      // The call answers 0 as for a time-out; the answer seen makes it a refusal.
      {R"({"cmd":"respond","topic":"+/get/request/esdk/apn","json":)"
       R"({"statusCode":404,"statusDesc":"no modem"}})",
       {"esdk", "apn"}, 1, "ttuctl: esdk apn: refused by esdk (statusCode 404, no modem)"},
      {R"({"cmd":"respond","topic":"+/get/request/esdk/deviceInfo","drop":true})",
       {"esdk", "deviceInfo"}, 3, "ttuctl: esdk deviceInfo: no answer from esdk within 1000 ms"},
  };
  for (const Fault &f : faults) {
    std::string shown;
    for (const auto &a : f.args) shown += " " + a;
    SCOPED_TRACE("ttuctl" + shown);
    // Removes what the case before has set: the drop and token cases both name the version
    // service, and the case without a control command counts on no fault being in force.
    Control(R"({"cmd":"clear"})");
    if (!f.control.empty()) Control(f.control);
    // The fault is set once for both runs. --json must not change how a failure looks: the same
    // plain line on standard error and nothing on standard output.
    for (bool json : {false, true}) {
      std::vector<std::string> args = f.args;
      // Goes in front of the command, after the options that Ctl() adds.
      if (json) args.insert(args.begin(), "--json");
      const Result r = Ctl(args, 1000);
      EXPECT_EQ(r.status, f.status) << r.err;
      EXPECT_EQ(r.out, "");
      // Comparing the whole text, newline included, also rules out a second line.
      EXPECT_EQ(r.err, f.message + "\n");
      EXPECT_LT(r.seconds, 2.0);
      // Only a silent peer has to use up the time-out; a refusal may end the run at once. The
      // bound of 0.9 leaves 0.1 seconds of slack below the 1000 ms.
      if (f.status == 3) {
        EXPECT_GE(r.seconds, 0.9) << "gave up before the time-out";
      }
    }
  }
}

TEST(TtuctlUnreachable, NoBrokerOrASilentOneExit4WithinTheTimeout) {
  // Accepts the connection at TCP level but never answers MQTT, while the address below is meant
  // to have no listener at all. Both must end in the same way.
  Listener silent;
  const std::string none = "tcp://127.0.0.1:" + std::to_string(ttutest::FreeLoopbackPort());
  struct Case {
    std::string broker;
    std::vector<std::string> args;
    std::string message;
  };
  // The message names the connection that failed: version and watch wait for the data-center
  // client, os devInfo for the messaging framework.
  const Case cases[] = {
      {none, {"version"},
       "ttuctl: broker " + none + " unreachable: data-center client not connected within 1000 ms"},
      {none, {"os", "devInfo"},
       "ttuctl: broker " + none + " unreachable: messaging framework not connected within 1000 ms"},
      {silent.address(), {"version"},
       "ttuctl: broker " + silent.address() +
           " unreachable: data-center client not connected within 1000 ms"},
      {none, {"watch"},
       "ttuctl: broker " + none + " unreachable: data-center client not connected within 1000 ms"},
  };
  for (const Case &c : cases) {
    // Calls RunTtuctl() directly, as Ctl() would add the address of the fixture's running broker.
    std::vector<std::string> args{"--broker", c.broker, "--timeout", "1000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.broker + " " + c.args[0]);
    const Result r = RunTtuctl(args);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_LT(r.seconds, 2.0);
    // Holds for the port without a listener too: a refused connection must not end the run early,
    // so ttuctl has to wait out its time-out.
    EXPECT_GE(r.seconds, 0.9) << "gave up before the time-out";
  }
}

}  // namespace
}  // namespace ctltest
