// ttuctl's commands run as processes against ttusim, each in both output
// forms: the aligned columns people read, line by line, and the one JSON
// document scripts read, member by member; with their exit statuses.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <ttuapp/dbc.h>

#include "ttuctl_fixture.h"

namespace ctltest {
namespace {

// One command of the table. Placeholders $DEV1, $DEV2, $FILE and $LIB are
// replaced in every text. Status 0: human lists the lines of standard
// output ('*' matches anything) and json is a subset of the document. Any
// other status: human is the one line on standard error, both forms print
// nothing on standard output.
struct Row {
  // The command words without --json, which Check() puts in front for the second run.
  std::vector<std::string> args;
  int status;
  std::vector<std::string> human;
  // Left empty for a failing command, since Check() returns before it would parse it.
  std::string json;
  // By default the command runs twice, once per form, so it must give the same result the second
  // time. A command that uses up its object, such as unregistering a device, is limited to one
  // form.
  enum Forms { kBoth, kHumanOnly, kJsonOnly } forms = kBoth;
};

// Starts ttusim with a sandbox and a model file made for this process, then runs ttuctl against
// it. SetUp() and Register() put run-dependent texts into vars_, Fill() inserts them into
// arguments and expectations, and Check() runs one row and compares the result. A device has to be
// registered before a row that names its placeholder is checked.
class TtuctlCommands : public TtuctlTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    dir_ = "/tmp/ttuctl_test." + std::to_string(getpid());
    mkdir(dir_.c_str(), 0755);
    mkdir((dir_ + "/sandbox").c_str(), 0755);
    mkdir((dir_ + "/sandbox/app1").c_str(), 0755);
    // These five bytes are the 5 that the info and files rows expect as load size, flash size and
    // file size.
    std::ofstream(dir_ + "/sandbox/app1/log.txt") << "hello";
    // Numbers and flags are written as strings here, while the model get row expects them
    // converted: "0.5" becomes the number 0.5, and isReport "1" becomes true in JSON and "yes" in
    // the columns.
    std::ofstream(dir_ + "/model.json")
        << R"({"model":"demoMeter","body":[)"
           R"({"name":"Ua","type":"float","unit":"V","deadzone":"0.5","ratio":"1",)"
           R"("isReport":"1","userdefine":"","desc":"电压 A"},)"
           R"({"name":"Ia","type":"float","unit":"A","deadzone":"0.1","ratio":"2",)"
           R"("isReport":"0","userdefine":"","desc":"current A"}]})";
    // The two version texts come back in the version row. The sandbox tree is already filled when
    // ttusim starts.
    StartSim({"--version", "2.5.1", "--compatible", "2.0", "--sandbox", dir_ + "/sandbox"});
    vars_["$FILE"] = dir_ + "/model.json";
    vars_["$LIB"] = DBC_LIB_VERSION;
  }
  void TearDown() override {
    // The base class tears down first, because ttusim was given a sandbox inside the directory
    // removed next.
    TtuctlTest::TearDown();
    if (!dir_.empty()) (void)system(("rm -rf " + dir_).c_str());
  }

  // Replaces each known placeholder wherever it occurs; an unknown one stays as it is. The search
  // restarts at the beginning after each replacement, so a value must not contain its own
  // placeholder or the loop would not end. No name may be the beginning of another either:
  // "$DEV10" would be filled as "$DEV1" followed by "0".
  std::string Fill(std::string s) const {
    for (const auto &[name, value] : vars_)
      for (size_t at; (at = s.find(name)) != std::string::npos;) s.replace(at, name.size(), value);
    return s;
  }

  // Registers a device and keeps the name the data center gave it.
  void Register(const std::string &var, const std::vector<std::string> &args) {
    // The JSON form is used because its "dev" member gives the assigned name without cutting up
    // columns.
    std::vector<std::string> all{"--json", "device", "register"};
    all.insert(all.end(), args.begin(), args.end());
    const Result r = Ctl(all);
    // A fatal assertion leaves only this helper; the test goes on, with the placeholder not set.
    ASSERT_EQ(r.status, 0) << r.err;
    Json doc(cJSON_Parse(r.out.c_str()));
    const cJSON *dev = cJSON_GetObjectItemCaseSensitive(doc.get(), "dev");
    ASSERT_TRUE(cJSON_IsString(dev)) << r.out;
    vars_[var] = dev->valuestring;
  }

  // Runs the row's command in the forms it allows, columns first and then JSON. On success
  // standard output is compared and standard error must be empty; on failure it is the other way
  // round. A fatal assertion ends only this row, and also skips its JSON run if the column run had
  // not passed it.
  void Check(const Row &row) {
    std::vector<std::string> args;
    for (const auto &a : row.args) args.push_back(Fill(a));
    std::string shown;
    for (const auto &a : args) shown += " " + a;
    // Adds the filled-in command to each failure message below, since the rows share the same
    // assertions.
    SCOPED_TRACE("ttuctl" + shown);
    if (row.forms != Row::kJsonOnly) {
      const Result r = Ctl(args);
      EXPECT_EQ(r.status, row.status) << r.err;
      const auto lines = row.status == 0 ? r.outLines() : r.errLines();
      // Has to be fatal: the loop below indexes row.human by the number of lines printed.
      ASSERT_EQ(lines.size(), row.human.size()) << (row.status == 0 ? r.out : r.err);
      for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(Glob(Fill(row.human[i]), lines[i]))
            << "line " << i << ":\n  want " << Fill(row.human[i]) << "\n  got  " << lines[i];
      EXPECT_EQ(row.status == 0 ? r.err : r.out, "");
    }
    if (row.forms != Row::kHumanOnly) {
      // args is changed only here, after the column run has used it without the option.
      args.insert(args.begin(), "--json");
      const Result r = Ctl(args);
      EXPECT_EQ(r.status, row.status) << r.err;
      if (row.status != 0) {
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        // A failure is expected to read the same in both forms, as plain text even under --json,
        // so human[0] serves again and a failing row needs exactly one human line.
        EXPECT_TRUE(Glob(Fill(row.human[0]), r.errLines()[0])) << r.err;
        return;
      }
      const char *end = nullptr;
      // With the last argument 0, cJSON accepts text after the first value and reports through end
      // where that value stopped. A plain parse would not reveal a second document.
      Json got(cJSON_ParseWithOpts(r.out.c_str(), &end, 0));
      ASSERT_TRUE(got) << "not JSON: " << r.out;
      // Only white space may follow, such as the final newline.
      EXPECT_EQ(std::string(end).find_first_not_of(" \t\n"), std::string::npos)
          << "more than one document: " << r.out;
      // Placeholders are filled before parsing. A null here means a mistake in the table and not
      // in ttuctl's output, hence the separate message.
      Json want(cJSON_Parse(Fill(row.json).c_str()));
      ASSERT_TRUE(want) << "bad expectation " << row.json;
      std::string why;
      // Members that the row leaves out are not compared, so "{}" in the stats row asks only for a
      // JSON object.
      EXPECT_TRUE(JsonSubset(want.get(), got.get(), &why)) << why << "\n" << r.out;
    }
  }

  std::string dir_;
  // Placeholder, with its dollar sign, to value. The device names are known only once Register()
  // has run.
  std::map<std::string, std::string> vars_;
};

// Bodies of two event requests, one hour apart, with $DEV1 still to be filled in. The second has
// no data, so its DATA column is expected empty, and being the later one it is what "--last 1"
// must return.
const char *kSoeRecords[] = {
    R"({"model":"demoMeter","dev":"$DEV1","event":"YX_open","status":"1",)"
    R"("timestamp":"2024-05-01T08:00:00.000+0800","endtimestamp":"","occurnum":"1",)"
    R"("occursource":"relay","data":[{"name":"Ia","val":"0.0","timestamp":""}]})",
    R"({"model":"demoMeter","dev":"$DEV1","event":"YX_close","status":"0",)"
    R"("timestamp":"2024-05-01T09:00:00.000+0800","endtimestamp":"","occurnum":"2",)"
    R"("occursource":"relay","data":[]})",
};

TEST_F(TtuctlCommands, EveryFamilyInBothForms) {
  // The devices registered next name demoMeter, so the model is set before them and not left to
  // the table's own model set row.
  ASSERT_EQ(Ctl({"model", "set", vars_["$FILE"]}).status, 0);
  // The arguments are model, port, address and description.
  Register("$DEV1", {"demoMeter", "RS485-1", "000000000001", "feeder 1"});
  Register("$DEV2", {"demoMeter", "RS485-2", "000000000002", "进线 2"});
  // demoMeter has 9 characters, so 9 + 1 + 12 = 22. The expected device list header is spaced for
  // this width: DEV and its padding fill 22 columns plus a gap of 2.
  ASSERT_EQ(vars_["$DEV1"].size(), 22u) << "device names of ttusim: <model>_<12 hex digits>";
  // What other apps stored: a parameter with a data type, two SOE
  // records and two frozen records of device 1.
  Publish("seed/dataCenter/JSON/set/request/parameter",
          Fill(R"({"token":"p1","timestamp":"","body":[{"dev":"$DEV1","body":[)"
               R"({"name":"CT_ratio","val":"100","datatype":"int","unit":"A"}]}]})"));
  // Each record goes out in a request of its own, with the object itself as the body instead of an
  // array.
  for (const char *rec : kSoeRecords)
    Publish("seed/dataCenter/JSON/set/request/SOE",
            Fill(std::string(R"({"token":"s1","timestamp":"","body":)") + rec + "}"));
  // Two daily records let the history rows test the time range: an end at noon on 1 May keeps only
  // the first, and an end on 3 May keeps both. The second of those rows also names Ua, which drops
  // the Ia values.
  Publish(Fill("seed/dataCenter/JSON/set/request/demoMeter/$DEV1"),
          R"({"token":"h1","timestamp":"","frozentype":"day","body":[)"
          R"({"timestamp":"2024-05-01T00:00:00Z","body":[{"name":"Ua","val":"230.0"},)"
          R"({"name":"Ia","val":"11.5"}]},)"
          R"({"timestamp":"2024-05-02T00:00:00Z","body":[{"name":"Ua","val":"231.0"},)"
          R"({"name":"Ia","val":"11.9"}]}]})");
  // Sets a canned answer with only three of the fields that the devInfo row lists, so that the row
  // also covers the defaults for the others.
  Control(R"({"cmd":"respond","topic":"+/OS-system/JSON/request/devInfo","json":)"
          R"({"statusCode":0,"statusDesc":"OK","body":{"vendorId":"V1","devSn":"SN-7",)"
          R"("cpuCoreNumber":4}}})");
  Control(R"({"cmd":"respond","topic":"+/OS-system/JSON/request/traffic","json":)"
          R"({"statusCode":0,"body":[{"type":"eth","name":"eth0","sum":1024},)"
          R"({"type":"ppp","name":"ppp0","sum":77}]}})");
  // The routes sit one level deeper, in a "route" member, while the traffic body is the array
  // itself. Both rows expect a plain array from ttuctl.
  Control(R"({"cmd":"respond","topic":"+/OS-system/JSON/request/getRoute","json":)"
          R"({"statusCode":0,"body":{"route":[{"destIp":"10.0.0.0","netMask":"255.0.0.0",)"
          R"("gateway":"192.168.1.1"}]}}})");
  // The esdk answers carry statusCode 200 where the OS-system ones above carry 0; the rows expect
  // both to count as success.
  Control(R"({"cmd":"respond","topic":"+/get/request/esdk/deviceInfo","json":)"
          R"({"statusCode":200,"body":{"vendorId":"V2","serialNumber":"S-2","ESN":"E-1"}}})");
  // The body is an object keyed by resource, and the row expects each key as the name of an entry.
  // Each resource gives one figure, so the others must appear as 0.
  Control(R"({"cmd":"respond","topic":"+/get/request/esdk/resourceInfo","json":)"
          R"({"statusCode":200,"body":{"cpu":{"cpuUsage":12},"disk":{"diskUsage":48}}}})");
  Control(R"({"cmd":"respond","topic":"+/get/request/esdk/apn","json":)"
          R"({"statusCode":200,"body":[{"apn":"cmnet","priority":1,"userName":"u1",)"
          R"("authMode":"pap"}]}})");
  Control(R"({"cmd":"respond","topic":"+/get/request/esdk/ipAddr","json":)"
          R"({"statusCode":200,"body":[{"dev":"eth0","ip":"10.1.1.1","prefixLength":24}]}})");
  // The requests that name an interface, as they went out.
  peer_->subscribe("+/OS-system/JSON/request/getRoute");
  // Subscribed before the table runs, because the peer can record only what arrives after its
  // subscription. The recorded requests are checked after the last row.
  peer_->subscribe("+/get/request/esdk/ipAddr");

  // The order matters, as the rows share one ttusim and build on each other. The report row stores
  // the 231.5 and 12.04 that the realtime rows read, and param set raises the seeded CT_ratio from
  // 100 to 200 before param get reads it. The unregister rows come near the end, each device
  // removed in one form only, so that removing $DEV1 again must fail and the last device list must
  // be empty.
  const Row rows[] = {
      {{"version"}, 0,
       {"version     2.5.1", "compatible  2.0", "library     $LIB"},
       R"({"version":"2.5.1","compatible":"2.0","library":"$LIB"})"},
      {{"model", "set", "$FILE"}, 0, {"model demoMeter set from $FILE"},
       R"({"model":"demoMeter","file":"$FILE","set":true})"},
      {{"model", "schema"}, 0, {"MODEL", "demoMeter"}, R"(["demoMeter"])"},
      {{"model", "get", "demoMeter"}, 0,
       {"NAME  TYPE   UNIT  DEADZONE  RATIO  REPORT  DESC",
        "Ua    float  V     0.5       1      yes     电压 A",
        "Ia    float  A     0.1       2      no      current A"},
       R"({"model":"demoMeter","points":[)"
       R"({"name":"Ua","type":"float","unit":"V","deadzone":0.5,"ratio":1,"isReport":true,)"
       R"("desc":"电压 A"},)"
       R"({"name":"Ia","type":"float","unit":"A","deadzone":0.1,"ratio":2,"isReport":false}]})"},
      {{"model", "get", "noSuchModel"}, 1,
       {"ttuctl: model get noSuchModel: dataCenter has no model noSuchModel"}, ""},
      // The CJK description takes two columns per character: the columns after
      // it stay aligned.
      {{"device", "list"}, 0,
       {"DEV                     MODEL      PORT     ADDR          DESC      APP  GUID",
        "$DEV1  demoMeter  RS485-1  000000000001  feeder 1  ctl  *-*-*-*-*",
        "$DEV2  demoMeter  RS485-2  000000000002  进线 2    ctl  *-*-*-*-*"},
       R"([{"dev":"$DEV1","model":"demoMeter","port":"RS485-1","addr":"000000000001",)"
       R"("desc":"feeder 1","app":"ctl","isReport":true},)"
       R"({"dev":"$DEV2","port":"RS485-2","desc":"进线 2"}])"},
      {{"device", "list", "otherModel"}, 0,
       {"DEV  MODEL  PORT  ADDR  DESC  APP  GUID"}, "[]"},
      {{"device", "guid", "demoMeter", "RS485-2", "000000000002"}, 0,
       {"dev   $DEV2", "guid  *-*-*-*-*"},
       R"({"dev":"$DEV2","model":"demoMeter","port":"RS485-2","addr":"000000000002"})"},
      {{"device", "guid", "demoMeter", "RS485-9", "000000000009"}, 1,
       {"ttuctl: device guid demoMeter RS485-9 000000000009: dataCenter has no device "
        "demoMeter RS485-9 000000000009"},
       ""},
      {{"report", "$DEV1", "Ua=231.5", "Ia=12.04"}, 0,
       {"reported 2 values of $DEV1 (model demoMeter)"},
       R"({"dev":"$DEV1","model":"demoMeter","points":[{"name":"Ua","value":"231.5"},)"
       R"({"name":"Ia","value":"12.04"}]})"},
      {{"report", "unknownDev", "Ua=1"}, 1,
       {"ttuctl: report unknownDev: dataCenter has no registered device unknownDev"}, ""},
      {{"realtime", "$DEV1"}, 0,
       {"NAME  VALUE  QUALITY  TIMESTAMP", "Ua    231.5  0        20*",
        "Ia    12.04  0        20*"},
       R"({"dev":"$DEV1","points":[{"name":"Ua","value":"231.5","quality":"0"},)"
       R"({"name":"Ia","value":"12.04","quality":"0"}]})"},
      {{"realtime", "$DEV1", "Ia"}, 0, {"NAME  VALUE  QUALITY  TIMESTAMP", "Ia    12.04  0        20*"},
       R"({"dev":"$DEV1","points":[{"name":"Ia","value":"12.04"}]})"},
      // The data type the data center holds is kept.
      {{"param", "set", "$DEV1", "CT_ratio=200", "note=feeder 1"}, 0,
       {"NAME      VALUE     TYPE", "CT_ratio  200       int", "note      feeder 1"},
       R"({"dev":"$DEV1","params":[{"name":"CT_ratio","value":"200","dataType":"int"},)"
       R"({"name":"note","value":"feeder 1","dataType":""}]})"},
      {{"param", "get", "$DEV1"}, 0,
       {"NAME      VALUE     TYPE", "CT_ratio  200       int", "note      feeder 1"},
       R"({"dev":"$DEV1","params":[{"name":"CT_ratio","value":"200"},)"
       R"({"name":"note","value":"feeder 1"}]})"},
      {{"param", "get", "$DEV1", "note"}, 0, {"NAME  VALUE     TYPE", "note  feeder 1"},
       R"({"params":[{"name":"note"}]})"},
      {{"param", "get", "unknownDev"}, 1,
       {"ttuctl: param get unknownDev: dataCenter knows no device unknownDev"}, ""},
      {{"soe", "$DEV1"}, 0,
       {"TIMESTAMP                     EVENT     MODEL      OCCURNUM  SOURCE  END  DATA",
        "2024-05-01T08:00:00.000+0800  YX_open   demoMeter  1         relay        Ia=0.0",
        "2024-05-01T09:00:00.000+0800  YX_close  demoMeter  2         relay"},
       R"({"dev":"$DEV1","records":[{"event":"YX_open","occurNum":"1","occurSource":"relay",)"
       R"("data":[{"name":"Ia","value":"0.0"}]},{"event":"YX_close","data":[]}]})"},
      {{"soe", "$DEV1", "--last", "1"}, 0,
       {"TIMESTAMP                     EVENT     MODEL      OCCURNUM  SOURCE  END  DATA",
        "2024-05-01T09:00:00.000+0800  YX_close  demoMeter  2         relay"},
       R"({"records":[{"event":"YX_close","timestamp":"2024-05-01T09:00:00.000+0800"}]})"},
      {{"history", "$DEV1", "--from", "2024-05-01T00:00:00Z", "--to", "2024-05-01T12:00:00Z"}, 0,
       {"TIMESTAMP             NAME  VALUE", "2024-05-01T00:00:00Z  Ua    230.0",
        "2024-05-01T00:00:00Z  Ia    11.5"},
       R"({"dev":"$DEV1","records":[{"timestamp":"2024-05-01T00:00:00Z","values":[)"
       R"({"name":"Ua","value":"230.0"},{"name":"Ia","value":"11.5"}]}]})"},
      {{"history", "$DEV1", "Ua", "--from=2024-05-01T00:00:00Z", "--to=2024-05-03T00:00:00Z"}, 0,
       {"TIMESTAMP             NAME  VALUE", "2024-05-01T00:00:00Z  Ua    230.0",
        "2024-05-02T00:00:00Z  Ua    231.0"},
       R"({"records":[{"values":[{"name":"Ua","value":"230.0"}]},)"
       R"({"values":[{"name":"Ua","value":"231.0"}]}]})"},
      {{"info"}, 0,
       {"runtime   *", "memory    *", "flash     *", "loadsize  5", "", "APP   WRITEFLASHSIZE",
        "app1  5"},
       R"({"loadSize":5,"apps":[{"app":"app1","writeFlashSize":5}]})"},
      {{"stats"}, 0,
       {"powerontime     20*", "apicalls        *", "txbytes         *", "rxbytes         *",
        "callspersecond  *"},
       "{}"},
      {{"files", "app1"}, 0, {"TYPE  SIZE  TIME                 NAME", "file  5     20*  log.txt"},
       R"([{"name":"log.txt","dir":false,"size":5}])"},
      {{"files", "../outside"}, 1, {"ttuctl: files ../outside: refused by dataCenter"}, ""},
      // Fields the answer lacks print empty (texts) or 0 (numbers).
      {{"os", "devInfo"}, 0,
       {"vendorId         V1", "devSn            SN-7", "esn", "osName", "osVer", "osPatchVer",
        "osKernelVer", "hardwareModel", "hardwareVersion", "maunfDate", "cpuFreq          0",
        "cpuCoreNumber    4", "cpuArch", "cpuCache         0", "diskSize         0",
        "memSize          0", "virtMemSize      0"},
       R"({"vendorId":"V1","devSn":"SN-7","esn":"","cpuFreq":0,"cpuCoreNumber":4})"},
      {{"os", "traffic"}, 0, {"TYPE  NAME  SUM", "eth   eth0  1024", "ppp   ppp0  77"},
       R"([{"type":"eth","name":"eth0","sum":1024},{"type":"ppp","name":"ppp0","sum":77}])"},
      {{"os", "getRoute", "eth0"}, 0,
       {"DESTIP    NETMASK    GATEWAY", "10.0.0.0  255.0.0.0  192.168.1.1"},
       R"([{"destIp":"10.0.0.0","netMask":"255.0.0.0","gateway":"192.168.1.1"}])"},
      {{"esdk", "deviceInfo"}, 0,
       {"vendorId         V2", "serialNumber     S-2", "patchVersion", "hardwareModel",
        "hardwareVersion", "softwareVersion", "esdkVersion", "ESN              E-1"},
       R"({"vendorId":"V2","serialNumber":"S-2","patchVersion":"","ESN":"E-1"})"},
      {{"esdk", "resourceInfo"}, 0,
       {"NAME  CPUUSAGE  MEMUSAGE  DISKUSAGE", "cpu   12        0         0",
        "disk  0         0         48"},
       R"([{"name":"cpu","cpuUsage":12,"diskUsage":0},{"name":"disk","diskUsage":48}])"},
      {{"esdk", "apn"}, 0, {"APN    PRIORITY  USERNAME  AUTHMODE", "cmnet  1         u1        pap"},
       R"([{"apn":"cmnet","priority":1,"userName":"u1","authMode":"pap"}])"},
      {{"esdk", "ipAddr", "eth0"}, 0, {"DEV   IP        PREFIXLENGTH", "eth0  10.1.1.1  24"},
       R"([{"dev":"eth0","ip":"10.1.1.1","prefixLength":24}])"},
      {{"device", "unregister", "$DEV2"}, 0,
       {"device $DEV2 (demoMeter RS485-2 000000000002) unregistered"}, "", Row::kHumanOnly},
      {{"device", "unregister", "$DEV1"}, 0, {}, R"({"dev":"$DEV1","unregistered":true})",
       Row::kJsonOnly},
      {{"device", "unregister", "$DEV1"}, 1,
       {"ttuctl: device unregister $DEV1: dataCenter has no registered device $DEV1"}, ""},
      {{"device", "list"}, 0, {"DEV  MODEL  PORT  ADDR  DESC  APP  GUID"}, "[]"},
  };
  // A row that fails does not stop the loop, so later rows that depend on its effect may fail with
  // it.
  for (const Row &row : rows) Check(row);

  ttutest::Message m;
  // waitFor() searches from the first recorded message, so a request sent while the table ran is
  // found here. The first match is enough, as both forms were given the same interface.
  ASSERT_TRUE(peer_->waitFor("ctl-fw/OS-system/JSON/request/getRoute", &m, std::chrono::seconds(1)));
  Json route(cJSON_Parse(m.payload.c_str()));
  // The OS-system request carries the interface as a plain string.
  Json want(cJSON_Parse(R"({"body":{"interface":"eth0"}})"));
  std::string why;
  EXPECT_TRUE(JsonSubset(want.get(), route.get(), &why)) << why;
  ASSERT_TRUE(peer_->waitFor("ctl-fw/get/request/esdk/ipAddr", &m, std::chrono::seconds(1)));
  Json ip(cJSON_Parse(m.payload.c_str()));
  // The esdk request carries the interface name inside an array, unlike the route request above.
  want.reset(cJSON_Parse(R"({"body":{"dev":["eth0"]}})"));
  EXPECT_TRUE(JsonSubset(want.get(), ip.get(), &why)) << why;
}

}  // namespace
}  // namespace ctltest
