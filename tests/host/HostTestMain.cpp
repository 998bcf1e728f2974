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
    // The host's desktop asks a child process about the dark mode when it is first made.
    // Made while a loaded module's threads run (as the first window a test opens would
    // make it), ThreadSanitizer then reports the host's reuse of memory the module's
    // message thread had painted into (a shared-memory image mapped again at the same
    // address) as a race. Made here, before any test loads the module, it reports none.
    juce::Desktop::getInstance();
    return RUN_ALL_TESTS();
}
