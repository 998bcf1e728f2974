// The two text readers of the saved state: strict integers (version, program)
// and whole-text numbers in the classic locale (parameter values).
#include "state/StateText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

using selvarin::parseStateNumberText;
using selvarin::parseStrictIntText;

TEST (StateText, StrictIntegers)
{
    struct Case { const char* text; bool accepted; std::int32_t value; };
    const Case cases[] = {
        { "4", true, 4 },
        { "04", true, 4 },
        { "0000000000000000000040", true, 40 },
        { "0", true, 0 },
        { "-0", true, 0 },
        { "-17", true, -17 },
        { "2147483647", true, 2147483647 },
        { "-2147483648", true, std::numeric_limits<std::int32_t>::min() },
        { "2147483648", false, 0 },
        { "-2147483649", false, 0 },
        { "99999999999999999999", false, 0 },
        { "", false, 0 },
        { "-", false, 0 },
        { "+4", false, 0 },
        { " 4", false, 0 },
        { "4 ", false, 0 },
        { "4.0", false, 0 },
        { "4e0", false, 0 },
        { "0x4", false, 0 },
        { "--4", false, 0 },
        { "4-", false, 0 },
        { "\xd9\xa4", false, 0 }, // a non-ASCII digit
    };

    for (const auto& c : cases)
    {
        std::int32_t out = 12345;
        EXPECT_EQ (parseStrictIntText (c.text, out), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ (out, c.accepted ? c.value : 12345) << '"' << c.text << "\": untouched on failure";
    }

    // The text is taken whole, embedded zero bytes included.
    std::int32_t out = 0;
    EXPECT_FALSE (parseStrictIntText (std::string ("4\0" "1", 3), out));
}

TEST (StateText, WholeTextNumbers)
{
    struct Case { const char* text; bool accepted; double value; };
    const Case cases[] = {
        { "1.5", true, 1.5 },
        { "1.5  ", true, 1.5 },
        { "1.5\t\n", true, 1.5 },
        { "2e1", true, 20.0 },
        { "-24", true, -24.0 },
        { ".5", true, 0.5 },
        { "1.788139343261719e-7", true, 1.788139343261719e-7 },
        { "3.4028234663852886e38", true, 3.4028234663852886e38 },
        { "-3.4028234663852886e38", true, -3.4028234663852886e38 },
        { "3.40282357e38", false, 0 }, // beyond the largest float
        { "1e39", false, 0 },
        { "1e400", false, 0 },         // beyond double
        { "1,5", false, 0 },
        { "1.5x", false, 0 },
        { "1.5 x", false, 0 },
        { "1.5.2", false, 0 },
        { "", false, 0 },
        { "   ", false, 0 },
        { "inf", false, 0 },
        { "-inf", false, 0 },
        { "nan", false, 0 },
        { "abc", false, 0 },
        { "0x10", false, 0 },
    };

    for (const auto& c : cases)
    {
        double out = -99.0;
        EXPECT_EQ (parseStateNumberText (c.text, out), c.accepted) << '"' << c.text << '"';
        if (c.accepted)
            EXPECT_EQ (out, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ (out, -99.0) << '"' << c.text << "\": untouched on failure";
    }
}

namespace
{
struct DecimalComma final : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST (StateText, NumbersIgnoreTheGlobalLocale)
{
    // A host that sets a global locale with a decimal comma must not change what a state means.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));

    double dot = 0.0, comma = 0.0, grouped = 0.0;
    const bool dotRead = parseStateNumberText ("1.5", dot);
    const bool commaRead = parseStateNumberText ("1,5", comma);
    const bool groupedRead = parseStateNumberText ("1.000", grouped);
    std::locale::global (previous);

    EXPECT_TRUE (dotRead);
    EXPECT_EQ (dot, 1.5);
    EXPECT_FALSE (commaRead);
    EXPECT_TRUE (groupedRead);
    EXPECT_EQ (grouped, 1.0);
}

TEST (StateText, XmlNestingDepthNeverUndercounts)
{
    using selvarin::xmlNestingDepth;
    struct Case { const char* text; int depth; };
    const Case cases[] = {
        { "", 0 },
        { "plain text", 0 },
        { "<a/>", 1 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <S a=\"1\"><P id=\"x\" value=\"2\"/><P/></S>", 2 },
        { "<a><b><c></c></b></a>", 3 },
        { "<a><b/><b/><b/></a>", 2 },
        { "<a><!-- <b><b><b> --></a>", 1 },
        { "<a><![CDATA[<b><b>]]></a>", 1 },
        { "<a><?pi <b><b> ?></a>", 1 },
        { "<a v=\"/>\"><b v='>'/></a>", 2 },   // quoted '>' and '/>' do not end a tag
        { "<a v=\"x\"/ >", 1 },                 // not an empty element: counts as open
        { "<a><b><c>", 3 },                     // never closed
        { "</a></a><a><a>", 2 },                // stray closes do not go below zero
        { "<a><!-- unterminated <b><b>", 1 },
        { "<a v=\"unterminated><b><b>", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (xmlNestingDepth (c.text), c.depth) << c.text;

    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_EQ (xmlNestingDepth (deep), 100000);
}
