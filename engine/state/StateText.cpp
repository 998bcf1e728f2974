#include "state/StateText.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace selvarin
{

bool parseStrictIntText (std::string_view text, std::int32_t& out)
{
    std::size_t i = 0;
    const bool negative = ! text.empty() && text[0] == '-';
    if (negative)
        ++i;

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
        if (magnitude > limit)
            return false;
    }

    if (! negative && magnitude == limit)
        return false;

    out = static_cast<std::int32_t> (negative ? -magnitude : magnitude);
    return true;
}

bool parseStateNumberText (std::string_view text, double& out)
{
    std::istringstream in { std::string (text) };
    in.imbue (std::locale::classic());

    double value = 0.0;
    in >> value;
    if (in.fail()) // failbit or badbit
        return false;

    in >> std::ws;
    if (! in.eof())
        return false; // something other than whitespace follows the number

    if (! std::isfinite (value) || std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return false;

    out = value;
    return true;
}

namespace
{
    /** The index just past the first occurrence of terminator at or after from; text.size() when none. */
    std::size_t skipPast (std::string_view text, std::size_t from, std::string_view terminator)
    {
        const auto at = text.find (terminator, from);
        return at == std::string_view::npos ? text.size() : at + terminator.size();
    }
} // namespace

int xmlNestingDepth (std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;

    while (i < text.size())
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto rest = text.substr (i);
        if (rest.starts_with ("<!--"))
            i = skipPast (text, i + 4, "-->");
        else if (rest.starts_with ("<![CDATA["))
            i = skipPast (text, i + 9, "]]>");
        else if (rest.starts_with ("<?"))
            i = skipPast (text, i + 2, "?>");
        else if (rest.starts_with ("<!"))
            i = skipPast (text, i + 2, ">");
        else if (rest.starts_with ("</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            i = skipPast (text, i + 2, ">");
        }
        else
        {
            deepest = std::max (deepest, ++depth);

            // Find the end of the tag, stepping over quoted attribute values.
            std::size_t j = i + 1;
            bool closed = false;
            while (j < text.size())
            {
                const auto c = text[j];
                if (c == '"' || c == '\'')
                {
                    const auto end = text.find (c, j + 1);
                    j = end == std::string_view::npos ? text.size() : end + 1;
                    continue;
                }
                if (c == '>')
                {
                    closed = text[j - 1] == '/';
                    ++j;
                    break;
                }
                ++j;
            }

            if (closed)
                --depth; // an empty element
            i = j;
        }
    }

    return deepest;
}

} // namespace selvarin
