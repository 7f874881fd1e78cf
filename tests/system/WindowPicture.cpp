// Reads one picture of an area of a window from the X server, as it shows
// there now (child windows included), and prints how much of it is pure
// white and how much is near a given colour, in whole percent:
//
//   kel_window_picture WINDOW X Y WIDTH HEIGHT RRGGBB
//   -> "white 3 colour 91"
//
// Exits 1, saying why, when the display, the window or the area cannot be
// read (an unmapped window, an area outside it).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr int colourTolerance = 24; // per channel: antialiased edges and dithering

bool readX11Error = false;

int noteError (Display*, XErrorEvent*)
{
    readX11Error = true;
    return 0;
}

bool parseWhole (const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol (text, &end, 0);
    return end != text && *end == 0;
}

int channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long bits = mask >> shift;
    return (int) (((pixel & mask) >> shift) * 255 / bits);
}

int percent (long part, long whole)
{
    return whole > 0 ? (int) ((part * 100 + whole / 2) / whole) : 0;
}
} // namespace

int main (int argc, char** argv)
{
    long window = 0, x = 0, y = 0, width = 0, height = 0, colour = 0;
    if (argc != 7 || ! parseWhole (argv[1], window) || ! parseWhole (argv[2], x) || ! parseWhole (argv[3], y)
        || ! parseWhole (argv[4], width) || ! parseWhole (argv[5], height) || std::strlen (argv[6]) != 6
        || ! parseWhole ((std::string ("0x") + argv[6]).c_str(), colour) || width <= 0 || height <= 0)
    {
        std::fprintf (stderr, "usage: kel_window_picture WINDOW X Y WIDTH HEIGHT RRGGBB\n");
        return 1;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "kel_window_picture: no X display\n");
        return 1;
    }
    XSetErrorHandler (noteError);

    XImage* image =
        XGetImage (display, (Window) window, (int) x, (int) y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    XSync (display, False);
    if (image == nullptr || readX11Error)
    {
        std::fprintf (stderr, "kel_window_picture: cannot read that area of window %ld\n", window);
        XCloseDisplay (display);
        return 1;
    }

    const int wantedRed = (int) ((colour >> 16) & 0xff), wantedGreen = (int) ((colour >> 8) & 0xff),
              wantedBlue = (int) (colour & 0xff);
    long white = 0, near = 0;
    for (int row = 0; row < (int) height; ++row)
        for (int column = 0; column < (int) width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            const int red = channel (pixel, image->red_mask), green = channel (pixel, image->green_mask),
                      blue = channel (pixel, image->blue_mask);
            white += red == 255 && green == 255 && blue == 255 ? 1 : 0;
            near += std::abs (red - wantedRed) <= colourTolerance && std::abs (green - wantedGreen) <= colourTolerance
                            && std::abs (blue - wantedBlue) <= colourTolerance
                        ? 1
                        : 0;
        }

    const long all = width * height;
    std::printf ("white %d colour %d\n", percent (white, all), percent (near, all));
    XDestroyImage (image);
    XCloseDisplay (display);
    return 0;
}
