// How the processor drives the band engine: the engine's rate after preparation, settings
// reaching it every block, restarts (prepare, reset, release, leaving bypass) that apply the
// current values at once on fresh filters, and the channel counts it hands over.
#include "BusLayouts.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
juce::AudioBuffer<float> signalBlock (int channels, int samples, int seed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
    {
        double phase = 0.3 * ch;
        for (int i = 0; i < samples; ++i)
        {
            buffer.setSample (ch, i, (float) (0.4 * std::sin (phase) + 0.1 * (random.nextFloat() - 0.5f)));
            phase += 2.0 * juce::MathConstants<double>::pi * (220.0 + 330.0 * ch) / 48000.0;
        }
    }
    return buffer;
}

juce::AudioBuffer<float> constantBlock (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, value);
    return buffer;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

float gainOf (float db) { return (float) std::pow (10.0, (double) db * 0.05); }

struct ProcessorEngine : ::testing::Test
{
    SelvarinAudioProcessor processor;
    juce::MidiBuffer midi;

    void set (const char* id, float value) { processor.params.getParameter (id).setPhysicalValue (value); }

    void process (juce::AudioBuffer<float>& buffer, bool bypassed = false)
    {
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }

    /** Samples until a glide of the output gain lands, seen on the dry path (mix 0, input 1). */
    int measuredGlide (int maxSamples)
    {
        auto block = constantBlock (1, maxSamples, 1.0f);
        process (block);
        const auto target = gainOf (-6.0f);
        for (int i = 0; i < maxSamples; ++i)
            if (block.getSample (0, i) == target)
                return i;
        return -1;
    }
};
} // namespace

TEST_F (ProcessorEngine, PrepareClampsTheEngineRate)
{
    struct Case { double hostRate; int glide; };
    const Case cases[] = {
        { 48000.0, 480 },
        { 44100.0, 441 },
        { 8000.0, 80 },
        { 0.0, 80 },
        { -1.0, 80 },
        { 4000.0, 80 },
        { std::numeric_limits<double>::quiet_NaN(), 441 },
        { std::numeric_limits<double>::infinity(), 441 },
        { -std::numeric_limits<double>::infinity(), 441 },
        { 384000.0, 3840 },
        { 500000.0, 5000 },
        { 705600.0, 7056 },
        { 768000.0, 7680 },
        { 1000000.0, 7680 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        set ("mix", 0.0f);
        set ("output", 0.0f);
        processor.prepareToPlay (c.hostRate, 512);
        auto warmUp = constantBlock (1, 16, 1.0f);
        process (warmUp);

        set ("output", -6.0f);
        EXPECT_EQ (measuredGlide (8000), c.glide) << "the glide is 10 ms at the engine's rate";
    }
}

TEST_F (ProcessorEngine, BandsSitAtTheirEdgesUpToTheHighestInterfaceRates)
{
    // The second band alone, heard clean at unity: its response at the host's rate must be
    // the designed one, also at rates an interface offers above 384 kHz. A design made for
    // a lower rate than the audio runs at moves every edge (at 768 kHz for 384 kHz, 1700 Hz
    // came through at -7.7 dB instead of -35.6 dB).
    const auto ideal = [] (double rate, double f)
    {
        // The eighth-order Butterworth band-pass between the design frequencies (the lower
        // one 15 % above the band's lower edge), bilinear and prewarped.
        const double pi = juce::MathConstants<double>::pi;
        const double tl = std::tan (pi * (double) (136.24078369140625f * 1.15) / rate);
        const double th = std::tan (pi * (double) 742.4620361328125f / rate);
        const double o = std::tan (pi * f / rate);
        const double x = (o * o - tl * th) / ((th - tl) * o);
        return -10.0 * std::log10 (1.0 + std::pow (x, 8.0));
    };

    for (const double rate : { 48000.0, 705600.0, 768000.0 })
    {
        for (const double f : { 400.0, 1700.0, 60.0 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, tone " + juce::String (f) + " Hz");
            set ("solo", 2.0f);
            for (const char* id : { "bypass0", "bypass1", "bypass2", "bypass3" })
                set (id, 1.0f);
            set ("post1", 0.0f);
            set ("output", 0.0f);
            set ("mix", 1.0f);
            processor.prepareToPlay (rate, 4096);

            const int settle = (int) (rate * 0.3), measure = (int) (rate * 0.05);
            juce::AudioBuffer<float> block (1, 4096);
            double peak = 0.0;
            for (int start = 0; start < settle + measure; start += 4096)
            {
                for (int i = 0; i < 4096; ++i)
                    block.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * f * (start + i) / rate)));
                process (block);
                for (int i = 0; i < 4096; ++i)
                    if (start + i >= settle)
                        peak = std::max (peak, (double) std::abs (block.getSample (0, i)));
            }

            EXPECT_NEAR (20.0 * std::log10 (peak / 0.5), ideal (rate, f), 0.1);
        }
    }
}

TEST_F (ProcessorEngine, ProcessedAudioIsDistortedInFourBands)
{
    processor.setCurrentProgram (5);
    processor.prepareToPlay (48000.0, 512);
    const auto input = signalBlock (2, 4096, 1);
    auto buffer = input;
    process (buffer);

    double difference = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            difference = std::max (difference, (double) std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
        }
    EXPECT_GT (difference, 0.05);
    EXPECT_GT (buffer.getRMSLevel (0, 1024, 3072), 0.01f);
    EXPECT_GT (buffer.getRMSLevel (1, 1024, 3072), 0.01f);
}

TEST_F (ProcessorEngine, SettingsReachTheEngineAtTheNextBlock)
{
    set ("mix", 0.0f);
    processor.prepareToPlay (48000.0, 512);
    auto first = constantBlock (1, 64, 1.0f);
    process (first);

    set ("output", -6.0f);
    auto block = constantBlock (1, 600, 1.0f);
    process (block);
    EXPECT_EQ (block.getSample (0, 0), 1.0f) << "the glide starts with the next block";
    EXPECT_LT (block.getSample (0, 1), 1.0f);
    EXPECT_EQ (block.getSample (0, 480), gainOf (-6.0f));
}

TEST_F (ProcessorEngine, RestartsApplyCurrentValuesAtOnceOnFreshFilters)
{
    // After each restart the next block must equal the first block of a freshly prepared
    // processor holding the same values: no glide from the old values, no filter history.
    enum Restart { prepare, prepareAtNewRate, reset, release, bypassStretch };
    const char* names[] = { "prepare", "prepare at another rate", "reset", "releaseResources", "bypassed blocks" };

    for (int restart = prepare; restart <= bypassStretch; ++restart)
    {
        SCOPED_TRACE (names[restart]);
        SelvarinAudioProcessor p;
        p.params.getParameter ("shape").setPhysicalValue (2.0f);
        p.prepareToPlay (restart == prepareAtNewRate ? 96000.0 : 48000.0, 512);
        auto history = signalBlock (2, 1024, 2);
        p.processBlock (history, midi);

        for (auto* q : { &p, &processor })
        {
            q->params.getParameter ("output").setPhysicalValue (-9.0f);
            q->params.getParameter ("edge2").setPhysicalValue (1500.0f);
            q->params.getParameter ("pre1").setPhysicalValue (12.0f);
            q->params.getParameter ("shape").setPhysicalValue (3.0f);
        }

        if (restart == prepare || restart == prepareAtNewRate)
            p.prepareToPlay (48000.0, 512);
        else if (restart == reset)
            p.reset();
        else if (restart == release)
            p.releaseResources();
        else
            for (int i = 0; i < 3; ++i)
            {
                auto bypassed = signalBlock (2, 256, 3 + i);
                p.processBlockBypassed (bypassed, midi);
            }

        processor.prepareToPlay (48000.0, 512);
        auto restarted = signalBlock (2, 512, 9);
        auto fresh = restarted;
        p.processBlock (restarted, midi);
        process (fresh);
        EXPECT_TRUE (sameAudio (restarted, fresh));
    }
}

TEST_F (ProcessorEngine, LeavingBypassDropsGlidesAndFadesInProgress)
{
    // Bypass entered mid-glide and mid-fade: the first block after it starts from the new values.
    SelvarinAudioProcessor twin;
    for (auto* q : { &processor, &twin })
        q->prepareToPlay (44100.0, 256);

    auto warmUp = signalBlock (2, 256, 4);
    process (warmUp);
    set ("post2", -12.0f);
    set ("edge3", 6000.0f);
    auto moving = signalBlock (2, 100, 5);
    process (moving);

    auto bypassed = signalBlock (2, 100, 6);
    process (bypassed, true);

    twin.params.getParameter ("post2").setPhysicalValue (-12.0f);
    twin.params.getParameter ("edge3").setPhysicalValue (6000.0f);
    twin.prepareToPlay (44100.0, 256);

    auto after = signalBlock (2, 2000, 7);
    auto expected = after;
    process (after);
    twin.processBlock (expected, midi);
    EXPECT_TRUE (sameAudio (after, expected));
}

TEST_F (ProcessorEngine, EngineGetsTheBufferChannelCount)
{
    processor.prepareToPlay (48000.0, 512);

    // A buffer with more channels than the buses: the engine takes no part (it handles 1 or 2).
    const auto wide = signalBlock (3, 256, 8);
    auto buffer = wide;
    process (buffer);
    EXPECT_TRUE (sameAudio (buffer, wide));

    // A mono buffer in the stereo processor is processed as one channel.
    const auto mono = signalBlock (1, 256, 8);
    auto monoBuffer = mono;
    process (monoBuffer);
    EXPECT_FALSE (sameAudio (monoBuffer, mono));
}

TEST_F (ProcessorEngine, MonoLayoutMatchesTheLeftChannelOfStereo)
{
    SelvarinAudioProcessor mono;
    ASSERT_TRUE (mono.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    mono.prepareToPlay (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    const auto stereoInput = signalBlock (2, 1024, 10);
    auto stereo = stereoInput;
    juce::AudioBuffer<float> left (1, 1024);
    left.copyFrom (0, 0, stereoInput, 0, 0, 1024);
    process (stereo);
    mono.processBlock (left, midi);
    EXPECT_EQ (std::memcmp (left.getReadPointer (0), stereo.getReadPointer (0), sizeof (float) * 1024), 0);
}
