// Entry point of the host harness: initialises JUCE and takes --bundle=<path to Kestrin.vst3>.
#include "HostTestGlobals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

juce::String hostTestBundlePath;

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]).startsWith ("--bundle="))
            hostTestBundlePath = juce::File (juce::String (argv[i]).fromFirstOccurrenceOf ("=", false, false)).getFullPathName();

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
