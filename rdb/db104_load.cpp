// Loading the 104 database from its JSON parameter file, and device lists
// from device-list files. Member values are texts read into fields by
// tables: addresses as four hexadecimal digits, integers like atoi cut to
// the field's width, floats like atof; a member of another kind counts as
// absent and leaves the zero of the fresh record.
#include <cstring>

#include "rdb/db104.h"
#include "wire/fields.h"
#include "wire/json.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::rdb {
namespace {

using wire::Field;

constexpr Field kStation[] = {
    TTU_TEXT(T104Db, mainIP),          TTU_TEXT(T104Db, resIP),
    TTU_DEC_TEXT(T104Db, csuAddr),     TTU_DEC_TEXT(T104Db, csuAddrLen),
    TTU_DEC_TEXT(T104Db, linkAddr),    TTU_DEC_TEXT(T104Db, linkAddrLen),
    TTU_DEC_TEXT(T104Db, infoAddr),    TTU_DEC_TEXT(T104Db, infoAddrLen),
    TTU_DEC_TEXT(T104Db, transCauseLen), TTU_DEC_TEXT(T104Db, bgScanTime),
    TTU_DEC_TEXT(T104Db, YCTransType), TTU_HEX_TEXT(T104Db, YCsAddr),
    TTU_HEX_TEXT(T104Db, YXsAddr),     TTU_HEX_TEXT(T104Db, DDsAddr),
    TTU_HEX_TEXT(T104Db, YKsAddr),     TTU_HEX_TEXT(T104Db, ParamsAddr),
    TTU_DEC_TEXT(T104Db, protocolType), TTU_DEC_TEXT(T104Db, t0),
    TTU_DEC_TEXT(T104Db, t1),          TTU_DEC_TEXT(T104Db, t2),
    TTU_DEC_TEXT(T104Db, t3),
};

constexpr Field kYc[] = {
    TTU_HEX_TEXT(T104YcItem, addr),         TTU_DEC_TEXT(T104YcItem, devNo),
    TTU_TEXT(T104YcItem, name),             TTU_DEC_TEXT(T104YcItem, YCType),
    TTU_FLOAT_TEXT(T104YcItem, deadZone),   TTU_FLOAT_TEXT(T104YcItem, ratio),
    TTU_FLOAT_TEXT(T104YcItem, TVal),       TTU_FLOAT_TEXT(T104YcItem, upperLimit),
    TTU_FLOAT_TEXT(T104YcItem, lowerLimit), TTU_FLOAT_TEXT(T104YcItem, threshold),
    TTU_DEC_TEXT(T104YcItem, tStorage),     TTU_DEC_TEXT(T104YcItem, peakCalc),
};

constexpr Field kYx[] = {
    TTU_HEX_TEXT(T104YxItem, addr),         TTU_DEC_TEXT(T104YxItem, devNo),
    TTU_TEXT(T104YxItem, name),             TTU_DEC_TEXT(T104YxItem, YXType),
    TTU_DEC_TEXT(T104YxItem, inv),          TTU_DEC_TEXT(T104YxItem, enSOE),
    TTU_DEC_TEXT(T104YxItem, enCOS),        TTU_DEC_TEXT(T104YxItem, bootForecast),
    TTU_DEC_TEXT(T104YxItem, bootFailure),
};

constexpr Field kYm[] = {
    TTU_HEX_TEXT(T104YmItem, addr),       TTU_DEC_TEXT(T104YmItem, devNo),
    TTU_TEXT(T104YmItem, name),           TTU_DEC_TEXT(T104YmItem, DDType),
    TTU_FLOAT_TEXT(T104YmItem, ratio),    TTU_FLOAT_TEXT(T104YmItem, threshold),
    TTU_DEC_TEXT(T104YmItem, tStorage),
};

constexpr Field kYk[] = {
    TTU_HEX_TEXT(T104YkItem, addr),
    TTU_DEC_TEXT(T104YkItem, devNo),
    TTU_TEXT(T104YkItem, name),
};

constexpr Field kParam[] = {
    TTU_HEX_TEXT(T104ParamItem, addr),    TTU_DEC_TEXT(T104ParamItem, devNo),
    TTU_TEXT(T104ParamItem, name),        TTU_DEC_TEXT(T104ParamItem, PType),
    TTU_FLOAT_TEXT(T104ParamItem, ratio), TTU_DEC_TEXT(T104ParamItem, sn),
    TTU_TEXT(T104ParamItem, val),
};

constexpr Field kDevice[] = {
    TTU_TEXT(T104DevItem, port),     TTU_TEXT(T104DevItem, addr),
    TTU_TEXT(T104DevItem, model),    TTU_TEXT(T104DevItem, desc),
    TTU_TEXT(T104DevItem, protocol), TTU_TEXT(T104DevItem, userdefine),
};

// The ratio and threshold texts of a telemetry or counter point: the
// effective ratio starts as the ratio, and both texts are parsed.
template <class Item>
void ReadSettings(Item &it, const cJSON *e) {
  if (const char *ratio = wire::Text(e, "ratio")) {
    it.realRatio = it.ratio;
    TRatioRef num = it.ratioNum, den = it.ratioDen;
    GetRatioSettingFromString(ratio, &num, &den);
    it.ratioNum = num;
    it.ratioDen = den;
  }
  if (const char *threshold = wire::Text(e, "threshold")) {
    uint8_t type = it.thrType, arg = it.thrArg;
    uint16_t addr = it.thrAddr;
    GetThresholdSettingFromString(threshold, &type, &addr, &arg);
    it.thrType = type;
    it.thrAddr = addr;
    it.thrArg = arg;
  }
}

// The point table of one dataset element, replacing an earlier one.
template <class Item>
Table<Item> LoadTable(const cJSON *data, wire::Fields fields) {
  int32_t n = 0;
  Item *made = AllocateEach<Item>(data, &n, [&](Item &it, const cJSON *e) {
    wire::ReadFields(e, &it, fields);
    if constexpr (std::is_same_v<Item, T104YcItem> || std::is_same_v<Item, T104YmItem>)
      ReadSettings(it, e);
  });
  return {made, made ? n : 0};
}

void LoadDataset(T104Db &db, const cJSON *dataset) {
  for (const cJSON *e = dataset ? dataset->child : nullptr; e; e = e->next) {
    const char *kind = wire::Text(e, "datatype");
    const cJSON *data = wire::Array(e, "data");
    if (!kind || !data) continue;
    if (std::strcmp(kind, "YC") == 0) {
      const auto t = LoadTable<T104YcItem>(data, kYc);
      db.ycItems = t.items;
      db.ycCount = t.count;
    } else if (std::strcmp(kind, "YX") == 0) {
      const auto t = LoadTable<T104YxItem>(data, kYx);
      db.yxItems = t.items;
      db.yxCount = t.count;
    } else if (std::strcmp(kind, "DD") == 0) {
      const auto t = LoadTable<T104YmItem>(data, kYm);
      db.ymItems = t.items;
      db.ymCount = t.count;
    } else if (std::strcmp(kind, "YK") == 0) {
      const auto t = LoadTable<T104YkItem>(data, kYk);
      db.ykItems = t.items;
      db.ykCount = t.count;
    } else if (std::strcmp(kind, "PARAM") == 0) {
      const auto t = LoadTable<T104ParamItem>(data, kParam);
      db.paramItems = t.items;
      db.paramCount = t.count;
    }
  }
}

Table<T104DevItem> LoadDevices(const cJSON *body, bool listDefaults) {
  int32_t n = 0;
  T104DevItem *made = AllocateEach<T104DevItem>(
      body, &n, [&](T104DevItem &d, const cJSON *o) { ReadDevice(d, o, listDefaults); });
  return {made, made ? n : 0};
}

}  // namespace

std::optional<std::string> ReadWholeFile(const char *path) {
  if (!path || !FileExist(path)) return std::nullopt;
  const int size = MyGetFileSize(path);
  if (size <= 0) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  const int n = LoadFromFile(path, &text[0], size);
  if (n <= 0) return std::nullopt;
  text.resize(static_cast<size_t>(n));
  return text;
}

std::optional<uint16_t> DeviceNumber(const cJSON *o) {
  const cJSON *v = cJSON_GetObjectItem(o, "devNo");
  if (cJSON_IsString(v)) return wire::TextLowBits<uint16_t>(v->valuestring);
  if (auto n = wire::ToInt32(v)) return static_cast<uint16_t>(*n);
  return std::nullopt;
}

void ReadDevice(T104DevItem &dev, const cJSON *o, bool listDefaults) {
  if (auto no = DeviceNumber(o)) dev.devNo = *no;
  wire::ReadFields(o, &dev, kDevice);
  if (!listDefaults) return;
  if (!wire::CopyMemberTerminated(dev.manuID, o, "manuID"))
    CopyTerminated(dev.manuID, RDB104_MANUID_DEFAULT);
  const char *report = wire::Text(o, "isreport");
  dev.isreport = report ? wire::TextLowBits<int32_t>(report) : 1;
}

bool Load104Db(T104Db &db, std::string_view text) {
  wire::Json root = wire::Parse(text);
  if (!root) return false;
  if (const cJSON *cfg = wire::Object(root.get(), "104cfg")) {
    wire::ReadFields(cfg, &db, kStation);
    LoadDataset(db, wire::Array(cfg, "dataset"));
  }
  if (const cJSON *list = wire::Object(root.get(), "devlist")) {
    wire::CopyMemberTerminated(db.devList, list, "devList");
    if (const cJSON *body = wire::Array(list, "body")) {
      const Table<T104DevItem> t = LoadDevices(body, false);
      db.devItems = t.items;
      db.devCount = t.count;
    }
  }
  return true;
}

bool LoadDevList(TDevList &list, std::string_view text, DevListShape shape) {
  wire::Json root = wire::Parse(text);
  if (!root) return false;
  const cJSON *body = shape == DevListShape::TopLevel
                          ? wire::Array(root.get(), "devlist")
                          : wire::Array(wire::Object(root.get(), "devlist"), "body");
  if (body) {
    const Table<T104DevItem> t = LoadDevices(body, true);
    list.items = t.items;
    list.count = t.count;
  }
  return true;
}

}  // namespace ttu::rdb

extern "C" {

TTU_API int32_t RDB104_CreateDBFromFile(T104Db *db, const char *path) {
  if (!db) return 0;
  const std::optional<std::string> text = ttu::rdb::ReadWholeFile(path);
  return text && ttu::rdb::Load104Db(*db, *text) ? 1 : 0;
}

TTU_API int32_t RDB104_CreateDevListFromParamFile(TDevList *list, const char *path) {
  if (!list) return 0;
  const std::optional<std::string> text = ttu::rdb::ReadWholeFile(path);
  return text && ttu::rdb::LoadDevList(*list, *text, ttu::rdb::DevListShape::InParamFile) ? 1 : 0;
}

TTU_API int32_t RDB104_CreateDevListFrom104DevFile(TDevList *list, const char *path) {
  if (!list) return 0;
  const std::optional<std::string> text = ttu::rdb::ReadWholeFile(path);
  return text && ttu::rdb::LoadDevList(*list, *text, ttu::rdb::DevListShape::TopLevel) ? 1 : 0;
}

}  // extern "C"
