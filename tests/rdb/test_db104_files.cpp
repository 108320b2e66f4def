// The 104 parameter file and device-list files: station settings, points of
// each kind, devices, members of the wrong kind, long texts, broken files;
// and the lookups of the loaded database.
#include "db104_helpers.h"

namespace rdbtest {
namespace {

// One file carries a value for nearly every member, so each expectation below can be traced to its
// text. Addresses are hexadecimal with or without "0x", while lengths, times and types are
// decimal. The datatype "XX" is unknown and must not make the load fail.
TEST(Db104File, StationPointsAndDevicesAsWritten) {
  const std::string text = R"({"104cfg": {
      "mainIP": "10.0.0.1", "resIP": "10.0.0.2", "csuAddr": "300", "csuAddrLen": "2",
      "linkAddr": "70000", "linkAddrLen": "1", "infoAddr": "-12", "infoAddrLen": "3",
      "transCauseLen": "2", "bgScanTime": "600", "YCTransType": "13", "YCsAddr": "4001",
      "YXsAddr": "0x01", "DDsAddr": "6401", "YKsAddr": "6001", "ParamsAddr": "8001",
      "protocolType": "1", "t0": "30", "t1": "15", "t2": "10", "t3": "260",
      "dataset": [
        {"datatype": "YC", "data": [
          {"addr": "4001", "devNo": "3", "name": "Ua", "YCType": "13", "deadZone": "0.5",
           "ratio": "2,@8001,4", "TVal": "1.5", "upperLimit": "250", "lowerLimit": "-1e3",
           "threshold": "5%,4001,3", "tStorage": "1", "peakCalc": "-2"}]},
        {"datatype": "YX", "data": [
          {"addr": "0001", "devNo": "3", "name": "sw", "YXType": "1", "inv": "1", "enSOE": "1",
           "enCOS": "0", "bootForecast": "1", "bootFailure": "1"}]},
        {"datatype": "DD", "data": [
          {"addr": "6401", "devNo": "3", "name": "E", "DDType": "15", "ratio": "10",
           "threshold": "0.5", "tStorage": "2"}]},
        {"datatype": "YK", "data": [{"addr": "6001", "devNo": "3", "name": "open"}]},
        {"datatype": "PARAM", "data": [
          {"addr": "8001", "devNo": "3", "name": "CT", "PType": "38", "ratio": "1", "sn": "4",
           "val": "600"}]},
        {"datatype": "XX", "data": [{"addr": "1"}]}
      ]},
    "devlist": {"devList": "L1", "body": [
      {"devNo": 3, "port": "RS485-1", "addr": "000000000003", "model": "meter", "desc": "d",
       "protocol": "DLT645", "userdefine": "u", "manuID": "not read", "isreport": "0"}]}})";
  T104Db db;
  ASSERT_TRUE(LoadText(text, db));
  EXPECT_EQ(Text(db.mainIP), "10.0.0.1");
  EXPECT_EQ(Text(db.resIP), "10.0.0.2");
  // EXPECT_EQ takes its arguments by reference. The unary plus passes a promoted copy instead, so
  // no reference is bound to the field itself and narrow integers print as numbers.
  EXPECT_EQ(+db.csuAddr, 300);
  EXPECT_EQ(+db.csuAddrLen, 2);
  // 70000 is 65536 + 4464, so 4464 remains in 16 bits.
  EXPECT_EQ(+db.linkAddr, 70000 & 0xFFFF);  // atoi, stored in the field's width
  EXPECT_EQ(+db.infoAddr, -12);
  EXPECT_EQ(+db.bgScanTime, 600);
  EXPECT_EQ(+db.YCsAddr, 0x4001);
  EXPECT_EQ(+db.YXsAddr, 0x01);
  EXPECT_EQ(+db.ParamsAddr, 0x8001);
  // The field keeps eight bits: 260 - 256 leaves 4.
  EXPECT_EQ(+db.t3, 260 & 0xFF);
  EXPECT_EQ(Text(db.devList), "L1");

  ASSERT_EQ(+db.ycCount, 1);
  const T104YcItem &yc = db.ycItems[0];
  EXPECT_EQ(+yc.addr, 0x4001);  // "4001" is hexadecimal: 16385
  EXPECT_EQ(+yc.devNo, 3);
  EXPECT_EQ(Text(yc.name), "Ua");
  EXPECT_EQ(+yc.YCType, 13);
  EXPECT_FLOAT_EQ(yc.deadZone, 0.5f);
  // The text "2,@8001,4" has three parts: the ratio 2, a numerator taken from parameter 0x8001,
  // and the plain denominator 4. Loading only records the last two. realRatio is still 2 here,
  // although parameter 8001 is in the same file with the value 600.
  EXPECT_FLOAT_EQ(yc.ratio, 2);
  EXPECT_FLOAT_EQ(yc.realRatio, 2);
  EXPECT_EQ(+yc.ratioNum.set, 1);
  EXPECT_EQ(+yc.ratioNum.paramAddr, 0x8001);
  EXPECT_EQ(+yc.ratioDen.set, 1);
  EXPECT_FLOAT_EQ(yc.ratioDen.factor, 4);
  EXPECT_FLOAT_EQ(yc.TVal, 1.5f);
  EXPECT_FLOAT_EQ(yc.lowerLimit, -1000);
  // "5%,4001,3" splits into the limit 5, the percent sign that selects the threshold type, a
  // hexadecimal address and a decimal argument.
  EXPECT_FLOAT_EQ(yc.threshold, 5);
  EXPECT_EQ(+yc.thrType, RDB104_THR_PERCENT);
  EXPECT_EQ(+yc.thrAddr, 0x4001);
  EXPECT_EQ(+yc.thrArg, 3);
  EXPECT_EQ(+yc.peakCalc, -2);
  EXPECT_EQ(+yc.value, 0);

  ASSERT_EQ(+db.yxCount, 1);
  const T104YxItem &yx = db.yxItems[0];
  EXPECT_EQ(+yx.addr, 1);
  // Four of the five flags are "1" and enCOS is "0", so the sum is 4.
  EXPECT_EQ(yx.inv + yx.enSOE + yx.enCOS + yx.bootForecast + yx.bootFailure, 4);
  ASSERT_EQ(+db.ymCount, 1);
  EXPECT_EQ(+db.ymItems[0].DDType, 15);
  EXPECT_FLOAT_EQ(db.ymItems[0].realRatio, 10);
  // A ratio of one part leaves the numerator unset, and a threshold without a percent sign is
  // absolute.
  EXPECT_EQ(+db.ymItems[0].ratioNum.set, 0);
  EXPECT_EQ(+db.ymItems[0].thrType, RDB104_THR_ABSOLUTE);
  ASSERT_EQ(+db.ykCount, 1);
  EXPECT_EQ(Text(db.ykItems[0].name), "open");
  ASSERT_EQ(+db.paramCount, 1);
  EXPECT_EQ(+db.paramItems[0].PType, 38);
  EXPECT_EQ(+db.paramItems[0].sn, 4);
  // A parameter's value stays text; it is not converted on loading.
  EXPECT_EQ(Text(db.paramItems[0].val), "600");

  ASSERT_EQ(+db.devCount, 1);
  const T104DevItem &d = db.devItems[0];
  // devNo is a JSON number in this file. Device entries take it as a number or as text, unlike the
  // point members, which must be text.
  EXPECT_EQ(+d.devNo, 3);
  EXPECT_EQ(Text(d.port), "RS485-1");
  EXPECT_EQ(Text(d.protocol), "DLT645");
  EXPECT_EQ(Text(d.userdefine), "u");
  EXPECT_EQ(Text(d.manuID), "");  // only device-list files read these
  EXPECT_EQ(+d.isreport, 0);
  // The file gives no instance name, so the field is empty after a load.
  EXPECT_EQ(Text(d.devInst), "");
}

// A member of the wrong JSON type reads as zero or empty text and does not fail the load. The
// well-formed third record shows that its bad neighbours do not disturb it.
TEST(Db104File, MembersOfAnotherKindCountAsAbsent) {
  const std::string text = R"({"104cfg": {"csuAddr": 5, "mainIP": null, "YCsAddr": 4001,
      "dataset": [{"datatype": "YC", "data": [
        {"addr": 4001, "devNo": 2, "name": 7, "ratio": 3, "threshold": true},
        "not an object",
        {"addr": "4002", "devNo": "2", "name": "Ib", "ratio": "3"}]},
        {"datatype": 1, "data": [{"addr": "9"}]}, {"datatype": "YX", "data": {}}]},
      "devlist": {"devList": 9, "body": [{"devNo": "7", "port": 1, "model": ["m"]}, {"devNo": null}]}})";
  T104Db db;
  ASSERT_TRUE(LoadText(text, db));
  EXPECT_EQ(+db.csuAddr, 0);
  EXPECT_EQ(+db.YCsAddr, 0);
  EXPECT_EQ(Text(db.mainIP), "");
  // The string in the middle still takes a slot, so the good record stays at index 2, its position
  // in the file.
  ASSERT_EQ(+db.ycCount, 3);  // one record per element of "data"
  EXPECT_EQ(+db.ycItems[0].addr, 0);
  EXPECT_EQ(+db.ycItems[0].devNo, 0);
  EXPECT_EQ(Text(db.ycItems[0].name), "");
  // A ratio that cannot be read gives 0, not a neutral 1.
  EXPECT_EQ(+db.ycItems[0].realRatio, 0);
  EXPECT_EQ(+db.ycItems[1].addr, 0);
  EXPECT_EQ(+db.ycItems[2].addr, 0x4002);
  EXPECT_FLOAT_EQ(db.ycItems[2].realRatio, 3);
  // "data" is an object here rather than an array, so it yields no records.
  EXPECT_EQ(+db.yxCount, 0);
  EXPECT_EQ(Text(db.devList), "");
  ASSERT_EQ(+db.devCount, 2);
  // The text "7" is accepted as a device number, while the null in the next entry gives 0.
  EXPECT_EQ(+db.devItems[0].devNo, 7);
  EXPECT_EQ(Text(db.devItems[0].port), "");
  EXPECT_EQ(+db.devItems[1].devNo, 0);
}

// Every text is 300 characters, longer than any field it goes to. The expected lengths are one
// less than the field sizes, 64 and 260, because the last character is the terminator.
TEST(Db104File, LongTextsAreCutAndTerminated) {
  const std::string long300(300, 'x');
  const std::string text = "{\"104cfg\":{\"mainIP\":" + Quote(long300) +
                           ",\"dataset\":[{\"datatype\":\"YC\",\"data\":[" +
                           Yc(1, 1, long300, "1," + std::string(300, '2')) +
                           "]}]},\"devlist\":{\"devList\":" + Quote(long300) + ",\"body\":[{" +
                           "\"devNo\":\"1\",\"port\":" + Quote(long300) + ",\"userdefine\":" +
                           Quote(long300) + "}]}}";
  T104Db db;
  ASSERT_TRUE(LoadText(text, db));
  EXPECT_EQ(Text(db.mainIP), std::string(63, 'x'));
  EXPECT_EQ(Text(db.devList), std::string(63, 'x'));
  ASSERT_EQ(+db.ycCount, 1);
  EXPECT_EQ(Text(db.ycItems[0].name), std::string(63, 'x'));
  // The second ratio part is a run of 300 digits; it must still be recognised as a numerator.
  EXPECT_EQ(+db.ycItems[0].ratioNum.set, 1);
  ASSERT_EQ(+db.devCount, 1);
  EXPECT_EQ(Text(db.devItems[0].port), std::string(63, 'x'));
  EXPECT_EQ(Text(db.devItems[0].userdefine), std::string(259, 'x'));
}

TEST(Db104File, LaterDatasetReplacesAndMissingListsLoadNothing) {
  T104Db db;
  ASSERT_TRUE(LoadText(R"({"104cfg":{"dataset":[
      {"datatype":"YX","data":[{"addr":"0001"},{"addr":"0002"}]},
      {"datatype":"YX","data":[{"addr":"0003"}]}]}})",
                       db));
  // The second YX dataset does not append to the first: one record is left, not three, and its
  // address is 3.
  ASSERT_EQ(+db.yxCount, 1);
  EXPECT_EQ(+db.yxItems[0].addr, 3);
  EXPECT_EQ(+db.devCount, 0);
  EXPECT_EQ(+db.devItems, nullptr);

  ASSERT_TRUE(LoadText(R"({"devlist":{"body":[{"devNo":"4"}]}})", db));
  // The same db is loaded again, so these zeros show that the YX record of the previous load is
  // gone. Counts are not negative, so a zero sum means each of the five is zero.
  EXPECT_EQ(db.ycCount + db.yxCount + db.ymCount + db.ykCount + db.paramCount, 0);
  EXPECT_EQ(+db.devCount, 1);
  // An empty object and a top-level array are valid JSON, so both loads succeed with nothing in
  // them. Only text that does not parse fails, as the next test shows.
  ASSERT_TRUE(LoadText("{}", db));
  ASSERT_TRUE(LoadText("[1,2]", db));
}

TEST(Db104File, FilesThatAreNotJsonOrNotThere) {
  ScratchDir dir;
  T104Db db;
  // Every load below fails, and the counts are read at the end, so they need a known zero to start
  // from.
  memset(&db, 0, sizeof db);
  TDevList list{0, nullptr};
  // An empty file, JSON cut off after a key, and plain text go through all three loaders.
  for (const char *content : {"", "{\"104cfg\":", "not json"}) {
    const std::string p = dir.File("bad.json", content);
    EXPECT_EQ(RDB104_CreateDBFromFile(&db, p.c_str()), 0) << content;
    EXPECT_EQ(RDB104_CreateDevListFromParamFile(&list, p.c_str()), 0) << content;
    EXPECT_EQ(RDB104_CreateDevListFrom104DevFile(&list, p.c_str()), 0) << content;
  }
  const std::string missing = dir.path + "/missing.json";
  EXPECT_EQ(RDB104_CreateDBFromFile(&db, missing.c_str()), 0);
  EXPECT_EQ(RDB104_CreateDBFromFile(&db, nullptr), 0);
  // The file is valid here, so the null database alone causes the 0.
  EXPECT_EQ(RDB104_CreateDBFromFile(nullptr, dir.File("ok.json", "{}").c_str()), 0);
  EXPECT_EQ(RDB104_CreateDevListFromParamFile(&list, missing.c_str()), 0);
  EXPECT_EQ(db.devCount + list.count, 0);
}

// Both file kinds hold the same three devices in different shapes: a parameter file has an object
// with the array in "body", while a 104 device file has the array directly under "devlist". One
// set of expectations therefore serves both loaders.
TEST(Db104File, DeviceListFilesWithTheirDefaults) {
  ScratchDir dir;
  const std::string devs =
      R"([{"devNo": 1, "port": "P1", "addr": "a1", "model": "m"},
          {"devNo": "2", "manuID": "M9", "isreport": "0"}, {"devNo": "3", "isreport": 5}])";
  struct Case {
    const char *what;
    std::string text;
    int32_t (*load)(TDevList *, const char *);
  } cases[] = {
      {"param file", "{\"devlist\":{\"devList\":\"L\",\"body\":" + devs + "}}",
       RDB104_CreateDevListFromParamFile},
      {"104 device file", "{\"devlist\":" + devs + "}", RDB104_CreateDevListFrom104DevFile},
  };
  for (const Case &c : cases) {
    TDevList list{0, nullptr};
    ASSERT_EQ(c.load(&list, dir.File("devs.json", c.text).c_str()), 1) << c.what;
    ASSERT_EQ(+list.count, 3) << c.what;
    // The first device gives neither manuID nor isreport, so it takes both defaults; the second
    // overrides them.
    EXPECT_EQ(Text(list.items[0].manuID), RDB104_MANUID_DEFAULT) << c.what;
    EXPECT_EQ(+list.items[0].isreport, 1) << c.what;
    EXPECT_EQ(Text(list.items[0].port), "P1") << c.what;
    EXPECT_EQ(Text(list.items[1].manuID), "M9") << c.what;
    EXPECT_EQ(+list.items[1].isreport, 0) << c.what;
    EXPECT_EQ(+list.items[2].isreport, 1) << c.what;  // a number is no text: the default
    // The other shape is not read.
    TDevList other{0, nullptr};
    // Picks whichever loader was not used for this case.
    const auto otherLoad = c.load == RDB104_CreateDevListFromParamFile
                               ? RDB104_CreateDevListFrom104DevFile
                               : RDB104_CreateDevListFromParamFile;
    // A list in the other shape counts as absent, not as an error: the result is 1 and the count
    // 0.
    EXPECT_EQ(otherLoad(&other, dir.File("devs.json", c.text).c_str()), 1) << c.what;
    EXPECT_EQ(+other.count, 0) << c.what;
  }
}

// The station holds deliberate duplicates: two devices numbered 1, two telemetry points at 0x4001
// and three named "Ua". Results are compared by address, so the test sees which record was found
// and not just an equal one.
TEST(Db104Lookup, FirstMatchInArrayOrder) {
  Station s;
  s.devices = {Dev(1), Dev(2), Dev(1, "second")};
  s.yc = {Yc(0x4001, 1, "Ua"), Yc(0x4001, 2, "Ua"), Yc(0x8001, 2, "Ub"), Yc(0x4003, 1, "Ua")};
  s.yx = {Yx(1, 2, "sw")};
  s.ym = {Ym(0x6401, 1, "E")};
  s.yk = {Yx(0x6001, 1, "open")};
  s.params = {Param(0x8001, 1, "CT", "5")};
  T104Db db;
  ASSERT_TRUE(Load(s, db));
  // Loading leaves instance names empty, so one is set by hand. The other two stay empty, which
  // the empty-name lookup below relies on.
  CopyTerminated(db.devItems[1].devInst, "meter_2");

  EXPECT_EQ(RDB104_GetDevItemByDevNo(&db, 1), &db.devItems[0]);
  EXPECT_EQ(RDB104_GetDevItemByDevNo(&db, 9), nullptr);
  EXPECT_EQ(RDB104_GetDevItemByDevInst(&db, "meter_2"), &db.devItems[1]);
  // The whole name must match; a prefix of "meter_2" finds nothing.
  EXPECT_EQ(RDB104_GetDevItemByDevInst(&db, "meter"), nullptr);
  EXPECT_EQ(RDB104_GetDevItemByDevInst(&db, ""), &db.devItems[0]);  // an empty name matches
  EXPECT_EQ(RDB104_GetYcItemByAddr(&db, 0x4001), &db.ycItems[0]);
  // 0x8001 has bit 15 set, so a signed 16-bit comparison would see a negative number and miss it.
  // A parameter has the same address, yet each lookup searches only its own kind.
  EXPECT_EQ(RDB104_GetYcItemByAddr(&db, 0x8001), &db.ycItems[2]);
  // A tag is the device number and name together: the first "Ua" belongs to device 1, so device 2
  // gets the second record. "Ub" exists only on device 2, so asking device 1 for it finds nothing.
  EXPECT_EQ(RDB104_GetYcItemByTag(&db, 2, "Ua"), &db.ycItems[1]);
  EXPECT_EQ(RDB104_GetYcItemByTag(&db, 1, "Ua"), &db.ycItems[0]);
  EXPECT_EQ(RDB104_GetYcItemByTag(&db, 1, "Ub"), nullptr);
  EXPECT_EQ(RDB104_GetYxItemByAddr(&db, 1), &db.yxItems[0]);
  EXPECT_EQ(RDB104_GetYxItemByTag(&db, 2, "sw"), &db.yxItems[0]);
  EXPECT_EQ(RDB104_GetYmItemByAddr(&db, 0x6401), &db.ymItems[0]);
  EXPECT_EQ(RDB104_GetYmItemByTag(&db, 1, "E"), &db.ymItems[0]);
  EXPECT_EQ(RDB104_GetYkItemByAddr(&db, 0x6001), &db.ykItems[0]);
  EXPECT_EQ(RDB104_GetYkItemByTag(&db, 1, "open"), &db.ykItems[0]);
  EXPECT_EQ(RDB104_GetParamItemByAddr(&db, 0x8001), &db.paramItems[0]);
  EXPECT_EQ(RDB104_GetParamItemByTag(&db, 1, "CT"), &db.paramItems[0]);
  EXPECT_EQ(RDB104_GetParamItemByTag(&db, 1, nullptr), nullptr);
  EXPECT_EQ(RDB104_GetYcItemByAddr(nullptr, 1), nullptr);

  // The list borrows the array of db, so its lookups must return pointers into db.devItems.
  TDevList list{db.devCount, db.devItems};
  EXPECT_EQ(RDB104_GetDevItemByDevNo_L(&list, 1), &db.devItems[0]);
  EXPECT_EQ(RDB104_FindDevItemByDevNo(&list, 2), &db.devItems[1]);
  EXPECT_EQ(RDB104_FindDevItemByAddr(&list, "000000000002"), &db.devItems[1]);
  // Device addresses are compared as text, so "2" does not match "000000000002".
  EXPECT_EQ(RDB104_FindDevItemByAddr(&list, "2"), nullptr);
  EXPECT_EQ(RDB104_FindDevItemByDevInst(&list, "meter_2"), &db.devItems[1]);
  EXPECT_EQ(RDB104_FindDevItemByDevInst(nullptr, "meter_2"), nullptr);
}

}  // namespace
}  // namespace rdbtest
