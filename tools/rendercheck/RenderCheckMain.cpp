// Compares renders of one session: the processed render must be finite, audible and
// different from the input; the render with the client's Bypass on must equal the
// input sample for sample; a render of the same session after saving and reopening it
// must equal the processed one. Prints every figure it checks; exit 0 when all pass.
//
// usage: kestrin_render_check <processed.wav> <bypassed.wav> <input.wav> [<reopened.wav>]
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
std::optional<juce::AudioBuffer<float>> readWav (const char* path)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (path).createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 26))
    {
        std::printf ("cannot read %s\n", path);
        return std::nullopt;
    }
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

struct Stats
{
    int nonFinite = 0;
    float peak = 0.0f;
};

Stats statsOf (const juce::AudioBuffer<float>& b)
{
    Stats s;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto v = b.getSample (ch, i);
            if (! std::isfinite (v))
                ++s.nonFinite;
            else
                s.peak = std::max (s.peak, std::abs (v));
        }
    return s;
}

// Largest difference, or infinity when the shapes differ or a sample is not finite.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return INFINITY;
    float d = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto diff = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            if (! std::isfinite (diff))
                return INFINITY;
            d = std::max (d, diff);
        }
    return d;
}

bool report (bool ok, const char* what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAIL", what);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::printf ("usage: %s <processed.wav> <bypassed.wav> <input.wav> [<reopened.wav>]\n", argv[0]);
        return 2;
    }

    const auto processed = readWav (argv[1]);
    const auto bypassed = readWav (argv[2]);
    const auto input = readWav (argv[3]);
    if (! processed || ! bypassed || ! input)
        return 1;

    const auto p = statsOf (*processed);
    const auto in = statsOf (*input);
    std::printf ("input: %d channels, %d samples, peak %.6f\n", input->getNumChannels(), input->getNumSamples(), in.peak);
    std::printf ("processed: peak %.6f, %d samples not finite, largest change from the input %.6f\n",
                 p.peak, p.nonFinite, largestDifference (*processed, *input));
    std::printf ("bypassed: largest difference from the input %.9g\n", largestDifference (*bypassed, *input));

    bool ok = report (input->getNumChannels() == 2 && in.peak > 0.01f, "the input is stereo and audible");
    ok = report (p.nonFinite == 0, "every processed sample is finite") && ok;
    ok = report (p.peak > 0.01f, "the processed render is not silent") && ok;
    ok = report (largestDifference (*processed, *input) > 0.01f, "the processed render differs from the input") && ok;
    ok = report (largestDifference (*bypassed, *input) == 0.0f, "with the client's Bypass on the render equals the input") && ok;

    if (argc == 5)
    {
        const auto reopened = readWav (argv[4]);
        if (! reopened)
            return 1;
        // The same input through the same settings: the processing is deterministic, so the
        // renders must match sample for sample.
        const auto d = largestDifference (*reopened, *processed);
        std::printf ("reopened: largest difference from the processed render %.9g\n", d);
        ok = report (d == 0.0f, "the reopened session renders as it did before saving") && ok;
    }

    return ok ? 0 : 1;
}
