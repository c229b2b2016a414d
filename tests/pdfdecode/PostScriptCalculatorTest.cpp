/*
 * Tests the PostScript calculator by parsing program text with ParsePostScriptProgram, pushing the
 * inputs as reals, running RunPostScriptProgram, and turning the stack from bottom to top into
 * tagged strings such as "i7", "r0.6" and "b1". Each string is compared with the expected one, and
 * reals only need to be close. The cases cover arithmetic, integer overflow turning into reals,
 * shifts, rounding, stack operators, booleans, missing operands, tokens, programs the parser
 * refuses, the limit on nested blocks and overflow of the operand stack.
 */
#include "pdfdecode/PostScriptOperators.h"
#include "pdfdecode/PostScriptProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stack after running text on the inputs, bottom to top: integers as
// "i7", reals as "r0.6", booleans as "b1".
std::vector<std::string> run(const std::string& text, const std::vector<double>& inputs,
                             PostScriptOperandStack* out = nullptr)
{
    // The program is built over the bytes of text, which outlives it inside this function.
    PostScriptProgram program(text.data(), text.size());
    // Parsing must come before running; a refused program parses to no instructions, so the run
    // leaves the inputs as they were.
    ParsePostScriptProgram(program);
    PostScriptOperandStack stack;
    // Inputs are always pushed as reals, so an input of 0.3 comes back as "r0.3", while integer
    // literals in the program stay integers.
    for (double input : inputs)
        stack.PushReal(input);
    RunPostScriptProgram(program, stack);
    std::vector<std::string> result;
    for (int64_t i = 0; i < stack.count(); ++i) {
        const PostScriptOperand& operand = stack.operandAt(i);
        std::ostringstream text;
        // 17 significant digits print a double exactly, so 0.3 * 2 prints as 0.59999999999999998,
        // not "0.6"; matches() therefore compares reals as numbers rather than as text.
        text.precision(17);
        // Any tag other than integer or real is printed as a boolean, 0 or 1.
        if (operand.tag == kPSIntegerOperand)
            text << 'i' << operand.integer;
        else if (operand.tag == kPSRealOperand)
            text << 'r' << operand.real;
        else
            text << 'b' << int(operand.boolean);
        result.push_back(text.str());
    }
    // A copy of the final stack, for tests that check its count or its overflow flag.
    if (out)
        *out = stack;
    return result;
}

// Reals match to within the rounding of the degree constant.
bool matches(const std::string& actual, const std::string& expected)
{
    // The tag letter must match, so the integer "i5" never matches the real "r5".
    if (actual[0] != expected[0])
        return false;
    if (expected[0] != 'r')
        return actual == expected;
    const double a = std::stod(actual.substr(1));
    const double e = std::stod(expected.substr(1));
    // NaN never compares equal, so it is checked with isnan; infinities must be equal with the
    // same sign.
    if (std::isnan(e))
        return std::isnan(a);
    if (std::isinf(e))
        return a == e;
    // The tolerance is relative: for an expected 45 it allows 4.5e-5, and for an expected 0 it
    // allows 1e-6.
    return std::fabs(a - e) <= 1e-6 * std::max(1.0, std::fabs(e));
}

struct Case {
    const char* text;
    std::vector<double> inputs;
    std::vector<std::string> expected;
};

void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const std::vector<std::string> actual = run(c.text, c.inputs);
        // A stack of the wrong size fails without comparing its entries; the whole actual stack is
        // printed either way.
        bool same = actual.size() == c.expected.size();
        for (std::size_t i = 0; same && i < actual.size(); ++i)
            same = matches(actual[i], c.expected[i]);
        std::string shown;
        for (const std::string& s : actual)
            shown += s + " ";
        EXPECT_TRUE(same) << c.text << " gave " << shown;
    }
}

} // namespace

// Worked values: mod keeps the dividend's sign (-7 2 mod is -1), 1 0 div gives infinity, and abs
// of -2147483648 stays an integer. atan and the trigonometric operators work in degrees: 0 -1 atan
// is 180 and -1 0 atan is 270.
TEST(PostScriptCalculator, Arithmetic)
{
    check({
        {"{ 2 mul }", {0.3}, {"r0.6"}},
        {"{ 3 4 add }", {0.3}, {"r0.3", "i7"}},
        {"{ 7 2 idiv }", {}, {"i3"}},
        {"{ -7 2 mod }", {}, {"i-1"}},
        {"{ 7 2 sub 3 mul }", {}, {"i15"}},
        {"{ 1 4 div }", {}, {"r0.25"}},
        {"{ 1 0 div }", {}, {"rinf"}},
        {"{ -5 abs 2.5 neg -2 neg }", {}, {"i5", "r-2.5", "i2"}},
        {"{ -2147483648 abs }", {}, {"i2147483648"}},
        {"{ 2 10 exp 100 log 1 ln }", {}, {"r1024", "r2", "r0"}},
        {"{ -1 sqrt }", {}, {"rnan"}},
        {"{ 1 1 atan 0 -1 atan -1 0 atan }", {}, {"r45", "r180", "r270"}},
        {"{ 90 sin 60 cos }", {}, {"r1", "r0.5"}},
    });
}

// A 64-bit add, sub or mul that would overflow gives a real. The minimum integer, built as
// -9223372036854775807 minus 1, turns into real 2^63 under neg, abs and idiv -1, while its mod -1
// is integer 0. A literal too large to be an integer is read as a real, and idiv or mod by 0 gives
// 0.
TEST(PostScriptCalculator, IntegerOverflowGivesReals)
{
    check({
        {"{ 9223372036854775807 1 add }", {}, {"r9.2233720368547758e18"}},
        {"{ -9223372036854775807 2 sub }", {}, {"r-9.2233720368547758e18"}},
        {"{ 4611686018427387904 2 mul }", {}, {"r9.2233720368547758e18"}},
        {"{ -9223372036854775807 1 sub neg }", {}, {"r9.2233720368547758e18"}},
        {"{ -9223372036854775807 1 sub abs }", {}, {"r9.2233720368547758e18"}},
        {"{ -9223372036854775807 1 sub -1 idiv }", {}, {"r9.2233720368547758e18"}},
        {"{ -9223372036854775807 1 sub -1 mod }", {}, {"i0"}},
        {"{ 99999999999999999999 }", {}, {"r1e20"}},
        {"{ 7 0 idiv 7 0 mod }", {}, {"i0", "i0"}},
        // idiv with a divisor left in the register at the start of the run
        {"{ idiv }", {}, {"i0"}},
    });
}

// A positive count shifts left and a negative one shifts right. -16 -2 gives 1073741820, which is
// 0x3FFFFFFC, and 1 63 reaches the sign bit. Counts of 64 or more, 1000, or the minimum integer
// all give 0.
TEST(PostScriptCalculator, Bitshift)
{
    check({
        {"{ 1 4 bitshift 16 -2 bitshift 5 0 bitshift }", {}, {"i16", "i4", "i5"}},
        {"{ -16 -2 bitshift }", {}, {"i1073741820"}},
        {"{ 1 63 bitshift }", {}, {"i-9223372036854775808"}},
        {"{ 1 64 bitshift 1 1000 bitshift 1 -32 bitshift }", {}, {"i0", "i0", "i0"}},
        {"{ 1 -9223372036854775807 1 sub bitshift }", {}, {"i0"}},
    });
}

// Halves round up (2.5 to 3, -2.5 to -2). Reals stay reals and integers pass through unchanged.
// cvi truncates toward zero, and it leaves NaN and 1e300 as reals because they have no integer
// value.
TEST(PostScriptCalculator, Rounding)
{
    check({
        {"{ 2.5 round -2.5 round -2.6 round }", {}, {"r3", "r-2", "r-3"}},
        {"{ -3.7 truncate 3.7 truncate }", {}, {"r-3", "r3"}},
        {"{ 5 round 5 ceiling 5 floor 5 truncate }", {}, {"i5", "i5", "i5", "i5"}},
        {"{ 3.2 ceiling -3.2 floor }", {}, {"r4", "r-4"}},
        {"{ 3.9 cvi -3.9 cvi 4 cvr 2.5 cvr }", {}, {"i3", "i-3", "r4", "r2.5"}},
        {"{ -1 sqrt cvi }", {}, {"rnan"}},
        {"{ 1e300 cvi }", {}, {"r1e300"}},
    });
}

// The roll count is taken modulo n: 100000000001 mod 3 is 2, the same as -1, so 1 2 3 becomes 2 3
// 1. Counts larger than the stack make roll, index and copy do nothing, and pop on an empty stack
// does nothing.
TEST(PostScriptCalculator, StackOperators)
{
    check({
        {"{ 1 2 3 3 1 roll }", {}, {"i3", "i1", "i2"}},
        {"{ 1 2 3 3 -1 roll }", {}, {"i2", "i3", "i1"}},
        {"{ 1 2 3 3 100000000001 roll }", {}, {"i2", "i3", "i1"}},
        {"{ 1 2 3 4 1 roll }", {}, {"i1", "i2", "i3"}},
        {"{ 1 2 3 1 index }", {}, {"i1", "i2", "i3", "i2"}},
        {"{ 1 2 3 3 index }", {}, {"i1", "i2", "i3"}},
        {"{ 1 2 2 copy }", {}, {"i1", "i2", "i1", "i2"}},
        {"{ 1 2 3 copy }", {}, {"i1", "i2"}},
        {"{ 1 2 exch dup pop }", {}, {"i2", "i1"}},
        {"{ pop pop exch dup }", {}, {}},
    });
}

// On integers, and, or, xor and not act bitwise: 12 and 10 is 8, 12 or 10 is 14, 12 xor 10 is 6,
// and 5 not is -6. On booleans they act logically. not does not take the real input beneath it.
TEST(PostScriptCalculator, BooleansAndComparisons)
{
    check({
        {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.7}, {"i1"}},
        {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.3}, {"i0"}},
        {"{ dup 0.5 le { pop 0 } if }", {0.3}, {"i0"}},
        {"{ dup 0.5 le { pop 0 } if }", {0.7}, {"r0.7"}},
        {"{ 1 1.0 eq 1 2 ne true true eq 2 1 ge 1 2 lt }", {}, {"b1", "b1", "b1", "b1", "b1"}},
        {"{ true false and true false or true true xor }", {}, {"b0", "b1", "b0"}},
        {"{ 12 10 and 12 10 or 12 10 xor 5 not true not }", {}, {"i8", "i14", "i6", "i-6", "b0"}},
        {"{ not }", {0.3}, {"r0.3", "b1"}},
        // if and ifelse without their blocks run nothing
        {"{ true if 1 }", {}, {"i1"}},
    });
}

// A missing operand is filled from a register rather than taken from the stack: add on one input
// leaves 0.4 (the filled operand is 0), and mul on nothing gives 0. Unknown words such as foo are
// skipped.
TEST(PostScriptCalculator, MissingOperandsUseTheRegisters)
{
    check({
        {"{ add }", {0.4}, {"r0.4"}},
        {"{ true and }", {0.3}, {"r0.3", "b0"}},
        {"{ mul }", {}, {"r0"}},
        {"{ foo 1 }", {}, {"i1"}},
    });
}

// Form feed and carriage return separate tokens. "1e" reads as 1, and "3-4" gives only 3. % starts
// a comment to the end of the line, so the first "}" is hidden and the next line's "4 add" runs.
// "2add" splits into a number and an operator, and anything after the closing brace is ignored.
TEST(PostScriptCalculator, Tokens)
{
    check({
        {"{\t3\f4\radd\n}", {}, {"i7"}},
        {"{ 1.5e2 1E-2 2.5e+1 }", {}, {"r150", "r0.01", "r25"}},
        {"{ 1e 2 }", {}, {"i1", "i2"}},
        {"{ -.5 3-4 +3 5. }", {}, {"r-0.5", "i3", "i3", "r5"}},
        {"{ 1e999 -1e999 1e-999 }", {}, {"rinf", "r-inf", "r0"}},
        {"{ 3 % four 4 add }\n 4 add }", {}, {"i7"}},
        {"%!\n{ 2 }", {}, {"i2"}},
        {"{ 1 2add }", {}, {"i3"}},
        {"{ "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "a 1 }",
         {},
         {"i1"}},
        {"{ 1 } 2 3", {}, {"i1"}},
    });
}

// Programs that parse into no instructions: the inputs stay as they were.
TEST(PostScriptCalculator, RefusedPrograms)
{
    // Two hundred nested braces go deeper than the parser accepts.
    const std::string deep = std::string(200, '{') + std::string(200, '}');
    check({
        {"2 mul", {0.3}, {"r0.3"}},
        {"{ 2 mul", {0.3}, {"r0.3"}},
        {"{ 2 { 1 } { 2 } ", {0.3}, {"r0.3"}},
        {"{ 2 [ 3 ] mul }", {0.3}, {"r0.3"}},
        {"{ 2 (x) }", {0.3}, {"r0.3"}},
        {"", {0.3}, {"r0.3"}},
        {deep.c_str(), {0.3}, {"r0.3"}},
        // a block no if takes empties the block it stands in
        {"{ dup 1 gt { pop 1 } }", {0.3}, {"r0.3"}},
        {"{ 1 { 2 } { 3 } if }", {0.3}, {"r0.3"}},
    });
}

// The outer brace plus kMaxBlockDepth - 1 nested "true { ... } if" blocks reach exactly the limit,
// so 7 is pushed from the innermost block.
TEST(PostScriptCalculator, NestedBlocksWithinTheLimit)
{
    std::string text = "{ ";
    for (int i = 1; i < PostScriptProgram::kMaxBlockDepth; ++i)
        text += "true { ";
    text += "7 ";
    for (int i = 1; i < PostScriptProgram::kMaxBlockDepth; ++i)
        text += "} if ";
    text += "}";
    check({{text.c_str(), {}, {"i7"}}});
}

TEST(PostScriptCalculator, OverflowingTheStackStopsTheRun)
{
    PostScriptOperandStack stack;
    // Each n copy doubles the stack: 1 1 copy makes 2 operands, and 64 copy makes 128. The stack
    // must end full at kMaxOperands with 1 on top, so the later pushes, 99 among them, never land.
    run("{ 1 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy 99 }", {}, &stack);
    EXPECT_TRUE(stack.overflowed());
    EXPECT_EQ(stack.count(), PostScriptOperandStack::kMaxOperands);
    EXPECT_EQ(stack.operandAt(stack.count() - 1).integer, 1);

    // run builds a fresh stack and assigns it to out, so the first run's contents do not carry
    // over. Twenty operands doubled three times would need 160 slots before the if block runs.
    run("{ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 20 copy 40 copy 80 copy { 5 } if }", {}, &stack);
    EXPECT_TRUE(stack.overflowed());
}
