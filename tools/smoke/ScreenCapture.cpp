/*
 * Reads back screen pixels on Windows by copying the area into a memory bitmap with GDI, reading
 * it out as 32-bit rows and building an opaque RGB image. Other platforms get an invalid image.
 */
#include "ScreenCapture.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>

 #include <vector>
#endif

namespace kestrin::smoke
{

#if JUCE_WINDOWS
juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    const auto w = area.getWidth(), h = area.getHeight();
    // An empty or inverted area returns before any GDI handle is taken, so this path needs no
    // cleanup.
    if (w <= 0 || h <= 0)
        return {};

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    HBITMAP bitmap = CreateCompatibleBitmap (screen, w, h);
    HGDIOBJ previous = SelectObject (memory, bitmap);
    const bool copied = BitBlt (memory, 0, 0, w, h, screen, area.getX(), area.getY(), SRCCOPY) != 0;
    // Putting the original object back into the memory DC leaves the bitmap unselected, so it can
    // be read and then deleted.
    SelectObject (memory, previous);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels (static_cast<size_t> (w) * static_cast<size_t> (h));
    // GetDIBits returns the number of rows it copied. Anything other than h counts as failure, as
    // does a failed BitBlt.
    const bool read = copied && GetDIBits (memory, bitmap, 0, static_cast<UINT> (h), pixels.data(), &info, DIB_RGB_COLORS) == h;

    // The handles are released on both the success and the failure path, before the early return.
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    if (! read)
        return {};

    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour (0xff000000u | pixels[static_cast<size_t> (y * w + x)]));
    return image;
}
#else
juce::Image captureScreenArea (juce::Rectangle<int>) { return {}; }
#endif

} // namespace kestrin::smoke
