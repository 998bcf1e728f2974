/*
 * Prints one ok or FAIL line per check and counts the failures. The output is flushed each time so
 * it is not lost if the run crashes. expectEqual goes through expect, with a message that quotes
 * both texts when they differ.
 */
#include "SmokeChecks.h"

#include <cstdio>

namespace kestrin::smoke
{

bool SmokeChecks::expect (bool passed, const juce::String& what)
{
    std::printf ("%s: %s\n", passed ? "ok" : "FAIL", what.toRawUTF8());
    std::fflush (stdout);
    if (! passed)
        ++numFailures;
    return passed;
}

bool SmokeChecks::expectEqual (const juce::String& actual, const juce::String& expected, const juce::String& what)
{
    if (actual == expected)
        return expect (true, what + " is \"" + expected + "\"");
    return expect (false, what + " is \"" + actual + "\", expected \"" + expected + "\"");
}

} // namespace kestrin::smoke
