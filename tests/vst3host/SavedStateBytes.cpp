/*
 * Builds and takes apart saved-state bytes: a four-byte tag, a 32-bit length, the XML and a 0
 * byte, then the private section. stateXml and savedValue both read through splitState, so bytes
 * it refuses give empty text or NaN.
 */
#include "SavedStateBytes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rawhost
{
Bytes stateBlock (const std::string& xml)
{
    Bytes out { 'V', 'C', '2', '!' };
    const auto length = static_cast<std::uint32_t> (xml.size());
    // The length goes least significant byte first: 300 gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<std::uint8_t> ((length >> (8 * i)) & 0xff));
    out.insert (out.end(), xml.begin(), xml.end());
    out.push_back (0);
    return out;
}

SplitState splitState (const Bytes& saved)
{
    if (saved.size() < 9 || std::memcmp (saved.data(), "VC2!", 4) != 0)
        return {};
    std::uint32_t length = 0;
    std::memcpy (&length, saved.data() + 4, 4);
    // Tag 4, length 4 and the terminator 1 around the XML: a 10-byte XML gives a 19-byte front; a
    // length reaching past the end splits into nothing.
    const auto frontSize = static_cast<std::size_t> (length) + 9;
    if (frontSize > saved.size())
        return {};
    return { Bytes (saved.begin(), saved.begin() + static_cast<std::ptrdiff_t> (frontSize)),
             Bytes (saved.begin() + static_cast<std::ptrdiff_t> (frontSize), saved.end()) };
}

std::string stateXml (const Bytes& saved)
{
    const auto front = splitState (saved).front;
    // Drops the 8 header bytes and the trailing 0.
    return front.empty() ? std::string() : std::string (front.begin() + 8, front.end() - 1);
}

double savedValue (const Bytes& saved, const std::string& id)
{
    const auto xml = stateXml (saved);
    // Takes the first value attribute after the id match, wherever it is; strtod reads from just
    // past the 7 characters of value=".
    const auto at = xml.find ("id=\"" + id + "\"");
    const auto value = at == std::string::npos ? at : xml.find ("value=\"", at);
    if (value == std::string::npos)
        return std::numeric_limits<double>::quiet_NaN();
    return std::strtod (xml.c_str() + value + 7, nullptr);
}

Bytes joined (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace rawhost
