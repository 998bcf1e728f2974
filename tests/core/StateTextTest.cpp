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

TEST (StateText, StrictUtf8)
{
    using selvarin::isStrictUtf8;
    struct Case { const char* name; std::string_view text; bool valid; };
    const Case cases[] = {
        { "ASCII", "<S a=\"1\"/>", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
        { "largest code point", "\xf4\x8f\xbf\xbf", true },
        { "overlong '>' in two bytes", "--\xc0\xbe", false },
        { "overlong '>' in three bytes", "\xe0\x80\xbe", false },
        { "overlong in four bytes", "\xf0\x80\x80\xbe", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lone lead at the end", "abc\xf0", false },
        { "lead without enough continuations", "\xe2\x82x", false },
        { "lone continuation", "a\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "0xff", "\xff", false },
        { "ends at a zero byte", std::string_view ("ok\0\xff", 4), true },
        { "empty", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.text), c.valid) << c.name;
}

TEST (StateText, PlainXmlSubset)
{
    using selvarin::isPlainXmlText;
    struct Case { const char* text; bool plain; };
    const Case cases[] = {
        // What the writer produces, and ordinary variations of it.
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <S a=\"1\" b='2'><P id=\"x\" value=\"2\"/><P/></S>", true },
        { "<?xml version=\"1.0\"?>\n\n<S>\n  <P id=\"a\"/>\n</S>\n", true },
        { "<!-- note --><S/>", true },
        { "<S/> trailing <?pi?> junk is ignored", true },
        { "<S><N t=\"a &amp; b &LT; &#60; &#x3C;\">text &quot;x&apos; <![CDATA[<b><b>]]><!-- <b> --></N></S>", true },
        { "<S a = \"1\"\t/>", true },
        { "<S v=\"\xc3\xa9\">\xe2\x82\xac</S>", true },        // UTF-8 in values and text
        // Hazards for the framework's parser.
        { "<a>AA<?xd\"?>\x0f\"R</a>", false },                // made it loop forever
        { "<a><P><PAR\x01<?x\"?>\nAd=m</P></a>", false },
        { "<S><N>&#x", false },                               // a cut-off reference read past the end
        { "<S a=\"&#x\"/>", false },
        { "<S>&#99999999999999;</S>", false },                 // overflowed the parser's code
        { "<S>&#0;</S>", false },
        { "<S>&#xD800;</S>", false },
        { "<S>&#x110000;</S>", false },
        { "<S>&#1114111;</S>", true },
        { "<S>&unknown;</S>", false },
        { "<!DOCTYPE S [<!ENTITY e \"<a><a>\">]><S>&e;</S>", false },
        // Not plain: refused, the parser would fail or misread them anyway.
        { "", false },
        { "text", false },
        { "<S>", false },                                     // never closed
        { "<S><a></S>", false },
        { "< S/>", false },
        { "<S a/>", false },
        { "<S a=1/>", false },
        { "<S a=\"1/>", false },
        { "<S \"<b><b>\"/>", false },
        { "<S \xc3\xa9=\"1\"/>", false },                     // non-ASCII name characters
        { "<_S-y.z1 a.b-c_2=\"\" A=\"\" a=''/>", true },
        { "<1S/>", false },                                    // names start with a letter or '_'
        // Prefixed names, which the framework reads with meanings of its own: "base64:x"
        // became a binary property of the size the value declares (-1 threw, 1500000000
        // allocated 1.5 GB).
        { "<S><P base64:x=\"-1.\"/></S>", false },
        { "<S><P base64:value=\"1500000000.\"/></S>", false },
        { "<S xmlns:k=\"u\"/>", false },
        { "<k:S/>", false },
        { "<S><k:P/></S>", false },
        { "<:S/>", false },
        { "<S a:=\"1\"/>", false },
        // A repeated attribute is not well-formed; the parser would keep both.
        { "<S a=\"1\" a=\"1\"/>", false },
        { "<S><P value=\"5\" value=\"7\"/></S>", false },
        { "<S b='1' a='2' c='3' a='4'></S>", false },
        { "<S a=\"1\"><P a=\"1\"/><P a=\"2\"/></S>", true }, // per tag, not per document
        { "<S 1a=\"x\"/>", false },
        { "<.S/>", false },
        { "<?> <S/><?x?> <T><?pi?></T>", false },               // a processing instruction ends after its opener
        { "<S/ >", false },
        { "<S><!-- unterminated </S>", false },
        { "<S><![CDATA[ unterminated </S>", false },
        { "<?pi unterminated <S/>", false },
        { "<S><</S>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isPlainXmlText (c.text, 64), c.plain) << c.text;

    // The parser's text ends at a zero byte, whatever follows it.
    EXPECT_FALSE (isPlainXmlText (std::string_view ("<S>\0</S>", 8), 64));
}

TEST (StateText, PlainXmlDepthLimit)
{
    using selvarin::isPlainXmlText;
    const auto nested = [] (int levels, const char* inner) {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += "<a>";
        s += inner;
        for (int i = 0; i < levels; ++i)
            s += "</a>";
        return s;
    };

    EXPECT_TRUE (isPlainXmlText (nested (64, ""), 64));
    EXPECT_TRUE (isPlainXmlText (nested (63, "<b/><b/>"), 64)) << "empty elements add no level";
    EXPECT_FALSE (isPlainXmlText (nested (65, ""), 64));
    EXPECT_FALSE (isPlainXmlText (nested (64, "<b></b>"), 64));
    EXPECT_FALSE (isPlainXmlText (nested (100000, ""), 64));

    // Siblings do not count as depth, however many there are.
    std::string wide ("<S>");
    for (int i = 0; i < 10000; ++i)
        wide += "<P id=\"x\" value=\"1\"/>";
    wide += "</S>";
    EXPECT_TRUE (isPlainXmlText (wide, 2));
}
