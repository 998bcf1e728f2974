#pragma once

// Reading and making the bytes of a saved state as a host stores them: the processor's
// block ("VC2!", the XML's length, the XML, a 0 byte) and the private section the
// framework's client appends after it.
#include <cstdint>
#include <string>
#include <vector>

namespace rawhost
{
using Bytes = std::vector<std::uint8_t>;

/** The processor's block around an XML text. */
Bytes stateBlock (const std::string& xml);

/** The processor's block and the private section after it; both empty when the
    bytes do not start with a processor's block. */
struct SplitState
{
    Bytes front, section;
};
SplitState splitState (const Bytes& saved);

/** The XML text of a saved state's processor block (empty when there is none). */
std::string stateXml (const Bytes& saved);

/** The physical value a saved state holds for a parameter ID ("bypass0"); NaN when absent. */
double savedValue (const Bytes& saved, const std::string& id);

/** The bytes of a followed by those of b. */
Bytes joined (Bytes a, const Bytes& b);
} // namespace rawhost
