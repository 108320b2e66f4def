// The index behind keyed access to g_localDB, and the linear scans it stands
// for. An index is immutable once published; a change of the tables' shape
// bumps a generation, and the next lookup builds a new index. An index that
// is replaced is freed once no lookup is running, counted by a reader count.
#include "rdb/point_index.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ttu::rdb {
namespace {

struct Key {
  int32_t devNo;
  int32_t instNo;
  int32_t id;
  bool operator==(const Key &o) const {
    return devNo == o.devNo && instNo == o.instNo && id == o.id;
  }
};

struct KeyHash {
  size_t operator()(const Key &k) const noexcept {
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.devNo)) << 32) ^
                 static_cast<uint32_t>(k.instNo);
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(k.id)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<size_t>(h);
  }
};

template <class Item>
using ItemMap = std::unordered_map<Key, Found<Item>, KeyHash>;

struct Index {
  uint32_t generation = 0;
  const TDevInst *root = nullptr;
  int32_t count = 0;
  std::unordered_map<Key, TDevInst *, KeyHash> instances;
  ItemMap<TYcItem> yc;
  ItemMap<TYxItem> yx;
  ItemMap<TSettingItem> settings;
};

struct State {
  std::mutex mu;  // rebuilds, the retired lists
  std::atomic<const Index *> current{nullptr};
  std::atomic<uint32_t> generation{1};
  std::atomic<int> readers{0};
  std::vector<const Index *> replaced;  // freed when no lookup runs
  std::vector<void *> retired;          // arrays kept for the life of the process
};

// Never destroyed: app threads may still look up points while the process exits.
State &S() {
  static State *s = new State;
  return *s;
}

// The item arrays of an instance, by kind.
struct YcKind {
  using Item = TYcItem;
  static Item *Items(const TDevInst &d) { return d.ycItems; }
  static int32_t Count(const TDevInst &d) { return d.ycCount; }
  static ItemMap<Item> &Map(Index &x) { return x.yc; }
  static const ItemMap<Item> &Map(const Index &x) { return x.yc; }
};
struct YxKind {
  using Item = TYxItem;
  static Item *Items(const TDevInst &d) { return d.yxItems; }
  static int32_t Count(const TDevInst &d) { return d.yxCount; }
  static ItemMap<Item> &Map(Index &x) { return x.yx; }
  static const ItemMap<Item> &Map(const Index &x) { return x.yx; }
};
struct SettingKind {
  using Item = TSettingItem;
  static Item *Items(const TDevInst &d) { return d.settingItems; }
  static int32_t Count(const TDevInst &d) { return d.settingCount; }
  static ItemMap<Item> &Map(Index &x) { return x.settings; }
  static const ItemMap<Item> &Map(const Index &x) { return x.settings; }
};

int32_t InstanceCount() { return g_localDB.items && g_localDB.count > 0 ? g_localDB.count : 0; }

// First match wins: emplace keeps an entry already there.
template <class Kind>
void AddItems(Index &x, TDevInst &d) {
  typename Kind::Item *items = Kind::Items(d);
  const int32_t n = items ? Kind::Count(d) : 0;
  auto &map = Kind::Map(x);
  for (int32_t j = 0; j < n; ++j)
    map.emplace(Key{d.devNo, d.instNo, items[j].id}, Found<typename Kind::Item>{&d, &items[j]});
}

std::unique_ptr<Index> Build(uint32_t generation) {
  auto x = std::make_unique<Index>();
  x->generation = generation;
  x->root = g_localDB.items;
  x->count = g_localDB.count;
  const int32_t n = InstanceCount();
  size_t yc = 0, yx = 0, settings = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TDevInst &d = g_localDB.items[i];
    yc += d.ycItems && d.ycCount > 0 ? static_cast<size_t>(d.ycCount) : 0;
    yx += d.yxItems && d.yxCount > 0 ? static_cast<size_t>(d.yxCount) : 0;
    settings += d.settingItems && d.settingCount > 0 ? static_cast<size_t>(d.settingCount) : 0;
  }
  x->instances.reserve(static_cast<size_t>(n));
  x->yc.reserve(yc);
  x->yx.reserve(yx);
  x->settings.reserve(settings);
  for (int32_t i = 0; i < n; ++i) {
    TDevInst &d = g_localDB.items[i];
    x->instances.emplace(Key{d.devNo, d.instNo, 0}, &d);
    AddItems<YcKind>(*x, d);
    AddItems<YxKind>(*x, d);
    AddItems<SettingKind>(*x, d);
  }
  return x;
}

bool Fresh(const Index *x, uint32_t generation) {
  return x && x->generation == generation && x->root == g_localDB.items &&
         x->count == g_localDB.count;
}

void FreeReplacedIfIdle(State &s) {
  if (s.readers.load() != 0) return;
  for (const Index *x : s.replaced) delete x;
  s.replaced.clear();
}

void Rebuild() {
  State &s = S();
  std::lock_guard<std::mutex> g(s.mu);
  const uint32_t generation = s.generation.load();
  if (Fresh(s.current.load(), generation)) return;
  const Index *old = s.current.exchange(Build(generation).release());
  if (old) s.replaced.push_back(old);
  FreeReplacedIfIdle(s);
}

// Runs use(index) on a fresh index while counted as a reader.
template <class Use>
auto WithIndex(Use use) {
  State &s = S();
  for (;;) {
    s.readers.fetch_add(1);
    const Index *x = s.current.load();
    if (Fresh(x, s.generation.load())) {
      auto result = use(*x);
      s.readers.fetch_sub(1);
      return result;
    }
    s.readers.fetch_sub(1);
    Rebuild();
  }
}

// A hit still carries its keys and lies in its instance's array (keys or
// arrays changed by hand make it stale).
template <class Kind>
bool StillValid(const Found<typename Kind::Item> &f, int32_t devNo, int32_t instNo, int32_t id) {
  const typename Kind::Item *items = Kind::Items(*f.inst);
  return f.inst->devNo == devNo && f.inst->instNo == instNo && items && f.item >= items &&
         f.item < items + Kind::Count(*f.inst) && f.item->id == id;
}

template <class Kind>
Found<typename Kind::Item> Scan(int32_t devNo, int32_t instNo, int32_t id) {
  const int32_t n = InstanceCount();
  for (int32_t i = 0; i < n; ++i) {
    TDevInst &d = g_localDB.items[i];
    if (d.devNo != devNo || d.instNo != instNo) continue;
    typename Kind::Item *items = Kind::Items(d);
    const int32_t count = items ? Kind::Count(d) : 0;
    for (int32_t j = 0; j < count; ++j)
      if (items[j].id == id) return {&d, &items[j]};
  }
  return {};
}

template <class Kind>
Found<typename Kind::Item> Find(int32_t devNo, int32_t instNo, int32_t id) {
  using F = Found<typename Kind::Item>;
  const Key key{devNo, instNo, id};
  for (int attempt = 0; attempt < 2; ++attempt) {
    const F f = WithIndex([&](const Index &x) {
      const auto &map = Kind::Map(x);
      auto it = map.find(key);
      return it == map.end() ? F{} : it->second;
    });
    if (!f || StillValid<Kind>(f, devNo, instNo, id)) return f;
    TablesChanged();
  }
  return Scan<Kind>(devNo, instNo, id);
}

}  // namespace

Found<TYcItem> FindYc(int32_t devNo, int32_t instNo, int32_t id) {
  return Find<YcKind>(devNo, instNo, id);
}
Found<TYxItem> FindYx(int32_t devNo, int32_t instNo, int32_t id) {
  return Find<YxKind>(devNo, instNo, id);
}
Found<TSettingItem> FindSetting(int32_t devNo, int32_t instNo, int32_t id) {
  return Find<SettingKind>(devNo, instNo, id);
}

TDevInst *FindInstance(int32_t devNo, int32_t instNo) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    TDevInst *d = WithIndex([&](const Index &x) -> TDevInst * {
      auto it = x.instances.find(Key{devNo, instNo, 0});
      return it == x.instances.end() ? nullptr : it->second;
    });
    if (!d || (d->devNo == devNo && d->instNo == instNo)) return d;
    TablesChanged();
  }
  return ScanInstance(devNo, instNo);
}

Found<TYcItem> ScanYc(int32_t devNo, int32_t instNo, int32_t id) {
  return Scan<YcKind>(devNo, instNo, id);
}
Found<TYxItem> ScanYx(int32_t devNo, int32_t instNo, int32_t id) {
  return Scan<YxKind>(devNo, instNo, id);
}
Found<TSettingItem> ScanSetting(int32_t devNo, int32_t instNo, int32_t id) {
  return Scan<SettingKind>(devNo, instNo, id);
}

TDevInst *ScanInstance(int32_t devNo, int32_t instNo) {
  const int32_t n = InstanceCount();
  for (int32_t i = 0; i < n; ++i)
    if (g_localDB.items[i].devNo == devNo && g_localDB.items[i].instNo == instNo)
      return &g_localDB.items[i];
  return nullptr;
}

void TablesChanged() { S().generation.fetch_add(1); }

void Retire(void *array) {
  if (!array) return;
  State &s = S();
  std::lock_guard<std::mutex> g(s.mu);
  s.retired.push_back(array);
}

}  // namespace ttu::rdb
