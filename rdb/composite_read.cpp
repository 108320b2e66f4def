// Reading composite signals from their configuration file with the bracketed
// reader: the section "[复合信号配置表]", its count and its blocks. Each block
// becomes one list allocated in one piece with the point references of its
// target and operands; a block at fault is skipped up to its closing brace.
// Also the resolution of point references (SearchDP).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rdb/composite.h"
#include "rdb/point_index.h"
#include "wire/numbers.h"
#include "osl/console.h"

namespace ttu::rdb {

TExpList *exp_head = nullptr;
TRefDb *g_RefDB = nullptr;

namespace {

// Keywords of the file, in GBK, matched byte for byte.
constexpr char kConfigTitle[] = "[\xd7\xe9\xcc\xac\xca\xfd\xbe\xdd]";  // [组态数据]
constexpr char kTableTitle[] =
    "[\xb8\xb4\xba\xcf\xd0\xc5\xba\xc5\xc5\xe4\xd6\xc3\xb1\xed]";  // [复合信号配置表]
constexpr char kCountKey[] = "\xca\xfd\xc4\xbf=";                  // 数目=
constexpr char kItemsKey[] = "\xcf\xee\xc4\xbf\xca\xfd=";          // 项目数=
constexpr char kOpKey[] = "\xb2\xd9\xd7\xf7=";                     // 操作=

constexpr int32_t kFirstUnknownOpcode = 34;  // opcodes above 33 fail their block

const char *Line(const TSysStream &s) { return s.buf + s.pos; }
int Num(const TSysStream &s) { return static_cast<int>(s.line); }

// A keyword line "key%d,%d,...": the integers read in order, as sscanf
// reads them (up to the first that is missing or out of range); end is
// where reading stopped.
struct Keyed {
  int count = 0;
  const char *end = nullptr;
};

Keyed ScanKeyed(const char *line, const char *key, int32_t *out, int max) {
  Keyed r;
  const size_t k = strlen(key);
  if (strncmp(line, key, k) != 0) return r;
  const char *p = line + k;
  r.end = p;
  while (r.count < max) {
    if (r.count > 0) {
      if (*p != ',') break;
      ++p;
    }
    const char *stop = nullptr;
    const std::optional<int32_t> v = wire::ScanInt32(p, &stop);
    if (!v) break;
    out[r.count++] = *v;
    p = r.end = stop;
  }
  return r;
}

// Bytes of the file after the current position; -1 when it cannot be told.
long RemainingBytes(FILE *f) {
  const long at = f ? ftell(f) : -1;
  if (at < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = ftell(f);
  if (fseek(f, at, SEEK_SET) != 0 || end < at) return -1;
  return end - at;
}

// The point references stored after the items: the target, then one per item.
TExpPoint *PointSlot(TExpList *list, int32_t k) {
  unsigned char *base = reinterpret_cast<unsigned char *>(list) + sizeof(TExpList) +
                        static_cast<size_t>(list->itemCount) * sizeof(TExpItem);
  return reinterpret_cast<TExpPoint *>(base) + k;
}

// A list of count items, each with a null operand and opcode -1; null when
// the size does not fit the address space or the rest of the file cannot
// hold count more lines.
TExpList *AllocateList(const TSysStream &s, int32_t count) {
  const size_t perItem = sizeof(TExpItem) + sizeof(TExpPoint);
  const size_t fixed = sizeof(TExpList) + sizeof(TExpPoint);
  if (count <= 0 || static_cast<size_t>(count) > (SIZE_MAX - fixed) / perItem) return nullptr;
  const long remaining = RemainingBytes(s.file);
  if (remaining >= 0 && static_cast<unsigned long>(count) > static_cast<unsigned long>(remaining))
    return nullptr;
  auto *list = static_cast<TExpList *>(calloc(1, fixed + static_cast<size_t>(count) * perItem));
  if (!list) return nullptr;
  list->itemCount = count;
  for (int32_t i = 0; i < count; ++i) {
    list->items[i].operand.point = nullptr;
    list->items[i].opcode = -1;
  }
  return list;
}

void FreeChain(TExpList *head) {
  while (head) {
    TExpList *next = head->next;
    free(head);
    head = next;
  }
}

enum class Block { Made, Failed, End };

struct BlockResult {
  Block status;
  TExpList *list;
};

// After a failure inside a block: moves past its closing brace, so that no
// line of it is taken for the next block.
BlockResult SkipBlock(TSysStream &s) {
  for (;;) {
    if (s.buf[s.pos] == '}') {
      ++s.pos;
      return {Block::Failed, nullptr};
    }
    if (sys_strseeknext(&s) != 0) return {Block::End, nullptr};
  }
}

BlockResult Fail(TSysStream &s, TExpList *list) {
  free(list);
  return SkipBlock(s);
}

BlockResult End(TExpList *list) {
  free(list);
  return {Block::End, nullptr};
}

// Reads one operation line into item (its point slot is slot).
bool ReadOperation(TSysStream &s, TExpItem &item, TExpPoint &slot) {
  int32_t v[4] = {-1, 0, 0, 0};
  const Keyed k = ScanKeyed(Line(s), kOpKey, v, 4);
  const int32_t opcode = k.count > 0 ? v[0] : -1;
  item.opcode = opcode;
  if (opcode >= EXP_OP_GETYC && opcode <= EXP_OP_GETYP) {
    if (ResolvePoint(v[1], v[2], v[3], slot)) {
      item.operand.point = &slot;
    } else {
      ttu::ConsolePrintf("在数据库中找不到操作数，按无效处理,error line=%d\n", Num(s));
    }
  } else if (opcode == EXP_OP_IMMYC) {
    // Read again as "操作=%d,%f,": the constant follows the opcode.
    int32_t op = 0;
    const Keyed again = ScanKeyed(Line(s), kOpKey, &op, 1);
    std::optional<float> c;
    if (again.end && *again.end == ',') c = wire::ScanFloat(again.end + 1);
    item.operand.value = c.value_or(0.0f);
  } else if (opcode >= kFirstUnknownOpcode) {
    ttu::ConsolePrintf("error line=%d -- 操作码超过范围\n", Num(s));
    return false;
  }
  return true;
}

// One block: title line, "{", "名称=", "项目数=n", the set line, n - 1
// operation lines and "}".
BlockResult createExpList(TSysStream &s) {
  if (sys_strseeknext(&s) != 0) return End(nullptr);  // the title, not checked
  sys_checkLBrkt(&s);
  if (sys_strseeknext(&s) != 0) return End(nullptr);  // the name, not kept
  if (sys_strseeknext(&s) != 0) return End(nullptr);
  int32_t n = 0;
  ScanKeyed(Line(s), kItemsKey, &n, 1);
  if (n < 2) {
    ttu::ConsolePrintf("\n2\b[实时库]:\t表达式项目数应>1, line=%d ", Num(s));
    return SkipBlock(s);
  }
  TExpList *list = AllocateList(s, n - 1);
  if (!list) {
    ttu::ConsolePrintf("\n2\b[实时库]:\t申请内存失败，可能由于表达式项目数太大, line=%d", Num(s));
    return SkipBlock(s);
  }

  if (sys_strseeknext(&s) != 0) return End(list);
  int32_t v[4] = {0, 0, 0, 0};
  ScanKeyed(Line(s), kOpKey, v, 4);
  list->setOp = v[0];
  TExpPoint *target = PointSlot(list, 0);
  if (!ResolvePoint(v[1], v[2], v[3], *target)) {
    ttu::ConsolePrintf("在数据库中找不到结果项(%x),line=%d\n", static_cast<unsigned>(v[3]), Num(s));
    return Fail(s, list);
  }
  list->target = target;

  for (int32_t i = 0; i < list->itemCount; ++i) {
    if (sys_strseeknext(&s) != 0) return End(list);
    if (!ReadOperation(s, list->items[i], *PointSlot(list, i + 1))) return Fail(s, list);
  }
  sys_checkRBrkt(&s);
  return {Block::Made, list};
}

// The section and its blocks; the chain read replaces the old one once the
// section is found. False when the file ends before the section's end.
bool ReadLists(TSysStream &s) {
  ttu::ConsolePrintf("搜索 [复合信号配置表]  line=%d \n", Num(s));
  for (;;) {
    if (sys_strseeknext(&s) != 0) return false;
    if (sys_strfind(&s, Line(s), kTableTitle) == 0) break;
  }
  FreeChain(exp_head);
  exp_head = nullptr;
  sys_checkLBrkt(&s);
  if (sys_strseeknext(&s) != 0) return false;
  int32_t count = 0;
  ScanKeyed(Line(s), kCountKey, &count, 1);
  TExpList *last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const BlockResult r = createExpList(s);
    if (r.list) {
      if (last)
        last->next = r.list;
      else
        exp_head = r.list;
      last = r.list;
    }
    if (r.status == Block::End) return false;
  }
  sys_checkRBrkt(&s);
  ttu::ConsolePuts("复合信号初始化成功!");
  return true;
}

}  // namespace

TYcItem *LocalYc(const TExpPoint &p) {
  if (p.kind != EXP_KIND_LOCAL_YC) return nullptr;
  return FindYc(p.dev, p.inst, p.id).item;
}

LocalYxItem LocalYx(const TExpPoint &p) {
  if (p.kind != EXP_KIND_LOCAL_YX) return {};
  const Found<TYxItem> f = FindYx(p.dev, p.inst, p.id);
  return {f.inst, f.item};
}

bool ResolvePoint(int32_t addr, int32_t type, int32_t id, TExpPoint &out) {
  memset(&out, 0, sizeof out);
  const uint32_t a = static_cast<uint32_t>(addr);
  out.dev = static_cast<int32_t>((a >> 8) & 0xFFu);
  out.inst = static_cast<int32_t>(a & 0xFFu);
  out.type = type;
  out.id = id;
  if (addr != 0) {
    if (type == 0) {
      out.kind = EXP_KIND_LOCAL_YC;
      out.item = LocalYc(out);
    } else if (type == 1) {
      out.kind = EXP_KIND_LOCAL_YX;
      out.item = LocalYx(out).item;
    } else {
      return false;
    }
    return true;
  }
  if (type < 0 || type > 2) return false;
  out.kind = static_cast<uint8_t>(EXP_KIND_REF_YC + type);
  out.item = FindReferencePoint(g_RefDB, out.kind, id);
  return true;
}

}  // namespace ttu::rdb

using ttu::rdb::exp_head;
using ttu::rdb::g_RefDB;

extern "C" {

TTU_API TExpPoint *SearchDP(int32_t addr, int32_t type, int32_t id) {
  TExpPoint p;
  if (!ttu::rdb::ResolvePoint(addr, type, id, p)) return nullptr;
  auto *made = static_cast<TExpPoint *>(malloc(sizeof p));
  if (made) memcpy(made, &p, sizeof p);
  return made;
}

TTU_API void createExpLists(TSysStream *stream) {
  if (stream) ttu::rdb::ReadLists(*stream);
}

TTU_API int32_t EXP_Init(const char *path, TRefDb *refDb) {
  g_RefDB = refDb;
  TSysStream *s = sys_openstream(path, "r");
  if (!s) return 0;
  if (sys_strseeknext(s) != 0 ||
      sys_strfind(s, s->buf + s->pos, ttu::rdb::kConfigTitle) != 0) {
    ttu::ConsolePuts("无效组态数据！");
    return 0;
  }
  if (!ttu::rdb::ReadLists(*s)) return 0;
  ttu::ConsolePuts("解析配置文件成功!");
  return 1;
}

}  // extern "C"
