/*
 * Checks run on saved-state text before the framework reads it: strict int32 and float-range
 * number parsing, a strict UTF-8 check, and a scanner that accepts only a plain XML subset with
 * bounded nesting. The number parsers write their output only once the whole text has passed.
 * isPlainXmlText builds a PlainXmlReader, whose read walks the text once with a single position
 * and counts element depth instead of recursing. Each start tag, reference or skipped construct
 * either moves that position forward or fails the whole check. Both the UTF-8 check and the reader
 * stop at the first zero byte.
 */
#include "state/StateText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace selvarin
{

bool parseStrictIntText (std::string_view text, std::int32_t& out)
{
    std::size_t i = 0;
    const bool negative = ! text.empty() && text[0] == '-';
    if (negative)
        ++i;

    // Empty text and a lone "-" both fail here.
    if (i == text.size())
        return false; // no digit

    // One above the int32 maximum: the magnitude of the smallest negative value.
    constexpr std::int64_t limit = std::int64_t { std::numeric_limits<std::int32_t>::max() } + 1;
    std::int64_t magnitude = 0;

    for (; i < text.size(); ++i)
    {
        const auto c = text[i];
        if (c < '0' || c > '9')
            return false;

        magnitude = magnitude * 10 + (c - '0');
        // Checked after every digit, so magnitude stays below 10 × limit + 10 and cannot overflow
        // int64. A long run of leading zeros keeps it at 0 and is accepted.
        if (magnitude > limit)
            return false;
    }

    // limit is allowed only with a minus sign. "-2147483648" reaches 2147483648 and is read;
    // "2147483648" fails here.
    if (! negative && magnitude == limit)
        return false;

    out = static_cast<std::int32_t> (negative ? -magnitude : magnitude);
    return true;
}

bool parseStateNumberText (std::string_view text, double& out)
{
    std::istringstream in { std::string (text) };
    // The classic locale makes '.' the decimal point whatever the global locale is.
    in.imbue (std::locale::classic());

    double value = 0.0;
    in >> value;
    // Text with no number at its start, such as "abc", sets failbit.
    if (in.fail()) // failbit or badbit
        return false;

    in >> std::ws;
    // eof is set only if everything after the number was whitespace, so "1.5x" fails.
    if (! in.eof())
        return false; // something other than whitespace follows the number

    // A finite double above the float range, such as 1e39, fails here, since it could not be held
    // as a float.
    if (! std::isfinite (value) || std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return false;

    out = value;
    return true;
}

bool isStrictUtf8 (std::string_view text)
{
    text = text.substr (0, text.find ('\0'));

    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t length = 0;
        std::uint32_t code = 0, smallest = 0;
        // Each lead pattern keeps its payload bits. smallest is the lowest code point that needs
        // that length, which rejects overlong forms: "\xc0\xbe" decodes to 0x3e, which is below
        // 0x80.
        if ((lead & 0xe0) == 0xc0)      { length = 2; code = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { length = 3; code = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { length = 4; code = lead & 0x07u; smallest = 0x10000; }
        else return false; // a continuation byte without a lead, or no lead at all

        // A sequence cut off by the end of the text fails before any byte past the end is read.
        if (text.size() - i < length)
            return false;

        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }

        // For example, f4 90 80 80 decodes to 0x110000 and fails, as do the encoded surrogates
        // U+D800 to U+DFFF.
        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

namespace
{
    /** A cursor over an XML text; every step checks the bounds, and running off the end fails. */
    class PlainXmlReader
    {
    public:
        PlainXmlReader (std::string_view textToRead, int maxDepthToAllow)
            : text (textToRead.substr (0, textToRead.find ('\0'))), maxDepth (maxDepthToAllow) {}

        bool read()
        {
            if (! skipProlog() || ! atStartTag())
                return false;

            int depth = 0;
            bool empty = false;
            // The root counts as depth 1. A self-closing root is the whole document.
            if (! readStartTag (empty) || ++depth > maxDepth)
                return false;
            if (empty)
                return true;

            // Element content, iteratively: the depth is only counted, never recursed into.
            while (pos < text.size())
            {
                // References in text are validated. Every other byte of text is stepped over one
                // at a time.
                if (text[pos] == '&')
                {
                    if (! readReference())
                        return false;
                }
                else if (text[pos] != '<')
                {
                    ++pos;
                }
                else if (startsWith ("</"))
                {
                    if (! skipPast (2, ">"))
                        return false;
                    // The closing tag's name is not compared with its start tag; only the count is
                    // kept.
                    if (--depth == 0)
                        return true; // the rest is ignored
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast (9, "]]>"))
                        return false;
                }
                else if (atStartTag())
                {
                    if (! readStartTag (empty))
                        return false;
                    // A self-closing child leaves the depth unchanged. With maxDepth 64, a root
                    // and 63 nested open children pass, and one more fails.
                    if (! empty && ++depth > maxDepth)
                        return false;
                }
                else
                {
                    return false; // a processing instruction, a declaration or a stray '<'
                }
            }

            // Reached when the text ends while depth is still above 0.
            return false; // the root element never closes
        }

    private:
        // Space, and the bytes tab through carriage return (0x09 to 0x0d).
        static bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

        // No ':': the saved state uses no namespaces, and the framework gives prefixed
        // attribute names a meaning of their own ("base64:" makes a binary property whose
        // size the value declares).
        static bool isNameStart (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        }

        static bool isNameChar (char c) noexcept
        {
            return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }

        // Every step keeps pos at or below text.size(), so substr is always valid; at the end the
        // rest is empty and no prefix matches.
        bool startsWith (std::string_view prefix) const noexcept { return text.substr (pos).starts_with (prefix); }

        /** At '<' followed by the first character of a name. */
        bool atStartTag() const noexcept
        {
            return pos + 1 < text.size() && text[pos] == '<' && isNameStart (text[pos + 1]);
        }

        /** Moves past the first terminator that starts after the opener at pos, of openerLength bytes. */
        bool skipPast (std::size_t openerLength, std::string_view terminator) noexcept
        {
            // The search begins after the opener, so "<!-->" or "<?>" is not taken as closed by
            // its own bytes.
            const auto at = text.find (terminator, pos + openerLength);
            if (at == std::string_view::npos)
                return false;
            pos = at + terminator.size();
            return true;
        }

        void skipSpace() noexcept
        {
            while (pos < text.size() && isSpace (text[pos]))
                ++pos;
        }

        void skipName() noexcept
        {
            while (pos < text.size() && isNameChar (text[pos]))
                ++pos;
        }

        bool skipProlog()
        {
            for (;;)
            {
                skipSpace();
                if (startsWith ("<?"))
                {
                    if (! skipPast (2, "?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        /** At '<' and a name character: the name, the attributes and '>' or "/>". */
        bool readStartTag (bool& empty)
        {
            // atStartTag has already checked the first name character, so the name is at least one
            // byte long.
            ++pos;
            skipName();
            // Cleared for each tag, so attributes are compared only within one tag.
            attributeNames.clear();

            for (;;)
            {
                skipSpace();
                if (pos >= text.size())
                    return false;

                // A '/' not followed by '>' falls through to the name check below and fails there.
                if (startsWith ("/>") || text[pos] == '>')
                {
                    empty = text[pos] == '/';
                    pos += empty ? 2 : 1;
                    return ! hasRepeatedAttribute();
                }
                if (! isNameStart (text[pos]))
                    return false;

                const auto nameStart = pos;
                skipName();
                // Views into text, valid for as long as the text is.
                attributeNames.push_back (text.substr (nameStart, pos - nameStart));
                skipSpace();
                if (pos >= text.size() || text[pos] != '=')
                    return false;
                ++pos;
                skipSpace();
                if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                    return false;

                const auto quote = text[pos++];
                // Either quote character may delimit the value. References inside it are checked
                // just as they are in content.
                for (;;)
                {
                    if (pos >= text.size())
                        return false;
                    if (text[pos] == quote)
                    {
                        ++pos;
                        break;
                    }
                    if (text[pos] == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }
                }
            }
        }

        /** A repeated attribute makes the tag not well-formed; the parser would keep both. */
        bool hasRepeatedAttribute()
        {
            std::sort (attributeNames.begin(), attributeNames.end());
            // Sorting puts equal names next to each other: a="1" b="2" a="3" sorts to a, a, b, and
            // the repeat is found.
            return std::adjacent_find (attributeNames.begin(), attributeNames.end()) != attributeNames.end();
        }

        /** At '&': one of the five named references (any case, as the parser takes them) or a numeric one. */
        bool readReference()
        {
            const auto rest = text.substr (pos + 1);
            for (std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                // Only the text byte is lowercased before comparing with the lowercase names, so
                // "&AMP;" and "&Lt;" are accepted.
                if (rest.size() >= name.size()
                    && std::equal (name.begin(), name.end(), rest.begin(),
                                   [] (char a, char b) { return a == std::tolower (static_cast<unsigned char> (b)); }))
                {
                    pos += 1 + name.size();
                    return true;
                }
            }

            if (rest.empty() || rest[0] != '#')
                return false;

            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            std::size_t i = hex ? 2 : 1;
            // Six hex or seven decimal digits reach 0x10ffff (1114111) and keep value far from
            // uint32 overflow. Leading zeros count as digits, so "&#00000065;" fails.
            const std::size_t maxDigits = hex ? 6 : 7;
            std::uint32_t value = 0;
            std::size_t digits = 0;

            for (; i < rest.size() && rest[i] != ';'; ++i, ++digits)
            {
                const auto c = rest[i];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;

                if (digit < 0 || digits == maxDigits)
                    return false;
                value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t> (digit);
            }

            // For example, "&#;" has no digits, and "&#65" at the end of the text has no ';'.
            if (i >= rest.size() || digits == 0)
                return false; // no digits, or no ';' before the end
            // "&#0;", surrogates and values above U+10FFFF are not Unicode scalar values usable
            // here.
            if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;

            // Moves past the '&', the i bytes before ';', and the ';' itself. For "&#x41;", i
            // stops at 4 and pos moves 6 bytes.
            pos += 1 + i + 1;
            return true;
        }

        const std::string_view text;
        const int maxDepth;
        std::size_t pos = 0;
        std::vector<std::string_view> attributeNames; ///< of the tag being read; reused
    };
} // namespace

bool isPlainXmlText (std::string_view text, int maxDepth)
{
    return PlainXmlReader (text, maxDepth).read();
}

} // namespace selvarin
