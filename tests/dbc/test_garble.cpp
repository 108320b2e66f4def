// The data-center client against ttusim's garble fault: for every garbling
// the reading calls stay inside their records (guard bytes after each, the
// allocated forms released), and a status-checked call is accepted only
// when the garbling leaves its "status" alone.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dbc_fixture.h"
#include "rt_helpers.h"
#include "wire_helpers.h"

namespace ttutest {
namespace {

namespace fs = std::filesystem;

// A record on the heap with guard bytes after it.
template <typename T>
struct Held {
  // Heap storage keeps large records off the stack, and the guard bytes live in the same block, so
  // intact() has to be asked before the holder goes out of scope.
  std::unique_ptr<Guarded<T>> g = std::make_unique<Guarded<T>>();
  T *operator->() { return &g->rec; }
  T *get() { return &g->rec; }
  bool intact() const { return g->intact(); }
};

// One reading call with its record; false when a guard byte changed.
using Reader = std::function<bool(int timeoutMs)>;

// Wraps a typed call in the common Reader signature, so that calls with different record types fit
// into one table. T is named at each use because it cannot be deduced from the lambda; naming it
// also lets a captureless lambda convert to the release pointer.
template <typename T, typename Call>
Reader Read(Call call, void (*release)(T *) = nullptr) {
  return [call, release](int timeoutMs) {
    Held<T> out;
    // The call's result is dropped on purpose: whether a garbled answer is accepted varies, and
    // only the bounds of the record count here.
    call(out.get(), timeoutMs);
    // Checked before the release, so the verdict covers the call alone. The release then runs
    // whatever the outcome, since a call may have allocated before it failed.
    const bool ok = out.intact();
    if (release) release(out.get());
    return ok;
  };
}

class DbcGarble : public DbcTest {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, hence the writable buffer.
    std::string tmpl = testing::TempDir() + "dbc_garble_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    box_ = tmpl;
    fs::create_directories(box_ + "/app1");
    std::ofstream(box_ + "/app1/f.log") << "log";
  }
  void TearDown() override { fs::remove_all(box_); }
  std::string box_;
};

TEST_F(DbcGarble, EveryGarblingStaysInsideTheRecords) {
  Start({"--sandbox", box_, "--load", "2x4", "--quiet"});
  const std::vector<std::pair<const char *, Reader>> readers = {
      {"version", Read<TDbcVersion>([](TDbcVersion *o, int t) { DBC_get_version(o, t); })},
      {"model schema",
       Read<TDbcModelSchema>([](TDbcModelSchema *o, int t) { DBC_get_modelschema(o, t); })},
      {"model", Read<TDbcModel>([](TDbcModel *o, int t) { DBC_get_model("loadModel", o, t); })},
      {"model v2",
       Read<TDbcModelV2>([](TDbcModelV2 *o, int t) { DBC_get_model_v2("loadModel", o, t); },
                         [](TDbcModelV2 *o) { DBC_free_model_v2(o); })},
      {"register", Read<TDbcRegister>([](TDbcRegister *o, int t) { DBC_get_register(o, t); })},
      {"register v2",
       Read<TDbcRegisterV2>([](TDbcRegisterV2 *o, int t) { DBC_get_register_v2(o, t); },
                            [](TDbcRegisterV2 *o) { DBC_free_register_v2(o); })},
      {"attached", Read<TDbcAttach>([](TDbcAttach *o, int t) { DBC_get_attachdevice(o, t); })},
      {"real-time", Read<TDbcRtData>([](TDbcRtData *o, int t) {
         // The request is built anew on every call, so nothing from an earlier garbling carries
         // over into it.
         auto req = Zeroed<TDbcRtData>();
         req->nCount = 1;
         Set(req->devs[0].szKey, "dev");
         Set(req->devs[0].szValue, "loadDev1");
         Set(req->devs[0].szTotalCall, "1");
         req->devs[0].nCount = 2;
         Set(req->devs[0].points[0].szName, "p1");
         Set(req->devs[0].points[1].szName, "p2");
         DBC_get_realtimedata_mask(req.get(), o, 0, t);
       })},
      {"SOE", Read<TDbcSoeList>([](TDbcSoeList *o, int t) {
         auto q = Zeroed<TDbcSoeQueryList>();
         Set(q->szStartTime, "2024-01-01T00:00:00");
         Set(q->szEndTime, "2030-01-01T00:00:00");
         DBC_get_SOE1(q.get(), o, t);
       })},
      {"history", Read<TDbcHistory>([](TDbcHistory *o, int t) {
         auto q = Zeroed<TDbcHistQuery1>();
         Set(q->szDev, "loadDev1");
         DBC_get_History1Data(q.get(), o, t);
       })},
      {"acquisition files", Read<TDbcAcqFileList>([](TDbcAcqFileList *o, int t) {
         auto r = Zeroed<TDbcRangeList>();
         DBC_get_AcqFiles_1(r.get(), o, t);
       })},
      {"information", Read<TDbcDbInfo>([](TDbcDbInfo *o, int t) { DBC_get_DBinfo(o, t); })},
      {"statistics",
       Read<TDbcStatistics>([](TDbcStatistics *o, int t) { DBC_GetStatistics(o, t); })},
      {"file list", Read<TDbcFileList>([](TDbcFileList *o, int t) { DBC_GetFileList(o, t); },
                                       [](TDbcFileList *o) { free(o->pEntries); })},
  };
  // The status-checked call: 0 when accepted, -1 refused, -2 unanswered
  // (the token is no longer where it is looked for).
  struct Garbling {
    // For example, "leaves" keeps the status readable and gives 0, "kinds" spoils it and gives -1,
    // and "truncated" loses the token, so the call runs out with -2.
    const char *name;
    int status;
  } garblings[] = {
      {"kinds", -1}, {"leaves", 0}, {"long", -1}, {"wide", 0},       {"deep", 0},
      {"nul", -1},   {"utf8", -1},  {"root", -2}, {"truncated", -2}, {"empty", -2},
  };
  auto events = Zeroed<TDbcKey64List>();
  events->nCount = 1;
  Set(events->keys[0].szKey, "ev1");
  // With this baseline, a later -1 or -2 can be put down to the garbling and not to the request.
  ASSERT_EQ(DBC_set_SubEvtRpt(events.get(), 2000), 0);  // accepted without a fault
  for (const Garbling &g : garblings) {
    SCOPED_TRACE(g.name);
    Control(std::string(R"({"cmd":"fault","service":"*","mode":"garble","arg":")") + g.name +
            "\"}");
    // Where the token is lost, calls last until their time-out. Fourteen readers and the status
    // call at 200 ms make about 3 s if each runs out once; at 3000 ms it would be 45 s. Answered
    // garblings keep the long limit, so a slow answer is not mistaken for a missing one.
    const int timeout = g.status == -2 ? 200 : 3000;
    testing::internal::CaptureStdout();
    for (const auto &r : readers) EXPECT_TRUE(r.second(timeout)) << r.first;
    const int status = DBC_set_SubEvtRpt(events.get(), timeout);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, g.status);
    // HasFailure covers the whole test so far, so the loop stops at the first garbling that fails
    // and shows the last 3000 characters of the simulator's output with it.
    if (HasFailure()) {
      const std::string out = sim.output();
      FAIL() << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    }
  }
}

}  // namespace
}  // namespace ttutest
