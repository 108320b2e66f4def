// Keyed lookups through the index keep the first match of a scan of the
// tables in array order, and follow changes of the tables' keys.
#include <random>
#include <thread>

#include "rdb/point_index.h"
#include "rdb_helpers.h"

namespace rdbtest {
namespace {

using ttu::rdb::FindInstance;
using ttu::rdb::FindSetting;
using ttu::rdb::FindYc;
using ttu::rdb::FindYx;
using ttu::rdb::ScanInstance;
using ttu::rdb::ScanSetting;
using ttu::rdb::ScanYc;
using ttu::rdb::ScanYx;

class Index : public testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(Index, SecondInstanceWithTheSameKeysOnlyForIdsTheFirstLacks) {
  RDB_CreateLocalDB(3);
  const std::string first = dir.File("a.json", PointsJson(Join(YcPoints(1, 2), YxPoints(1, 1))));
  const std::string second = dir.File("b.json", PointsJson(Join(YcPoints(2, 3), YxPoints(1, 2))));
  ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[0], 5, 1, "m", "first", first.c_str(), nullptr), 0);
  ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[1], 5, 1, "m", "second", second.c_str(), nullptr), 0);
  TDevInst *a = &g_localDB.items[0], *b = &g_localDB.items[1];
  EXPECT_EQ(RTDB_GetYcItemPtrByID(5, 1, 1, 0), &a->ycItems[0]);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(5, 1, 2, 0), &a->ycItems[1]);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(5, 1, 3, 0), &b->ycItems[1]);
  EXPECT_EQ(RTDB_GetYxItemPtrByID(5, 1, 1, 0), &a->yxItems[0]);
  EXPECT_EQ(RTDB_GetYxItemPtrByID(5, 1, 2, 0), &b->yxItems[1]);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(5, 1, 9, 0), nullptr);
  EXPECT_EQ(FindInstance(5, 1), a);
  EXPECT_EQ(FindInstance(0, 0), &g_localDB.items[2]);  // the slot never filled
  EXPECT_EQ(FindYx(5, 1, 2).inst, b);
}

// Random tables with many repeated keys: every key gives what the scan
// gives, and ids beyond int16 never match the int16 fields.
TEST_F(Index, AgreesWithTheScanOnEveryKey) {
  std::mt19937 rng(1234);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int instances = 40;
  RDB_CreateLocalDB(instances);
  for (int i = 0; i < instances; ++i) {
    std::vector<Point> pts;
    for (int k = 0; k < 30; ++k) {
      const int kind = pick(3);  // 2: ignored
      pts.push_back({std::to_string(kind) + "," + std::to_string(pick(25)), "p"});
    }
    std::vector<Setting> settings;
    for (int k = 0; k < 5; ++k) settings.push_back({std::to_string(pick(10)), "s", "v", "", ""});
    const std::string pf = dir.File("p" + std::to_string(i), PointsJson(pts));
    const std::string sf = dir.File("s" + std::to_string(i), SettingsJson(settings));
    ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[i], pick(4), pick(3), "m", "d", pf.c_str(),
                                sf.c_str()),
              0);
  }
  int hits = 0;
  for (int dev = -1; dev <= 4; ++dev)
    for (int inst = -1; inst <= 3; ++inst) {
      EXPECT_EQ(FindInstance(dev, inst), ScanInstance(dev, inst));
      for (int id = -1; id <= 26; ++id) {
        const auto yc = FindYc(dev, inst, id);
        const auto yx = FindYx(dev, inst, id);
        const auto s = FindSetting(dev, inst, id);
        ASSERT_EQ(yc.item, ScanYc(dev, inst, id).item) << dev << "/" << inst << "/" << id;
        ASSERT_EQ(yc.inst, ScanYc(dev, inst, id).inst);
        ASSERT_EQ(yx.item, ScanYx(dev, inst, id).item);
        ASSERT_EQ(s.item, ScanSetting(dev, inst, id).item);
        hits += (yc ? 1 : 0) + (yx ? 1 : 0) + (s ? 1 : 0);
      }
    }
  EXPECT_GT(hits, 200);
  EXPECT_FALSE(FindYc(0, 0, 65536 + 1));
}

TEST_F(Index, FollowsKeysChangedAfterLookups) {
  RDB_CreateLocalDB(2);
  const std::string pf = dir.File("a.json", PointsJson(YcPoints(1, 3)));
  ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[0], 1, 1, "m", "a", pf.c_str(), nullptr), 0);
  ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[1], 1, 1, "m", "b", pf.c_str(), nullptr), 0);
  TDevInst *a = &g_localDB.items[0], *b = &g_localDB.items[1];
  ASSERT_EQ(RTDB_GetYcItemPtrByID(1, 1, 2, 0), &a->ycItems[1]);

  // An overwrite that moves item 2 of the first instance to id 7.
  TYcItem moved = a->ycItems[1];
  moved.id = 7;
  RTDB_SetYcItemByID(1, 1, 2, 0, &moved);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(1, 1, 7, 0), &a->ycItems[1]);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(1, 1, 2, 0), &b->ycItems[1]);

  // Keys of the first instance changed by hand: its old hits are not used.
  a->instNo = 9;
  EXPECT_EQ(RTDB_GetYcItemPtrByID(1, 1, 1, 0), &b->ycItems[0]);
  EXPECT_EQ(RTDB_GetYcItemPtrByID(1, 9, 1, 0), &a->ycItems[0]);

  // A setting overwrite that changes its id.
  ASSERT_EQ(RDB_CreateDevInstParam(
                a, 1, 9, dir.File("s.json", SettingsJson({{"4", "k", "v", "", ""}})).c_str()),
            0);
  TSettingItem s = a->settingItems[0];
  s.id = 5;
  ASSERT_EQ(RTDB_SetSettingItem(1, 9, 4, &s), 1);
  char text[64];
  EXPECT_EQ(RTDB_GetSettingValueString(1, 9, 4, text), 0);
  EXPECT_EQ(RTDB_GetSettingValueString(1, 9, 5, text), 1);
}

// Lookups on several threads share the index, also while one of them finds
// it stale and rebuilds it.
TEST_F(Index, ConcurrentLookupsAndARebuild) {
  RDB_CreateLocalDB(4);
  const std::string pf = dir.File("a.json", PointsJson(YcPoints(1, 200)));
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(RDB_CreateDevInst(&g_localDB.items[i], 1, i, "m", "d", pf.c_str(), nullptr), 0);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      for (int n = 0; n < 20000; ++n) {
        const int16_t id = static_cast<int16_t>(1 + n % 200);
        TYcItem *it = RTDB_GetYcItemPtrByID(1, static_cast<int16_t>(t), id, 0);
        if (!it || it != &g_localDB.items[t].ycItems[id - 1]) ++wrong;
        if (t == 0 && n % 5000 == 0) ttu::rdb::TablesChanged();
      }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace rdbtest
