// The index behind keyed access to g_localDB, and the linear scans it stands
// for. An index is immutable once published; a change of the tables' shape
// bumps a generation, and the next lookup builds a new index. An index that
// is replaced is freed once no lookup is running, counted by a reader count.
#include "rdb/point_index.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

namespace ttu::rdb {
namespace {

// The item arrays of an instance, by kind.
struct YcKind {
  using Item = TYcItem;
  static Item *Items(const TDevInst &d) { return d.ycItems; }
  static int32_t Count(const TDevInst &d) { return d.ycCount; }
};
struct YxKind {
  using Item = TYxItem;
  static Item *Items(const TDevInst &d) { return d.yxItems; }
  static int32_t Count(const TDevInst &d) { return d.yxCount; }
};
struct SettingKind {
  using Item = TSettingItem;
  static Item *Items(const TDevInst &d) { return d.settingItems; }
  static int32_t Count(const TDevInst &d) { return d.settingCount; }
};

// Where an item lies: its id, its instance (index in g_localDB.items) and
// its index in the instance's array of that kind.
struct Pos {
  int32_t id;
  uint32_t inst;
  uint32_t item;
};

// The items of one kind of the instances that share a (devNo, instNo) pair,
// by id, in one of three layouts chosen when the index is built: a lone
// instance whose ids run consecutively in array order gives an item by
// arithmetic; other dense ids a direct table of positions; scattered ids a
// hash map. The first entry of an id is the one kept.
template <class Kind>
struct IdTable {
  using Item = typename Kind::Item;
  enum class Layout { Empty, Run, Dense, Sparse };
  struct Slot {
    uint32_t inst = 0;  // index + 1; 0 for an id no item has
    uint32_t item = 0;
  };

  Layout layout = Layout::Empty;
  int32_t minId = 0;
  TDevInst *run = nullptr;  // Run: the instance and its item count
  int32_t runCount = 0;
  std::vector<Slot> dense;
  std::unordered_map<int32_t, Slot> sparse;

  static bool IsRun(const std::vector<Pos> &entries, TDevInst *root) {
    const uint32_t inst = entries[0].inst;
    if (static_cast<size_t>(Kind::Count(root[inst])) != entries.size()) return false;
    for (size_t j = 0; j < entries.size(); ++j)
      if (entries[j].inst != inst || entries[j].item != j ||
          static_cast<int64_t>(entries[j].id) !=
              static_cast<int64_t>(entries[0].id) + static_cast<int64_t>(j))
        return false;
    return true;
  }

  void Build(const std::vector<Pos> &entries, TDevInst *root) {
    if (entries.empty()) return;
    int64_t lo = entries[0].id, hi = lo;
    for (const Pos &e : entries) {
      lo = std::min<int64_t>(lo, e.id);
      hi = std::max<int64_t>(hi, e.id);
    }
    minId = static_cast<int32_t>(lo);
    if (IsRun(entries, root)) {
      layout = Layout::Run;
      run = &root[entries[0].inst];
      runCount = static_cast<int32_t>(entries.size());
      return;
    }
    const int64_t span = hi - lo + 1;
    if (span <= 2 * static_cast<int64_t>(entries.size()) + 64) {
      layout = Layout::Dense;
      dense.assign(static_cast<size_t>(span), Slot{});
      for (const Pos &e : entries) {
        Slot &slot = dense[static_cast<size_t>(e.id - lo)];
        if (slot.inst == 0) slot = Slot{e.inst + 1, e.item};
      }
      return;
    }
    layout = Layout::Sparse;
    sparse.reserve(entries.size());
    for (const Pos &e : entries) sparse.emplace(e.id, Slot{e.inst + 1, e.item});
  }

  static Found<Item> At(TDevInst *root, const Slot &slot) {
    if (slot.inst == 0) return {};
    TDevInst &d = root[slot.inst - 1];
    return {&d, &Kind::Items(d)[slot.item]};
  }

  Found<Item> Find(int32_t id, TDevInst *root) const {
    const int64_t off = static_cast<int64_t>(id) - minId;
    switch (layout) {
      case Layout::Run:
        if (off < 0 || off >= runCount) return {};
        return {run, &Kind::Items(*run)[off]};
      case Layout::Dense:
        if (off < 0 || off >= static_cast<int64_t>(dense.size())) return {};
        return At(root, dense[static_cast<size_t>(off)]);
      case Layout::Sparse: {
        auto it = sparse.find(id);
        return it == sparse.end() ? Found<Item>{} : At(root, it->second);
      }
      default:
        return {};
    }
  }
};

// The instances with one (devNo, instNo) pair.
struct Group {
  TDevInst *first = nullptr;  // the first of them in array order
  IdTable<YcKind> yc;
  IdTable<YxKind> yx;
  IdTable<SettingKind> settings;

  template <class Kind>
  const IdTable<Kind> &Table() const {
    if constexpr (std::is_same_v<Kind, YcKind>) return yc;
    else if constexpr (std::is_same_v<Kind, YxKind>) return yx;
    else return settings;
  }
};

uint64_t PairKey(int32_t devNo, int32_t instNo) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(devNo)) << 32) |
         static_cast<uint32_t>(instNo);
}

// The groups by pair: open addressing in a power-of-two table, so that a
// lookup costs a multiplication and usually one probe.
struct Index {
  uint32_t generation = 0;
  TDevInst *root = nullptr;
  int32_t count = 0;
  std::vector<Group> groups;
  struct Slot {
    uint64_t key = 0;
    uint32_t group = 0;  // index + 1; 0 for a free slot
  };
  std::vector<Slot> slots;
  unsigned shift = 64;

  size_t Home(uint64_t key) const {
    return shift >= 64 ? 0 : static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
  }

  // The group of a pair, made when it is new (the table was sized for all).
  Group &Add(uint64_t key) {
    for (size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
      if (slots[i].group == 0) {
        groups.emplace_back();
        slots[i] = Slot{key, static_cast<uint32_t>(groups.size())};
        return groups.back();
      }
      if (slots[i].key == key) return groups[slots[i].group - 1];
    }
  }

  const Group *Of(int32_t devNo, int32_t instNo) const {
    if (slots.empty()) return nullptr;
    const uint64_t key = PairKey(devNo, instNo);
    for (size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
      if (slots[i].group == 0) return nullptr;
      if (slots[i].key == key) return &groups[slots[i].group - 1];
    }
  }

  // Room for n groups: a table at least twice as large, a power of two.
  void Reserve(size_t n) {
    size_t size = 2;
    unsigned bits = 1;
    while (size < 2 * n) size <<= 1, ++bits;
    slots.assign(size, Slot{});
    shift = 64 - bits;
    groups.reserve(n);
  }
};

struct State {
  std::mutex mu;  // rebuilds, the lists below
  std::atomic<const Index *> current{nullptr};
  std::atomic<uint32_t> generation{1};
  std::atomic<int> readers{0};
  std::vector<const Index *> replaced;  // freed when no lookup runs
  std::vector<void *> kept;             // arrays of the tables, never freed
};

// Never destroyed: app threads may still look up points while the process exits.
State &S() {
  static State *s = new State;
  return *s;
}

int32_t InstanceCount() { return g_localDB.items && g_localDB.count > 0 ? g_localDB.count : 0; }

// The positions of one pair's items, in array order: instances, then items.
struct PairEntries {
  std::vector<Pos> yc, yx, settings;
};

template <class Kind>
void Collect(std::vector<Pos> &out, const TDevInst &d, uint32_t inst) {
  const typename Kind::Item *items = Kind::Items(d);
  const int32_t n = items ? Kind::Count(d) : 0;
  for (int32_t j = 0; j < n; ++j) out.push_back(Pos{items[j].id, inst, static_cast<uint32_t>(j)});
}

std::unique_ptr<Index> Build(uint32_t generation) {
  auto x = std::make_unique<Index>();
  x->generation = generation;
  x->root = g_localDB.items;
  x->count = g_localDB.count;
  const int32_t n = InstanceCount();
  x->Reserve(static_cast<size_t>(n));
  std::vector<PairEntries> pairs;  // by group
  pairs.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    TDevInst &d = g_localDB.items[i];
    Group &g = x->Add(PairKey(d.devNo, d.instNo));
    if (!g.first) g.first = &d;
    pairs.resize(x->groups.size());
    PairEntries &e = pairs[static_cast<size_t>(&g - x->groups.data())];
    const uint32_t inst = static_cast<uint32_t>(i);
    Collect<YcKind>(e.yc, d, inst);
    Collect<YxKind>(e.yx, d, inst);
    Collect<SettingKind>(e.settings, d, inst);
  }
  for (size_t k = 0; k < pairs.size(); ++k) {
    Group &g = x->groups[k];
    g.yc.Build(pairs[k].yc, x->root);
    g.yx.Build(pairs[k].yx, x->root);
    g.settings.Build(pairs[k].settings, x->root);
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

// False when memory ran out: the lookups then scan the tables.
bool Rebuild() {
  State &s = S();
  std::lock_guard<std::mutex> g(s.mu);
  const uint32_t generation = s.generation.load();
  if (Fresh(s.current.load(), generation)) return true;
  try {
    std::unique_ptr<Index> built = Build(generation);
    s.replaced.reserve(s.replaced.size() + 1);
    const Index *old = s.current.exchange(built.release());
    if (old) s.replaced.push_back(old);
  } catch (const std::bad_alloc &) {
    return false;
  }
  FreeReplacedIfIdle(s);
  return true;
}

// Runs use(index) on a fresh index while counted as a reader; nothing when
// no index could be built.
template <class Use>
auto WithIndex(Use use) -> std::optional<decltype(use(std::declval<const Index &>()))> {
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
    if (!Rebuild()) return std::nullopt;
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
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::optional<F> f = WithIndex([&](const Index &x) {
      const Group *g = x.Of(devNo, instNo);
      return g ? g->template Table<Kind>().Find(id, x.root) : F{};
    });
    if (!f) break;
    if (!*f || StillValid<Kind>(*f, devNo, instNo, id)) return *f;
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
    const std::optional<TDevInst *> d = WithIndex([&](const Index &x) -> TDevInst * {
      const Group *g = x.Of(devNo, instNo);
      return g ? g->first : nullptr;
    });
    if (!d) break;
    if (!*d || ((*d)->devNo == devNo && (*d)->instNo == instNo)) return *d;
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

void Keep(void *array) {
  if (!array) return;
  State &s = S();
  std::lock_guard<std::mutex> g(s.mu);
  s.kept.push_back(array);
}

}  // namespace ttu::rdb
