/*
 * Executes the operators of a PostScript calculator function on an operand stack. Each operator's
 * code is its index both in a byte-sorted name table and in a parallel handler table.
 * LookupPostScriptOperator turns a name into a code by binary search, and RunPostScriptOperator
 * dispatches the code to its handler. Handlers pop operands into the shared registers (the right
 * operand first, since it is on top), compute, and push a result. Integer results that would
 * overflow, including the negation of the smallest integer, are pushed as reals instead.
 */
#include "pdfdecode/PostScriptOperators.h"

#include "pdfdecode/PostScriptOperandStack.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

// Sorted byte-wise: the binary search depends on it.
constexpr std::array<std::string_view, kPostScriptOperatorCount> kOperatorNames
    = {"abs",   "add",  "and",   "atan", "bitshift", "ceiling", "copy", "cos",      "cvi",  "cvr", "div",
       "dup",   "eq",   "exch",  "exp",  "false",    "floor",   "ge",   "gt",       "idiv", "if",  "ifelse",
       "index", "le",   "ln",    "log",  "lt",       "mod",     "mul",  "ne",       "neg",  "not", "or",
       "pop",   "roll", "round", "sin",  "sqrt",     "sub",     "true", "truncate", "xor"};

// Checked at compile time through the static_assert below, so a name added out of order fails the
// build instead of breaking lookups.
constexpr bool isSorted()
{
    for (std::size_t i = 1; i < kOperatorNames.size(); ++i)
        if (!(kOperatorNames[i - 1] < kOperatorNames[i]))
            return false;
    return true;
}
static_assert(isSorted(), "operator names must stay in byte order");

// Degrees per radian as the calculator has always used it.
constexpr double kDegreesPerRadian = 57.2957795;

// Right shifts work on the low 32 bits, as PostScript integers have them.
constexpr int64_t kShiftedWordBits = 32;
// Left shifts of this many bits or more give 0, instead of shifting past the width of int64_t,
// which C++ leaves undefined.
constexpr int64_t kIntegerBits = 64;

using Stack = PostScriptOperandStack;
using Registers = PostScriptRegisters;

void loadLeftInteger(Stack& s, Registers& r) { s.PopInteger(r.leftInteger); }
void loadLeftReal(Stack& s, Registers& r) { s.PopNumber(r.leftReal); }
void loadLeftBoolean(Stack& s, Registers& r) { s.PopBoolean(r.leftBoolean); }
// The top of the stack is the right operand, so it is popped first: for 7 2 sub, right is 2 and
// left is 7, giving 5.
void loadIntegers(Stack& s, Registers& r)
{
    s.PopInteger(r.rightInteger);
    s.PopInteger(r.leftInteger);
}
void loadReals(Stack& s, Registers& r)
{
    s.PopNumber(r.rightReal);
    s.PopNumber(r.leftReal);
}
void loadBooleans(Stack& s, Registers& r)
{
    s.PopBoolean(r.rightBoolean);
    s.PopBoolean(r.leftBoolean);
}

// Integer pairs use the checked integer op, which returns true on overflow. Example:
// 4611686018427387904 2 mul overflows, so the product is pushed as the real 9.22e18. Any other
// pair is computed as reals.
template <typename IntegerOp, typename RealOp>
void arithmetic(Stack& s, Registers& r, IntegerOp integerOp, RealOp realOp)
{
    if (s.TopTwoAreIntegers()) {
        loadIntegers(s, r);
        int64_t result = 0;
        // An integer result that does not fit becomes a real, as in PostScript.
        if (integerOp(r.leftInteger, r.rightInteger, &result))
            s.PushReal(realOp(static_cast<double>(r.leftInteger), static_cast<double>(r.rightInteger)));
        else
            s.PushInteger(result);
        return;
    }
    loadReals(s, r);
    s.PushReal(realOp(r.leftReal, r.rightReal));
}

void push(Stack& s, int64_t value) { s.PushInteger(value); }
void push(Stack& s, bool value) { s.PushBoolean(value); }

// What a binary operator takes when the top two operands are not integers.
enum class Otherwise { Reals, Booleans, RealsOrBooleans };

// Integers stay integers. Otherwise, Reals pops numbers, Booleans pops booleans, and
// RealsOrBooleans pops numbers when both are numbers and booleans when not, so eq can compare 1
// with 1.0 or true with false. The if constexpr branches keep op from being instantiated for types
// it cannot take.
template <Otherwise otherwise, typename Op> void binary(Stack& s, Registers& r, Op op)
{
    if (s.TopTwoAreIntegers()) {
        loadIntegers(s, r);
        push(s, op(r.leftInteger, r.rightInteger));
        return;
    }
    if constexpr (otherwise != Otherwise::Booleans) {
        if (otherwise == Otherwise::Reals || s.TopTwoAreNumbers()) {
            loadReals(s, r);
            push(s, op(r.leftReal, r.rightReal));
            return;
        }
    }
    if constexpr (otherwise != Otherwise::Reals) {
        loadBooleans(s, r);
        push(s, op(r.leftBoolean, r.rightBoolean));
    }
}

// and, or, xor: bitwise on integers, logical on booleans.
template <typename Op> void bitwise(Stack& s, Registers& r, Op op)
{
    // The cast brings the result of & | ^ back to the operand type: on two bools it would be int,
    // which converts equally well to both push overloads and would be ambiguous.
    binary<Otherwise::Booleans>(s, r, [op](auto a, auto b) { return decltype(a)(op(a, b)); });
}

template <typename Op> void realFunction(Stack& s, Registers& r, Op op)
{
    loadLeftReal(s, r);
    s.PushReal(op(r.leftReal));
}

// ceiling, floor, round, truncate: an integer stays as it is.
template <typename Op> void rounding(Stack& s, Registers& r, Op op)
{
    // An integer operand is left on the stack untouched, neither popped nor retyped.
    if (s.TopIsInteger())
        return;
    realFunction(s, r, op);
}

void absolute(Stack& s, Registers& r)
{
    if (!s.TopIsInteger()) {
        realFunction(s, r, [](double x) { return std::fabs(x); });
        return;
    }
    loadLeftInteger(s, r);
    const int64_t value = r.leftInteger;
    // The smallest integer has no positive int64_t counterpart, so its absolute value is pushed as
    // a real.
    if (value == std::numeric_limits<int64_t>::min())
        s.PushReal(-static_cast<double>(value));
    else
        s.PushInteger(value < 0 ? -value : value);
}

void bitshift(Stack& s, Registers& r)
{
    loadIntegers(s, r);
    const int64_t value = r.leftInteger;
    const int64_t shift = r.rightInteger;
    if (shift == 0) {
        s.PushInteger(value);
    } else if (shift > 0) {
        // Shifted as unsigned so that bits moving into or past the sign bit are defined; example:
        // 1 63 bitshift gives the smallest integer.
        s.PushInteger(shift >= kIntegerBits ? 0 : static_cast<int64_t>(static_cast<uint64_t>(value) << shift));
    } else {
        // -shift would overflow for the smallest integer: compare first.
        if (shift <= -kShiftedWordBits) {
            s.PushInteger(0);
            return;
        }
        // Only the low 32 bits are shifted, logically, and the word is read back as signed: -8 -1
        // bitshift gives 2147483644.
        const uint32_t word = static_cast<uint32_t>(value) >> static_cast<uint32_t>(-shift);
        s.PushInteger(static_cast<int32_t>(word));
    }
}

void convertToInteger(Stack& s, Registers& r)
{
    if (s.TopIsInteger())
        return;
    loadLeftReal(s, r);
    const double truncated = std::trunc(r.leftReal);
    // 2^63: the first value past the integers; NaN fails both comparisons.
    constexpr double kIntegerLimit = 9223372036854775808.0;
    // Example: 3.7 gives 3 and -3.7 gives -3; 1e19 is past the range and stays the real 1e19, and
    // NaN stays NaN.
    if (truncated >= -kIntegerLimit && truncated < kIntegerLimit)
        s.PushInteger(static_cast<int64_t>(truncated));
    else
        s.PushReal(truncated);
}

void convertToReal(Stack& s, Registers& r)
{
    if (s.TopIsReal())
        return;
    // An integer is popped as a number and pushed back as a real of the same value.
    realFunction(s, r, [](double x) { return x; });
}

void integerDivide(Stack& s, Registers& r)
{
    loadIntegers(s, r);
    const int64_t dividend = r.leftInteger;
    const int64_t divisor = r.rightInteger;
    // Division by zero pushes 0 rather than trapping. The smallest integer divided by -1 would
    // overflow, so it becomes a real. C++ division truncates: -7 3 idiv gives -2.
    if (divisor == 0)
        s.PushInteger(0);
    else if (divisor == -1 && dividend == std::numeric_limits<int64_t>::min())
        s.PushReal(-static_cast<double>(dividend));
    else
        s.PushInteger(dividend / divisor);
}

void modulo(Stack& s, Registers& r)
{
    loadIntegers(s, r);
    // The result takes the dividend's sign: -7 3 mod gives -1.
    const int64_t divisor = r.rightInteger;
    // -1 divides everything; the smallest integer % -1 would trap.
    s.PushInteger(divisor == 0 || divisor == -1 ? 0 : r.leftInteger % divisor);
}

void negate(Stack& s, Registers& r)
{
    if (!s.TopIsInteger()) {
        realFunction(s, r, [](double x) { return -x; });
        return;
    }
    loadLeftInteger(s, r);
    const int64_t value = r.leftInteger;
    // As in abs, negating the smallest integer pushes a real.
    if (value == std::numeric_limits<int64_t>::min())
        s.PushReal(-static_cast<double>(value));
    else
        s.PushInteger(-value);
}

void logicalNot(Stack& s, Registers& r)
{
    if (s.TopIsBoolean()) {
        loadLeftBoolean(s, r);
        s.PushBoolean(!r.leftBoolean);
    } else if (s.TopIsInteger()) {
        loadLeftInteger(s, r);
        s.PushInteger(~r.leftInteger);
    } else {
        s.PushBoolean(!r.leftBoolean);
    }
}

void roll(Stack& s, Registers& r)
{
    loadIntegers(s, r);
    // Left is the count n and right the shift j of n j roll; exch is the same call with 2 and 1.
    s.RollOperands(r.leftInteger, r.rightInteger);
}

// PostScript rounds halves up, toward the greater integer: -2.5 gives -2.
double roundHalfUp(double x) { return std::floor(x + 0.5); }
// Rounds toward zero: 2.7 gives 2 and -2.7 gives -2.
double truncateReal(double x) { return x > 0 ? std::floor(x) : std::ceil(x); }

using Handler = void (*)(Stack&, Registers&);

void doNothing(Stack&, Registers&) { }

// Entries must stay in the order of kOperatorNames, since a code indexes both tables; the name
// comments mark each slot.
constexpr std::array<Handler, kPostScriptOperatorCount> kHandlers = {
    /* abs */ absolute,
    /* add */
    [](Stack& s, Registers& r) {
        arithmetic(
            s, r, [](int64_t a, int64_t b, int64_t* c) { return __builtin_add_overflow(a, b, c); },
            [](double a, double b) { return a + b; });
    },
    /* and */ [](Stack& s, Registers& r) { bitwise(s, r, [](auto a, auto b) { return a & b; }); },
    /* atan */
    [](Stack& s, Registers& r) {
        loadReals(s, r);
        // PostScript's angle runs from 0 to 360: -1 0 atan is 270.
        const double degrees = std::atan2(r.leftReal, r.rightReal) * kDegreesPerRadian;
        s.PushReal(degrees < 0 ? degrees + 360 : degrees);
    },
    /* bitshift */ bitshift,
    /* ceiling */ [](Stack& s, Registers& r) { rounding(s, r, [](double x) { return std::ceil(x); }); },
    /* copy */
    [](Stack& s, Registers& r) {
        loadLeftInteger(s, r);
        s.CopyTopOperands(r.leftInteger);
    },
    /* cos */
    [](Stack& s, Registers& r) { realFunction(s, r, [](double x) { return std::cos(x / kDegreesPerRadian); }); },
    /* cvi */ convertToInteger,
    /* cvr */ convertToReal,
    /* div */
    [](Stack& s, Registers& r) {
        loadReals(s, r);
        // Always real, even for integers: 7 2 div gives 3.5, and division by zero follows
        // floating-point rules.
        s.PushReal(r.leftReal / r.rightReal);
    },
    /* dup */ [](Stack& s, Registers&) { s.IndexOperand(0); },
    /* eq */
    [](Stack& s, Registers& r) { binary<Otherwise::RealsOrBooleans>(s, r, [](auto a, auto b) { return a == b; }); },
    /* exch */ [](Stack& s, Registers&) { s.RollOperands(2, 1); },
    /* exp */
    [](Stack& s, Registers& r) {
        loadReals(s, r);
        // Always real: 2 3 exp gives 8.0.
        s.PushReal(std::pow(r.leftReal, r.rightReal));
    },
    /* false */ [](Stack& s, Registers&) { s.PushBoolean(false); },
    /* floor */ [](Stack& s, Registers& r) { rounding(s, r, [](double x) { return std::floor(x); }); },
    /* ge */ [](Stack& s, Registers& r) { binary<Otherwise::Reals>(s, r, [](auto a, auto b) { return a >= b; }); },
    /* gt */ [](Stack& s, Registers& r) { binary<Otherwise::Reals>(s, r, [](auto a, auto b) { return a > b; }); },
    /* idiv */ integerDivide,
    /* if */ doNothing,
    /* ifelse */ doNothing,
    /* index */
    [](Stack& s, Registers& r) {
        loadLeftInteger(s, r);
        s.IndexOperand(r.leftInteger);
    },
    /* le */ [](Stack& s, Registers& r) { binary<Otherwise::Reals>(s, r, [](auto a, auto b) { return a <= b; }); },
    /* ln */ [](Stack& s, Registers& r) { realFunction(s, r, [](double x) { return std::log(x); }); },
    /* log */ [](Stack& s, Registers& r) { realFunction(s, r, [](double x) { return std::log10(x); }); },
    /* lt */ [](Stack& s, Registers& r) { binary<Otherwise::Reals>(s, r, [](auto a, auto b) { return a < b; }); },
    /* mod */ modulo,
    /* mul */
    [](Stack& s, Registers& r) {
        arithmetic(
            s, r, [](int64_t a, int64_t b, int64_t* c) { return __builtin_mul_overflow(a, b, c); },
            [](double a, double b) { return a * b; });
    },
    /* ne */
    [](Stack& s, Registers& r) { binary<Otherwise::RealsOrBooleans>(s, r, [](auto a, auto b) { return a != b; }); },
    /* neg */ negate,
    /* not */ logicalNot,
    /* or */ [](Stack& s, Registers& r) { bitwise(s, r, [](auto a, auto b) { return a | b; }); },
    /* pop */ [](Stack& s, Registers&) { s.PopOperand(); },
    /* roll */ roll,
    /* round */ [](Stack& s, Registers& r) { rounding(s, r, roundHalfUp); },
    /* sin */
    [](Stack& s, Registers& r) { realFunction(s, r, [](double x) { return std::sin(x / kDegreesPerRadian); }); },
    /* sqrt */ [](Stack& s, Registers& r) { realFunction(s, r, [](double x) { return std::sqrt(x); }); },
    /* sub */
    [](Stack& s, Registers& r) {
        arithmetic(
            s, r, [](int64_t a, int64_t b, int64_t* c) { return __builtin_sub_overflow(a, b, c); },
            [](double a, double b) { return a - b; });
    },
    /* true */ [](Stack& s, Registers&) { s.PushBoolean(true); },
    /* truncate */ [](Stack& s, Registers& r) { rounding(s, r, truncateReal); },
    /* xor */ [](Stack& s, Registers& r) { bitwise(s, r, [](auto a, auto b) { return a ^ b; }); },
};

} // namespace

// Codes outside the table give an empty name.
std::string_view PostScriptOperatorName(int32_t code)
{
    if (code < 0 || code >= kPostScriptOperatorCount)
        return {};
    return kOperatorNames[static_cast<std::size_t>(code)];
}

// Binary search over the sorted names, returning -1 for an unknown name. Example: dup is found as
// code 11.
int32_t LookupPostScriptOperator(std::string_view name)
{
    int32_t low = 0;
    int32_t high = kPostScriptOperatorCount - 1;
    while (low <= high) {
        // low + high stays small, so the midpoint cannot overflow.
        const int32_t middle = (low + high) / 2;
        const int order = name.compare(kOperatorNames[static_cast<std::size_t>(middle)]);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

void RunPostScriptOperator(int32_t code, PostScriptOperandStack& stack, PostScriptRegisters& registers)
{
    // An out-of-range code is ignored and leaves the stack and registers unchanged.
    if (code < 0 || code >= kPostScriptOperatorCount)
        return;
    kHandlers[static_cast<std::size_t>(code)](stack, registers);
}
