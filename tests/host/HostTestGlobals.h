#pragma once

#include <juce_core/juce_core.h>

/** Path of the Kestrin.vst3 bundle under test, from --bundle=. */
extern juce::String hostTestBundlePath;
