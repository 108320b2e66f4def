// A real-time read of 2 devices x 512 points: building the request, parsing
// an answer of that size (taken from ttusim --load 2x512) into each layout,
// and the whole read against ttusim for scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench_support.h"
#include "dbc/handlers.h"
#include "dbc/realtime.h"
#include "peer.h"
#include "ttuapp/dbc.h"

namespace {

// Both sizes must agree with the "2x512" that main passes to ttusim: main goes on only if the
// second device comes back with kPoints points.
constexpr int kDevices = 2;
constexpr int kPoints = 512;

// Names count from 1 while the indexes count from 0: d = 1 gives "loadDev2", and its points run
// from "p1" to "p512". The caller owns the zeroed structure.
std::unique_ptr<TDbcRtData> Request() {
  auto req = std::make_unique<TDbcRtData>();
  memset(req.get(), 0, sizeof *req);
  req->nCount = kDevices;
  for (int d = 0; d < kDevices; ++d) {
    TDbcRtDev &dev = req->devs[d];
    snprintf(dev.szKey, sizeof dev.szKey, "dev");
    snprintf(dev.szValue, sizeof dev.szValue, "loadDev%d", d + 1);
    snprintf(dev.szTotalCall, sizeof dev.szTotalCall, "0");
    dev.nCount = kPoints;
    for (int p = 0; p < kPoints; ++p)
      snprintf(dev.points[p].szName, sizeof dev.points[p].szName, "p%d", p + 1);
  }
  return req;
}

// Filled once in main before the benchmarks run; the parse benchmarks only read it.
std::string g_answer;  // one answer of ttusim to the request above

void BM_BuildRequest(benchmark::State &state) {
  auto req = Request();
  for (auto _ : state) {
    char *text = s_make_getrealtimedata_json_string(req.get(), "1700000000_12345",
                                                    "2024-01-02T03:04:05.678+0800", 0);
    benchmark::DoNotOptimize(text);
    // The text belongs to the caller, so it is freed on each pass and the time includes that free.
    cJSON_free(text);
  }
  state.SetLabel(std::to_string(kDevices) + " x " + std::to_string(kPoints) + " names");
}
BENCHMARK(BM_BuildRequest)->Unit(benchmark::kMicrosecond);

// The JSON parse alone, the floor of the two below.
void BM_ParseJsonOnly(benchmark::State &state) {
  for (auto _ : state) {
    cJSON *root = cJSON_ParseWithLength(g_answer.data(), g_answer.size());
    benchmark::DoNotOptimize(root);
    cJSON_Delete(root);
  }
}
BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMicrosecond);

// The receive thread's part of an answer: parse the payload, hand it to the handler.
void Parse(benchmark::State &state, int param) {
  // Allocated once and reused by each pass, whereas v2 below starts empty every time and is freed
  // at the end of the pass.
  auto fixed = std::make_unique<TDbcRtData>();
  for (auto _ : state) {
    TDbcRtDataV2 v2{};
    // param goes into the tag and also picks the structure behind pOut, so the two must change
    // together: 0 goes with TDbcRtData, 1 with TDbcRtDataV2.
    TDbcReqTag tag{16, param};
    TDbcRespSlot slot{};
    // Starts as a failure, so a handler that returns without setting a result is not taken for
    // success.
    slot.nResult = -1;
    slot.pOut = param ? static_cast<void *>(&v2) : fixed.get();
    cJSON *root = cJSON_ParseWithLength(g_answer.data(), g_answer.size());
    s_database_getrealtime_handler("dataCenter/b/JSON/get/response/realtime", root, &tag, &slot);
    cJSON_Delete(root);
    // SkipWithError does not leave the loop body, so the free below still runs for this pass.
    if (slot.nResult != 0) state.SkipWithError("answer not accepted");
    DBC_free_realtimedata_v2(&v2);
  }
  state.SetLabel(std::to_string(g_answer.size()) + "-byte answer");
}
void BM_ParseAnswerFixed(benchmark::State &state) { Parse(state, 0); }
void BM_ParseAnswerV2(benchmark::State &state) { Parse(state, 1); }
BENCHMARK(BM_ParseAnswerFixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAnswerV2)->Unit(benchmark::kMicrosecond);

void BM_WholeReadViaSim(benchmark::State &state) {
  auto req = Request();
  auto out = std::make_unique<TDbcRtData>();
  for (auto _ : state)
    if (DBC_get_realtimedata_mask(req.get(), out.get(), 0, 2000) != 0)
      state.SkipWithError("read failed");
}
BENCHMARK(BM_WholeReadViaSim)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  ttubench::SimBroker lab({"--quiet", "--load", "2x512"});
  ttutest::Peer sniff(lab.address(), "bench-rt-sniffer");
  // Subscribed before the read is sent, otherwise the answer could pass before the sniffer
  // listens.
  sniff.subscribe("dataCenter/benchRt/JSON/get/response/realtime");

  const bool running = ttubench::StartDbc(lab.address(), "benchRt");
  auto req = Request();
  auto out = std::make_unique<TDbcRtData>();
  ttutest::Message answer;
  // The checks run in order: no read without a started client, and no wait for the sniffed copy
  // unless the read itself filled the second device.
  if (!running || DBC_get_realtimedata_mask(req.get(), out.get(), 0, 3000) != 0 ||
      out->devs[1].nCount != kPoints ||
      !sniff.waitFor("dataCenter/benchRt/JSON/get/response/realtime", &answer,
                     std::chrono::seconds(3))) {
    fprintf(stderr, "no real-time answer from ttusim\n");
    return 1;
  }
  g_answer = answer.payload;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stopped only after the benchmarks, as the whole read needs the running client, and while the
  // broker in lab still exists.
  ttubench::StopDbc();
  return 0;
}
