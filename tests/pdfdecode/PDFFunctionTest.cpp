/*
 * Loads PDF functions of types 0, 2, 3 and 4 and checks what they evaluate to. Each case writes a
 * dictionary as text, with stream data where one is given, into a document through readBackObject.
 * It loads the object read back into a PDFFunction with LoadFunctionFromStream or
 * LoadFunctionDictionary, then runs EvaluatePDFFunction and reads outputValues from that same
 * object. Every evaluation therefore replaces the outputs of the one before it, and validity is
 * read afterwards from isValid. The cases cover nearest-sample lookup, Encode and Decode, every
 * sample width, input order, refused tables, exponents, nested and self-containing stitching, and
 * calculator programs.
 */
#include "pdfdecode/PDFFunction.h"

#include "tests/support/PdfObjectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using testsupport::makeStream;
using testsupport::readBackObject;

namespace {

// A function read from its dictionary written as text, or from a stream of
// data with that dictionary.
std::unique_ptr<PDFFunction> loadFunction(const std::string& dictionary, const std::optional<QByteArray>& data = {})
{
    // With data, the dictionary text becomes the dictionary of a stream holding those bytes.
    // Without data, the text is read back as a plain object.
    const auto fixture = data ? readBackObject([&](QPDF& qpdf) { return makeStream(qpdf, *data, dictionary); })
                              : readBackObject(dictionary);
    // The results of the load calls are ignored; callers check isValid instead. An object that is
    // neither a stream nor a dictionary comes back unloaded.
    auto function = std::make_unique<PDFFunction>();
    // A stream is loaded together with its data. A bare dictionary is loaded from its keys alone.
    if (const auto stream = fixture.object.asStream())
        LoadFunctionFromStream(*function, *stream);
    else if (const auto dict = fixture.object.asDictionary())
        LoadFunctionDictionary(*function, *dict);
    return function;
}

// The inputs are taken by value so that callers can pass braced lists. The result is a copy of
// outputValues, so it keeps its values after later evaluations on the same function.
std::vector<double> evaluate(PDFFunction& function, std::vector<double> inputs)
{
    EvaluatePDFFunction(function, inputs.data(), int(inputs.size()));
    return function.outputValues;
}

// Each case pairs an input list with the outputs it should give. The output count must match
// before any value is compared within 1e-9.
void expectOutputs(PDFFunction& function, const std::vector<std::pair<std::vector<double>, std::vector<double>>>& cases)
{
    for (const auto& [inputs, expected] : cases) {
        const std::vector<double> outputs = evaluate(function, inputs);
        // A failed ASSERT_EQ returns from expectOutputs, so the remaining cases of that call are
        // skipped. The messages read inputs[0], so every case needs at least one input.
        ASSERT_EQ(outputs.size(), expected.size()) << "input " << inputs[0];
        for (std::size_t j = 0; j < outputs.size(); ++j)
            EXPECT_NEAR(outputs[j], expected[j], 1e-9) << "input " << inputs[0] << " output " << j;
    }
}

// One input over [0 1], one output in [0 1] and three 8-bit samples. The dictionary is left open
// so that each test can add keys before the closing >>.
const std::string kSampled3 = "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8 ";
// The tests expect these three samples to evaluate to 0, 128/255 and 1.
const QByteArray kThreeSamples = QByteArray::fromHex("0080ff");

} // namespace

TEST(PDFFunction, SampledFunctionsTakeTheNearestSample)
{
    // The middle sample, 128, divided by the 8-bit maximum of 255.
    const double mid = 128.0 / 255.0;
    auto plain = loadFunction(kSampled3 + ">>", kThreeSamples);
    ASSERT_TRUE(plain->isValid);
    // Domain [0 1] maps onto sample indices 0 to 2. Input 0.24 gives 0.48, which rounds to sample
    // 0, and 0.26 gives 0.52, which rounds to sample 1. Input 0.76 gives 1.52, so sample 2. Inputs
    // outside the Domain are clipped to it, and NaN is expected to give the first sample.
    expectOutputs(*plain,
                  {{{0}, {0}},
                   {{0.24}, {0}},
                   {{0.26}, {mid}},
                   {{0.74}, {mid}},
                   {{0.76}, {1}},
                   {{1}, {1}},
                   {{-5}, {0}},
                   {{7}, {1}},
                   {{NAN}, {0}}});

    // Decode [1 0] turns each sample value v into 1 - v, so sample 0 gives 1 and the middle sample
    // gives 1 - mid.
    auto decoded = loadFunction(kSampled3 + "/Decode [1 0] >>", kThreeSamples);
    expectOutputs(*decoded, {{{0}, {1}}, {{0.5}, {1 - mid}}, {{1}, {0}}});

    // Encode [2 0] sends input 0 to index 2 and input 1 to index 0. Input 0.5 still reaches the
    // middle sample, index 1.
    auto reversed = loadFunction(kSampled3 + "/Encode [2 0] >>", kThreeSamples);
    expectOutputs(*reversed, {{{0}, {1}}, {{0.5}, {mid}}, {{1}, {0}}});
    // Both kept: Decode does not replace Encode.
    auto both = loadFunction(kSampled3 + "/Encode [2 0] /Decode [1 0] >>", kThreeSamples);
    // Traced: input 0 goes to index 2, whose value is 1, and Decode [1 0] turns that into 0. The
    // two reversals cancel out.
    expectOutputs(*both, {{{0}, {0}}, {{1}, {1}}});

    // A Domain of zero width. Every input is expected to give sample 0.
    auto flat = loadFunction("<< /FunctionType 0 /Domain [0.5 0.5] /Range [0 1] /Size [3] /BitsPerSample 8 >>",
                             kThreeSamples);
    expectOutputs(*flat, {{{0}, {0}}, {{1}, {0}}});
}

TEST(PDFFunction, SampledValuesOfEveryWidth)
{
    struct Case {
        int bits;
        QByteArray data;
        std::vector<double> values; // of the samples 0, 1, 2, 3
    };
    const Case cases[] = {
        {1, QByteArray::fromHex("50"), {0, 1, 0, 1}},
        {2, QByteArray::fromHex("1b"), {0, 1, 2, 3}},
        {4, QByteArray::fromHex("1fa0"), {1, 15, 10, 0}},
        {8, QByteArray::fromHex("00017fff"), {0, 1, 127, 255}},
        {12, QByteArray::fromHex("abc123fff000"), {0xabc, 0x123, 0xfff, 0}},
        {16, QByteArray::fromHex("12340000ffff0001"), {0x1234, 0, 0xffff, 1}},
        {24, QByteArray::fromHex("000001ffffff800000000000"), {1, 0xffffff, 0x800000, 0}},
        {32, QByteArray::fromHex("00000001ffffffff0000000000000000"), {1, 4294967295.0, 0, 0}},
    };
    // Domain [0 3] with Size [4] puts input i exactly on sample i. The expected output is the raw
    // value divided by 2^bits - 1; for example, 8-bit sample 2 gives 127/255.
    for (const Case& c : cases) {
        auto function = loadFunction("<< /FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample "
                                         + std::to_string(c.bits) + " >>",
                                     c.data);
        ASSERT_TRUE(function->isValid) << c.bits;
        // ldexp gives 2^bits exactly as a double, even for 32 bits, where an int shift would
        // overflow.
        const double divisor = std::ldexp(1.0, c.bits) - 1;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(evaluate(*function, {double(i)})[0], c.values[std::size_t(i)] / divisor, 1e-12)
                << c.bits << " bits, sample " << i;
    }
}

TEST(PDFFunction, SampledFunctionsOfTwoInputsVaryTheFirstFastest)
{
    // Size [2 2], two outputs: samples (x0, x1) = (0,0) (1,0) (0,1) (1,1).
    auto function = loadFunction("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Size [2 2] "
                                 "/BitsPerSample 8 >>",
                                 QByteArray::fromHex("0000ff00 00ff ffff"));
    ASSERT_TRUE(function->isValid);
    // The sample index is x0 + 2 * x1. Each sample holds two output bytes in a row, so input (1,
    // 0) reads the second pair.
    expectOutputs(*function, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}});
    // Too few inputs: nothing is read, the outputs are 0.
    expectOutputs(*function, {{{1}, {0, 0}}});
}

TEST(PDFFunction, SampledFunctionsWhoseTablesDoNotFitAreRefused)
{
    const char* dictionaries[] = {
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8 >>", // 3 bytes for 4
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 3 >>", // no such width
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>",
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [1.5] /BitsPerSample 8 >>",
        "<< /FunctionType 0 /Domain [0 1] /Size [3] /BitsPerSample 8 >>", // no Range
        "<< /FunctionType 0 /Domain [0 1] /C1 [1] /Size [3] /BitsPerSample 8 >>", // outputs, nothing to scale them
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 >>", // no Size
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3 3] /BitsPerSample 8 >>", // Domain too short
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /Encode [0] /BitsPerSample 8 >>",
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [3] /Decode [0 1] /BitsPerSample 8 >>",
        "<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1] /Size [65536 65536 65536 65536] "
        "/BitsPerSample 32 >>", // overflows
        "<< /FunctionType 1 /Domain [0 1] /Range [0 1] >>",
    };
    // Each dictionary is given the three sample bytes as stream data. An invalid function may
    // still evaluate; any output values it produces must be 0.
    for (const char* dictionary : dictionaries) {
        auto function = loadFunction(dictionary, kThreeSamples);
        EXPECT_FALSE(function->isValid) << dictionary;
        for (double value : evaluate(*function, {0.5, 0.5, 0.5, 0.5}))
            EXPECT_EQ(value, 0) << dictionary;
    }
}

TEST(PDFFunction, ExponentialFunctions)
{
    // C0 and C1 default to [0] and [1], so the function is x^N: 0.5 squared gives 0.25.
    auto square = loadFunction("<< /FunctionType 2 /Domain [0 1] /Range [0 1] /N 2 >>");
    expectOutputs(*square, {{{0.5}, {0.25}}, {{1}, {1}}});
    // Range clips the result: 0.9 squared is 0.81, which is clipped to 0.5.
    auto clipped = loadFunction("<< /FunctionType 2 /Domain [0 1] /Range [0 0.5] /N 2 >>");
    expectOutputs(*clipped, {{{0.5}, {0.25}}, {{0.9}, {0.5}}});
    auto gamma = loadFunction("<< /FunctionType 2 /Domain [0 1] /Range [0 1] /N 2.2 >>");
    expectOutputs(*gamma, {{{0.5}, {std::pow(0.5, 2.2)}}});
    // With no C0, C1 or Range, nothing sets an output count, and the test expects it to be 0.
    auto noOutputs = loadFunction("<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    EXPECT_EQ(noOutputs->outputCount, 0);
    // The output count comes from C1. With C0 at zero, input 0.5 gives half of each C1 entry.
    auto three = loadFunction("<< /FunctionType 2 /Domain [0 1] /C1 [1 0.5 0.25] /N 1 >>");
    expectOutputs(*three, {{{0.5}, {0.5, 0.25, 0.125}}});
    auto colour = loadFunction("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1 >>");
    expectOutputs(*colour, {{{0.5}, {0.5, 0.25, 0, 0}}});
    // A function with no Domain still evaluates: input 1 gives C1, which is 0.5.
    auto noDomain = loadFunction("<< /FunctionType 2 /C1 [0.5] /N 1 >>");
    expectOutputs(*noDomain, {{{1}, {0.5}}});
    // C0 and C1 with different lengths are refused.
    auto mismatched = loadFunction("<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 0.5 0] /N 1 >>");
    EXPECT_FALSE(mismatched->isValid);
}

TEST(PDFFunction, StitchingFunctionsEvaluateThePieceHoldingTheInput)
{
    // Rising over the first half, falling over the second.
    auto function = loadFunction("<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Bounds [0.5] /Encode [0 1 1 0] "
                                 "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
                                 "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>] >>");
    ASSERT_TRUE(function->isValid);
    // Bounds [0.5] splits the Domain in two. Input 0.25 lies in the first piece; mapped from [0
    // 0.5] onto Encode [0 1] it becomes 0.5, and the linear piece gives 0.5. Input 0.75 maps
    // through Encode [1 0] to 0.5, which the squaring piece turns into 0.25. Input 0.5 gives 1
    // from either piece. Input -3 is clipped to 0.
    expectOutputs(*function, {{{0}, {0}}, {{0.25}, {0.5}}, {{0.5}, {1}}, {{0.75}, {0.25}}, {{1}, {0}}, {{-3}, {0}}});

    // One piece, no Bounds, no Range: the piece's outputs.
    auto single = loadFunction("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] "
                               "/Functions [<< /FunctionType 2 /Domain [0 1] /C1 [1 0.5] /N 1 >>] >>");
    ASSERT_TRUE(single->isValid);
    // The single piece has two outputs, so input 0.5 gives half of C1.
    expectOutputs(*single, {{{0.5}, {0.5, 0.25}}});

    // Stitching and calculator pieces are evaluated too.
    const auto fixture = readBackObject(
        "<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
        "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] "
        "/Functions [<< /FunctionType 2 /Domain [0 1] /C1 [1] /N 1 >>] >> {0}] >>",
        [](QPDF& qpdf) {
            return std::vector{makeStream(qpdf, "{ 0.5 mul }", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>")};
        });
    PDFFunction nested;
    // Loading the nested dictionary returns true. Its pieces are a stitching function and a
    // calculator stream.
    ASSERT_TRUE(LoadFunctionDictionary(nested, *fixture.object.asDictionary()));
    // Input 0.25 maps to 0.5 in the inner stitching piece, whose linear piece gives 0.5. Input
    // 0.75 maps to 0.5 in the calculator, and "0.5 mul" gives 0.25.
    expectOutputs(nested, {{{0.25}, {0.5}}, {{0.75}, {0.25}}});
}

TEST(PDFFunction, StitchingFunctionsThatContainThemselvesEnd)
{
    // The function's own /Functions array holds a reference to itself.
    const auto fixture = readBackObject([](QPDF& qpdf) {
        QPDFObjectHandle function = qpdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Bounds [] /Encode [0 1] >>"));
        // The object must be indirect so that the array holds a reference to it, which closes the
        // loop.
        function.replaceKey("/Functions", QPDFObjectHandle::newArray({function}));
        return function;
    });
    PDFFunction function;
    // Loading must report failure rather than follow the loop without end. The one output that
    // Range gives then evaluates to 0.
    EXPECT_FALSE(LoadFunctionDictionary(function, *fixture.object.asDictionary()));
    EXPECT_EQ(evaluate(function, {0.5}), std::vector<double>{0});
}

TEST(PDFFunction, CalculatorFunctions)
{
    auto twice = loadFunction("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", QByteArray("{ 2 mul }"));
    ASSERT_TRUE(twice->isValid);
    // Input 0.7 times 2 is 1.4, which Range clips to 1.
    expectOutputs(*twice, {{{0.3}, {0.6}}, {{0.7}, {1}}});

    auto noBrace = loadFunction("<< /FunctionType 4 /Domain [0 1] /Range [0 0.5] >>", QByteArray("2 mul"));
    // Without braces the program is not run, and the input itself is the output. Input 0.3 stays
    // 0.3, and input 0.7 is clipped to 0.5 by Range.
    expectOutputs(*noBrace, {{{0.3}, {0.3}}, {{0.7}, {0.5}}});

    // More values than outputs: the first ones; fewer: the rest are 0.
    auto many = loadFunction("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", QByteArray("{ 0.25 0.5 }"));
    // The stack ends as 0.1, 0.25, 0.5. The one output takes the first of these, the input 0.1.
    expectOutputs(*many, {{{0.1}, {0.1}}});
    auto few = loadFunction("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>", QByteArray("{ pop 0.5 }"));
    // pop removes the input and 0.5 remains. Range gives three outputs, and the two with no value
    // are 0.
    expectOutputs(*few, {{{0.1}, {0.5, 0, 0}}});

    auto noRange = loadFunction("<< /FunctionType 4 /Domain [0 1] >>", QByteArray("{ 2 mul }"));
    // A calculator function needs a Range; without one the function is refused.
    EXPECT_FALSE(noRange->isValid);
}
