// Plays one second of test signal through an installed Kestrin.vst3 with one
// factory program selected, the way a host would, and prints the peak levels.
//
//   kestrin_play <path to Kestrin.vst3> [program number]
#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>

namespace
{
// Also the length of the run in samples: 48000 samples in blocks of 512 make 93 full blocks and a
// last block of 384.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A 110 Hz tone with a touch of its fifth harmonic, peaking near -6 dBFS. */
float testSignal (int n)
{
    const auto t = static_cast<double> (n) / sampleRate;
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    // Both channels get the same sample. The two amplitudes add to at most 0.5, and 20·log10(0.5)
    // ≈ -6.02 dBFS.
    return static_cast<float> (0.4 * std::sin (twoPi * 110.0 * t) + 0.1 * std::sin (twoPi * 550.0 * t));
}

// A zero peak gives minus infinity, which printf's %.2f prints as -inf.
double toDb (float gain) { return gain > 0.0f ? 20.0 * std::log10 (static_cast<double> (gain)) : -INFINITY; }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <Kestrin.vst3> [program]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    // A relative argument is resolved against the working directory, so the format always receives
    // a full path name.
    auto plugin = kestrin::hosting::loadVst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName(),
                                                    sampleRate, blockSize, error);
    if (plugin.instance == nullptr)
    {
        std::fprintf (stderr, "could not load %s: %s\n", argv[1], error.toRawUTF8());
        return 1;
    }

    auto& p = *plugin.instance;
    // Defaults to 1; an argument that is not a number parses as 0.
    const auto program = argc > 2 ? juce::String (argv[2]).getIntValue() : 1;
    p.setCurrentProgram (program);
    p.prepareToPlay (sampleRate, blockSize);

    float inPeak = 0.0f, outPeak = 0.0f;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < static_cast<int> (sampleRate); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, static_cast<int> (sampleRate) - start);
        // Only the last block is shorter. With avoidReallocating the memory is kept, and every
        // sample is rewritten just below, so the old contents do not matter.
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, testSignal (start + i));

        // The input peak is taken before processBlock because processing replaces the buffer's
        // contents in place.
        inPeak = juce::jmax (inPeak, kestrin::hosting::peakOf (buffer));
        p.processBlock (buffer, midi);
        outPeak = juce::jmax (outPeak, kestrin::hosting::peakOf (buffer));
    }
    p.releaseResources();

    std::printf ("%s %s by %s, program %d \"%s\"\n", plugin.description.name.toRawUTF8(),
                 plugin.description.version.toRawUTF8(), plugin.description.manufacturerName.toRawUTF8(),
                 p.getCurrentProgram(), p.getProgramName (p.getCurrentProgram()).toRawUTF8());
    std::printf ("1 s of test signal at %.0f Hz: input peak %.2f dBFS, output peak %.2f dBFS\n",
                 sampleRate, toDb (inPeak), toDb (outPeak));
    return 0;
}
