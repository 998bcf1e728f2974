/*
 * Round-trips a two-colour test image through the PNG and JPEG codecs. For each format it records
 * one check for encoding and one for decoding.
 */
#include "ImageCodecCheck.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace kestrin::smoke
{
namespace
{
const juce::Colour left (0xffd04020), right (0xff2040d0);

juce::Image testImage()
{
    // 64 by 32 pixels, with the left and right 32-pixel halves each filled with one colour.
    juce::Image image (juce::Image::RGB, 64, 32, true);
    juce::Graphics g (image);
    g.setColour (left);
    g.fillRect (0, 0, 32, 32);
    g.setColour (right);
    g.fillRect (32, 0, 32, 32);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    // Compares only red, green and blue, each within the tolerance; alpha is ignored.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

void roundTrip (juce::ImageFileFormat& format, int tolerance, SmokeChecks& checks)
{
    const auto image = testImage();
    juce::MemoryOutputStream encoded;
    // If encoding fails there is nothing to decode, so no decode check is recorded for that
    // format.
    if (! checks.expect (format.writeImageToStream (image, encoded) && encoded.getDataSize() > 0,
                         format.getFormatName() + " encodes an image"))
        return;

    juce::MemoryInputStream in (encoded.getData(), encoded.getDataSize(), false);
    const auto decoded = format.decodeImage (in);
    // The sample points lie 8 pixels inside each half, away from the middle edge where lossy
    // coding mixes the two colours.
    checks.expect (decoded.isValid() && decoded.getWidth() == 64 && decoded.getHeight() == 32
                       && near (decoded.getPixelAt (8, 16), left, tolerance) && near (decoded.getPixelAt (56, 16), right, tolerance),
                   format.getFormatName() + " decodes it again (" + juce::String (encoded.getDataSize()) + " bytes)");
}
} // namespace

void checkImageCodecs (SmokeChecks& checks)
{
    juce::PNGImageFormat png;
    // PNG is lossless, so tolerance 0 requires exact colours. JPEG at quality 0.95 below is
    // allowed 12 levels per channel.
    roundTrip (png, 0, checks);

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    roundTrip (jpeg, 12, checks);
}

} // namespace kestrin::smoke
