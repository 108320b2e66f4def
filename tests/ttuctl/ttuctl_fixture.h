// Fixture of the ttuctl tests: a private broker, one ttusim, and ttuctl run
// as a process with its standard output, standard error, exit status and
// run time collected apart.
#pragma once

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "broker.h"
#include "peer.h"

namespace ctltest {

struct JsonDeleter {
  void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

struct Result {
  int status = -1;  // exit status, 128 + signal when killed
  std::string out, err;
  double seconds = 0;
  std::vector<std::string> outLines() const;
  std::vector<std::string> errLines() const;
};

// The built ttuctl (with the emulator of a cross build in front).
std::vector<std::string> TtuctlCommand();

// Runs ttuctl with args; a run longer than limit is killed (status 137).
Result RunTtuctl(const std::vector<std::string> &args,
           std::chrono::milliseconds limit = std::chrono::seconds(30));

// '*' matches any run of characters.
bool Glob(const std::string &pattern, const std::string &text);

// Every member of want is in got with the same value; arrays have the same
// length and match element by element. why says where they differ.
bool JsonSubset(const cJSON *want, const cJSON *got, std::string *why, const std::string &at = "$");

class TtuctlTest : public ::testing::Test {
 protected:
  void StartSim(const std::vector<std::string> &extra = {});
  void TearDown() override;

  // ttuctl against this broker as app "ctl" with a time-out, then args.
  Result Ctl(const std::vector<std::string> &args, int timeoutMs = 3000);
  // A control command ttusim must accept.
  void Control(const std::string &json);
  // Publishes as a raw peer (a request to the data center, a broadcast, ...).
  void Publish(const std::string &topic, const std::string &payload);

  ttutest::Broker broker_;
  ttutest::Process sim_;
  std::unique_ptr<ttutest::Peer> peer_;
};

}  // namespace ctltest
