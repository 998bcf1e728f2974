/*
 * Reads what the X server shows in a screen area from the root window into an opaque ARGB image.
 * Each call opens its own display connection and closes it on every path; with no display or an
 * empty area it returns a null image. Pixels in the 32-bit little-endian 0x00RRGGBB layout are
 * copied row by row, and any other true-colour layout is read pixel by pixel, with each channel
 * taken out through the image's masks.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestrin::hosting
{
juce::Image captureScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || area.isEmpty())
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return {};
    }

    juce::Image result;
    const auto root = DefaultRootWindow (display);
    // When XGetImage returns null, result stays a null image and only the display is closed.
    if (auto* image = XGetImage (display, root, area.getX(), area.getY(), static_cast<unsigned> (area.getWidth()),
                                 static_cast<unsigned> (area.getHeight()), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        // The fast path needs exactly this layout; any other bit depth, byte order or mask set
        // takes the slower branch below.
        const bool plain32 = image->bits_per_pixel == 32 && image->byte_order == LSBFirst
                             && image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
        if (plain32)
        {
            // The server's pixels are already 0x00RRGGBB words: copy rows, make them opaque.
            for (int y = 0; y < area.getHeight(); ++y)
            {
                // Rows are bytes_per_line apart, which can exceed width × 4, so each row pointer
                // is computed from that stride.
                const auto* in = reinterpret_cast<const juce::uint32*> (image->data + y * image->bytes_per_line);
                auto* line = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
                for (int x = 0; x < area.getWidth(); ++x)
                    line[x] = in[x] | 0xff000000u;
            }
        }
        else
        {
            // Any other true-colour layout: the masks say where each channel sits.
            const auto channel = [] (unsigned long pixel, unsigned long mask) {
                int shift = 0;
                // Shifts the mask down to its lowest set bit, counting the steps; for a green mask
                // of 0xff00 this gives shift 8 and mask 0xff, so the channel is (pixel >> 8) &
                // 0xff.
                while (mask != 0 && (mask & 1) == 0)
                {
                    mask >>= 1;
                    ++shift;
                }
                return static_cast<juce::uint8> ((pixel >> shift) & mask);
            };
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (image, x, y);
                    out.setPixelColour (x, y, juce::Colour (channel (p, image->red_mask), channel (p, image->green_mask),
                                                            channel (p, image->blue_mask)));
                }
        }
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return result;
}
} // namespace kestrin::hosting
