#pragma once

#include <juce_core/juce_core.h>

namespace kestrin::smoke
{

/** Counts and prints the outcome of each check a smoke run makes. */
class SmokeChecks
{
public:
    /** Records one check; prints "ok" or "FAIL" with what was checked. */
    bool expect (bool passed, const juce::String& what);

    /** Records a check of a text against the value it must have. */
    bool expectEqual (const juce::String& actual, const juce::String& expected, const juce::String& what);

    int failures() const { return numFailures; }

private:
    int numFailures = 0;
};

} // namespace kestrin::smoke
