// Measures a data-center exchange (DBC_get_version against ttusim) next to a
// raw Paho request/response round trip through the same private broker, in
// the same run, and prints p50/p99 of each and their ratio.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ttuapp/dbc.h"

using namespace ttubench;

int main(int argc, char **argv) {
  const int rounds = 10;
  const int perRound = argc > 1 ? atoi(argv[1]) : 300;
  SimBroker lab({"--quiet"});

  RawPair raw(lab.address(), "bench/request", "bench/response");
  if (!StartDbc(lab.address(), "benchApp")) {
    fprintf(stderr, "data-center client did not connect\n");
    return 1;
  }

  // A request of the size the version request has.
  char *body = s_make_request_body_null_json_string("1700000000_1234567890",
                                                    "2024-01-02T03:04:05.678+0800");
  const std::string payload = body;
  cJSON_free(body);

  std::vector<double> rawUs, dbcUs;
  TDbcVersion v;
  const int failures = Alternate(
      raw, payload, [&] { return DBC_get_version(&v, 1000) == 0; }, rounds, perRound, &rawUs, &dbcUs);
  printf("exchange benchmark, %d rounds of %d, broker %s\n", rounds, perRound,
         lab.address().c_str());
  ReportComparison(34, rawUs, "DBC_get_version via ttusim", dbcUs, "DBC");
  printf("failures: %d\n", failures);
  StopDbc();
  return failures == 0 ? 0 : 1;
}
