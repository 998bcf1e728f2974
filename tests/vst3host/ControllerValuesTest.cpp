// The values a host hands the module's edit controller. The controller holds only
// values in 0..1: a NaN changes nothing and anything else out of range is clamped, for
// every parameter the host sees, the client's Program and Bypass included. A text that
// reads as no finite number is refused. Run under UBSan, no conversion on the way may
// turn a NaN or a huge double into an integer.
#include "ChildProcess.h"
#include "HostEdits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

using namespace Steinberg;

namespace
{
constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr int hostParameterCount = 24; // the plug-in's 22, the client's Bypass and Program

struct ValueCase
{
    const char* name;
    double value;
    double expected; // NaN: the parameter keeps the value it had
};

void PrintTo (const ValueCase& c, std::ostream* os) { *os << c.name; }

/** Runs a check on every parameter a host sees, after making sure they are all there. */
void forEveryHostParameter (rawhost::Plugin& plugin, const std::function<void (const rawhost::Plugin::Parameter&)>& check)
{
    const auto parameters = plugin.parameters();
    ASSERT_EQ (parameters.size(), static_cast<std::size_t> (hostParameterCount));
    for (const auto& p : parameters)
    {
        SCOPED_TRACE (p.title);
        check (p);
    }
}

const ValueCase valueCases[] = {
    { "NaN", nan, nan },
    { "MinusOne", -1.0, 0.0 },
    { "Two", 2.0, 1.0 },
    { "Plus1e300", 1e300, 1.0 },
    { "Minus1e300", -1e300, 0.0 },
    { "PlusInfinity", infinity, 1.0 },
    { "MinusInfinity", -infinity, 0.0 },
    { "JustAboveOne", 1.0000001, 1.0 },
};

class ControllerValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P (ControllerValues, StayWithinZeroToOneForEveryParameter)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);

        forEveryHostParameter (*plugin, [&] (const rawhost::Plugin::Parameter& p)
        {
            auto& controller = plugin->controller();
            controller.setParamNormalized (p.id, 0.5);
            const auto before = controller.getParamNormalized (p.id);

            controller.setParamNormalized (p.id, c.value);
            const auto held = controller.getParamNormalized (p.id);
            EXPECT_EQ (held, std::isnan (c.expected) ? before : c.expected);

            // The conversions a host may ask for with the same value.
            const auto plain = controller.normalizedParamToPlain (p.id, c.value);
            if (p.title == "Program")
            {
                EXPECT_TRUE (plain >= 0.0 && plain <= rawhost::numPrograms - 1) << plain;
            }
            Vst::String128 text {};
            controller.getParamStringByValue (p.id, c.value, text);
        });

        // The processor took the clamped values and still makes finite sound.
        ASSERT_TRUE (plugin->start());
        auto block = rawhost::AudioBlock::stereo (512);
        ASSERT_EQ (rawhost::processBlock (*plugin, block, false), kResultOk);
        EXPECT_TRUE (std::isfinite (block.outputPeak()));
        const auto saved = plugin->getState();
        ASSERT_TRUE (saved.has_value());
        EXPECT_EQ (plugin->setState (*saved), kResultOk) << "what it saves, it loads";
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, ControllerValues, ::testing::ValuesIn (valueCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class TextsWithoutAFiniteNumber : public ::testing::TestWithParam<const char*> {};

TEST_P (TextsWithoutAFiniteNumber, AreRefusedByEveryParameter)
{
    const std::string text = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);

        forEveryHostParameter (*plugin, [&] (const rawhost::Plugin::Parameter& p)
        {
            Vst::ParamValue value = 0.25;
            EXPECT_EQ (plugin->valueOfText (p.id, text, value), kResultFalse) << "gave " << value;
        });
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, TextsWithoutAFiniteNumber,
                          ::testing::Values ("nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e99", "-1e99"),
                          [] (const auto& testCase) {
                              std::string name;
                              for (const char* c = testCase.param; *c != 0; ++c)
                                  name += std::isalnum (static_cast<unsigned char> (*c)) ? *c : (*c == '-' ? 'M' : '_');
                              return name;
                          });

struct TextCase
{
    const char* title;
    const char* text;
    double expected;
};

TEST (ControllerTexts, ThatReadAsValuesStillConvert)
{
    const TextCase cases[] = {
        { "Solo band", "Band 2", 0.5 },
        { "Distortion curve", "2", 0.5 },
        { "Global Wet / Dry", "50", 0.5 },
        { "Input", "-20", 0.0 },
        { "Input", "1e3", 1.0 },
        { "Program", "Tightener", 5.0 / (rawhost::numPrograms - 1) },
    };
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.title) + ": " + c.text);
            Vst::ParamValue value = -1.0;
            EXPECT_EQ (plugin->valueOfText (plugin->parameterId (c.title), c.text, value), kResultOk);
            EXPECT_NEAR (value, c.expected, 1e-6);
        }
    });
}
} // namespace
