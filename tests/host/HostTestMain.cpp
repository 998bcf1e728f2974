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
    // Made while a loaded module's threads are running (the first window a test opens
    // would make it), ThreadSanitizer takes the module's reuse of the memory and file
    // descriptors that child process had for a race; made here, before any test loads
    // the module, it has none to reuse.
    juce::Desktop::getInstance();
    return RUN_ALL_TESTS();
}
