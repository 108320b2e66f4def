// Evaluating composite signals: each list's postfix sequence runs on one
// process-wide stack of ten entries, then its set operator writes the bottom
// entry into the target point. The depth is checked before every operation:
// a sequence that would push an eleventh entry, take an entry that is not
// there or end with an empty stack stops and writes nothing.
#include <cstdint>
#include <cstdio>

#include "rdb/composite.h"
#include "rdb/items.h"
#include "wire/numbers.h"
#include "osl/console.h"

namespace ttu::rdb {
namespace {

// yc an analogue value, yx a bit, yp an integer pattern. An operation
// touches only the values it needs; the others keep what the slot held.
struct TExpStackEntry {
  float yc;
  uint8_t yx;
  int32_t yp;
  bool ypSet;  // yp written by getyp or yxtoyp since the entry was pushed
};

// Not cleared between evaluations.
TExpStackEntry stack[EXP_STACK_DEPTH];
int32_t sp;

enum class Arity { None, Push, Unary, Binary };

// a: the entry filled by a push, the top for a unary operation, the second
// for a binary one (b, the top, is popped and a stays as the new top).
using OpFn = void (*)(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand operand);

struct Operator {
  Arity arity;
  OpFn fn;
};

float OperandYc(const TExpPoint *p) {
  if (!p) return 0.0f;
  switch (p->kind) {
    case EXP_KIND_LOCAL_YC: {
      const TYcItem *item = LocalYc(*p);
      return item ? YcValue(*item) : 0.0f;
    }
    case EXP_KIND_REF_YC:
    case EXP_KIND_REF_YM:
      return wire::NarrowFloat(ReferenceValue(g_RefDB, p->kind, p->id).value_or(0.0));
    default:
      return 0.0f;
  }
}

int32_t OperandState(const TExpPoint *p) {
  if (!p) return 0;
  switch (p->kind) {
    case EXP_KIND_LOCAL_YX: {
      const TYxItem *item = LocalYx(*p).item;
      return item ? item->value : 0;
    }
    case EXP_KIND_REF_YX:
      return wire::Saturate<int32_t>(ReferenceValue(g_RefDB, p->kind, p->id).value_or(0.0));
    default:
      return 0;
  }
}

bool Bit(uint32_t v, uint32_t k) { return k < 32 && ((v >> k) & 1u) != 0; }

void getyc(TExpStackEntry &a, const TExpStackEntry &, TExpOperand o) {
  a.yc = OperandYc(o.point);
  a.ypSet = false;
}
void getyx(TExpStackEntry &a, const TExpStackEntry &, TExpOperand o) {
  const int32_t state = OperandState(o.point);
  a.yx = static_cast<uint8_t>(state);
  a.yc = static_cast<float>(state);
  a.ypSet = false;
}
void notused(TExpStackEntry &, const TExpStackEntry &, TExpOperand) {
  ttu::ConsolePuts("calc -- invalid oprator encountered");
}
void getyp(TExpStackEntry &a, const TExpStackEntry &, TExpOperand) {
  a.yp = 0;
  a.ypSet = true;
}
void immyc(TExpStackEntry &a, const TExpStackEntry &, TExpOperand o) {
  a.yc = o.value;
  a.ypSet = false;
}
void not_(TExpStackEntry &a, const TExpStackEntry &, TExpOperand) { a.yx ^= 1u; }
void and_(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx &= b.yx; }
void or_(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx |= b.yx; }
void xor_(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx ^= b.yx; }
void add(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yc += b.yc; }
void sub(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yc -= b.yc; }
void mul(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yc *= b.yc; }
void divv(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) {
  a.yc = b.yc == 0.0f ? 0.0f : a.yc / b.yc;
}
template <uint32_t K>
void getb(TExpStackEntry &a, const TExpStackEntry &, TExpOperand) {
  a.yx = Bit(static_cast<uint32_t>(a.yp) & 0xFFu, K);
}
// A pattern started by getyx (whose yp was never set) starts from its yx.
void yxtoyp(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) {
  const uint32_t start = a.ypSet ? static_cast<uint32_t>(a.yp) : a.yx;
  a.yp = static_cast<int32_t>((start << 1) | (b.yx & 1u));
  a.ypSet = true;
}
void YPtoYXnstep(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) {
  a.yx = a.yp == wire::Saturate<int32_t>(b.yc);
}
void YPtoYC(TExpStackEntry &a, const TExpStackEntry &, TExpOperand) {
  a.yc = static_cast<float>(static_cast<uint32_t>(a.yp));
}
// k 0 to 3: bit k of the units digit; from 4: bit k - 4 of the low byte of
// the tens and above.
void YPtoYXbcd(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) {
  const uint32_t k = wire::Saturate<uint32_t>(b.yc) & 0xFFu;
  const uint32_t yp = static_cast<uint32_t>(a.yp);
  a.yx = k <= 3 ? Bit(yp % 10u, k) : Bit((yp / 10u) & 0xFFu, k - 4);
}
void big(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx = a.yc > b.yc; }
void bigequal(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx = a.yc >= b.yc; }
void less(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx = a.yc < b.yc; }
void lessequal(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx = a.yc <= b.yc; }
void equal(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx = a.yc == b.yc; }
void notequal(TExpStackEntry &a, const TExpStackEntry &b, TExpOperand) { a.yx = a.yc != b.yc; }

// By opcode.
constexpr Operator handle[EXP_OP_COUNT] = {
    {Arity::Push, getyc},        {Arity::Push, getyx},       {Arity::None, notused},
    {Arity::None, notused},      {Arity::None, notused},     {Arity::Push, getyp},
    {Arity::Push, immyc},        {Arity::Unary, not_},       {Arity::Binary, and_},
    {Arity::Binary, or_},        {Arity::Binary, xor_},      {Arity::Binary, add},
    {Arity::Binary, sub},        {Arity::Binary, mul},       {Arity::Binary, divv},
    {Arity::Unary, getb<0>},     {Arity::Unary, getb<1>},    {Arity::Unary, getb<2>},
    {Arity::Unary, getb<3>},     {Arity::Unary, getb<4>},    {Arity::Unary, getb<5>},
    {Arity::Unary, getb<6>},     {Arity::Unary, getb<7>},    {Arity::Binary, yxtoyp},
    {Arity::Binary, YPtoYXnstep}, {Arity::Unary, YPtoYC},    {Arity::Binary, YPtoYXbcd},
    {Arity::Binary, big},        {Arity::Binary, bigequal},  {Arity::Binary, less},
    {Arity::Binary, lessequal},  {Arity::Binary, equal},     {Arity::Binary, notequal},
};

using SetFn = void (*)(const TExpPoint *target, const TExpStackEntry &bottom);

void Invalid(const char *name) { ttu::ConsolePrintf("\n0\b[复合信号]:\t%s 无效参数", name); }

void setyc(const TExpPoint *t, const TExpStackEntry &r) {
  if (!t) return Invalid("setyc");
  if (TYcItem *item = LocalYc(*t)) SetYcValue(*item, r.yc);
}
void WriteYx(const TExpPoint *t, const TExpStackEntry &r, const char *name) {
  if (!t) return Invalid(name);
  const LocalYxItem found = LocalYx(*t);
  if (found.item) SetYxValue(*found.inst, *found.item, r.yx, false);
}
void setyx(const TExpPoint *t, const TExpStackEntry &r) { WriteYx(t, r, "setyx"); }
void my_setyx(const TExpPoint *t, const TExpStackEntry &r) { WriteYx(t, r, "my_setyx"); }
void setym(const TExpPoint *t, const TExpStackEntry &) {
  if (!t) Invalid("setym");
}
void setyk(const TExpPoint *, const TExpStackEntry &) {
  ttu::ConsolePuts("calc -- invalid oprator encountered");
}
void setyt(const TExpPoint *, const TExpStackEntry &) {
  ttu::ConsolePuts("calc -- invalid oprator encountered");
}
void setyp(const TExpPoint *t, const TExpStackEntry &) {
  if (!t) Invalid("setyp");
}

// By set operator.
constexpr SetFn saveresult[EXP_SET_COUNT] = {setyc, setyx, setym, setyk, setyt, setyp};

// Whether the stack can take the operation.
bool Fits(Arity arity, int32_t opcode) {
  const bool fits = arity == Arity::Push     ? sp < EXP_STACK_DEPTH
                    : arity == Arity::Unary  ? sp >= 1
                    : arity == Arity::Binary ? sp >= 2
                                             : true;
  if (!fits)
    ttu::ConsolePrintf("calc -- stack %s at opcode %d\n",
                       arity == Arity::Push ? "overflow" : "underflow", static_cast<int>(opcode));
  return fits;
}

// hook: the form of composite_calc_hook (an unknown opcode ends the
// evaluation; set operator 1 is my_setyx).
void Evaluate(const TExpList &list, bool hook) {
  sp = 0;
  for (int32_t i = 0; i < list.itemCount; ++i) {
    const int32_t opcode = list.items[i].opcode;
    if (opcode < 0 || opcode >= EXP_OP_COUNT) {
      ttu::ConsolePrintf("\n0\b[复合信号]:\t无法识别的运算苻%d", static_cast<int>(opcode));
      if (hook) return;
      continue;
    }
    const Operator &op = handle[opcode];
    if (!Fits(op.arity, opcode)) return;
    const TExpOperand operand = list.items[i].operand;
    switch (op.arity) {
      case Arity::Push:
        op.fn(stack[sp], stack[sp], operand);
        ++sp;
        break;
      case Arity::Unary:
        op.fn(stack[sp - 1], stack[sp - 1], operand);
        break;
      case Arity::Binary:
        --sp;
        op.fn(stack[sp - 1], stack[sp], operand);
        break;
      case Arity::None:
        op.fn(stack[0], stack[0], operand);
        break;
    }
  }
  const int32_t setOp = list.setOp;
  if (setOp < 0 || setOp >= EXP_SET_COUNT) {
    ttu::ConsolePrintf("\n0\b[复合信号]:\t无法识别的设置运算苻%d", static_cast<int>(setOp));
    return;
  }
  if (sp == 0) {
    ttu::ConsolePuts("calc -- stack empty, no result to set");
    return;
  }
  const SetFn set = hook && setOp == EXP_SET_YX ? my_setyx : saveresult[setOp];
  set(list.target, stack[0]);
}

}  // namespace
}  // namespace ttu::rdb

extern "C" {

TTU_API void composite_calc(TExpList *first) {
  for (const TExpList *list = first ? first : ttu::rdb::exp_head; list; list = list->next)
    ttu::rdb::Evaluate(*list, false);
}

TTU_API void composite_calc_hook(TExpList *list, void *) {
  if (list) ttu::rdb::Evaluate(*list, true);
}

TTU_API void EXP_ProcessComposite(void) { composite_calc(nullptr); }

TTU_API void ProcessRDBComposite(void *) { composite_calc(nullptr); }

}  // extern "C"
