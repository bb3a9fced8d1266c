// A screenshot of a window from the X server (see x_window_shot.h).
#include "tests/support/x_window_shot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <dlfcn.h>

// Takes a picture of the first viewable child of the root window that the server grants and stores
// it in `shot`, three bytes a pixel. The X functions are looked up in a library opened at run
// time, while XGetPixel and XDestroyImage are macros that go through the image itself and need no
// lookup. Each window passed over adds its reason to `why`. The children list, the display and the
// library are given up in that order, since each needs the next.
bool shootXWindow(SXWindowShot& shot) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) {
        return false;
    }
    auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
    auto tree = reinterpret_cast<decltype(&XQueryTree)>(dlsym(x11, "XQueryTree"));
    auto attributes = reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(x11, "XGetWindowAttributes"));
    auto image = reinterpret_cast<decltype(&XGetImage)>(dlsym(x11, "XGetImage"));
    auto release = reinterpret_cast<decltype(&XFree)>(dlsym(x11, "XFree"));
    // The display is opened only when all six functions were found, so a missing one ends in the
    // same "no display" as a server that does not answer.
    Display* display = open && close && tree && attributes && image && release ? open(nullptr) : nullptr;
    shot.why = display ? "" : "no display";
    bool found = false;
    if (display) {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned count = 0;
        tree(display, root, &root, &parent, &children, &count);
        const char* name = std::getenv("DISPLAY");
        shot.why = std::string("display ") + (name ? name : "(none)") + ": " + std::to_string(count) + " windows:";
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            // IsViewable also asks that every ancestor is mapped. XQueryTree lists the children
            // bottom first, so the lowest viewable window is tried first.
            if (!attributes(display, children[i], &a) || a.map_state != IsViewable) {
                shot.why += " one not viewable";
                continue;
            }
            // What the screen shows where the window is: the root window's picture there (the
            // window's own can be refused while the server still settles its place).
            const int left = a.x + a.border_width, top = a.y + a.border_width;
            XImage* picture =
                image(display, root, left, top, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
            if (!picture) {
                shot.why += " one refused at " + std::to_string(left) + "," + std::to_string(top);
                continue;
            }
            shot.width = a.width;
            shot.height = a.height;
            shot.rgb.resize(size_t(a.width) * a.height * 3);
            for (int y = 0; y < a.height; ++y) {
                for (int x = 0; x < a.width; ++x) {
                    unsigned long v = XGetPixel(picture, x, y);
                    // In a shot 640 wide, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
                    uint8_t* out = &shot.rgb[(size_t(y) * a.width + x) * 3];
                    // Depth 24: the masks are whole bytes.
                    out[0] = uint8_t((v & picture->red_mask) >> __builtin_ctzl(picture->red_mask));
                    // A green mask of 0xFF00 ends in 8 zero bits, so the pixel 0x336699 gives
                    // 0x6600 >> 8 = 0x66.
                    out[1] = uint8_t((v & picture->green_mask) >> __builtin_ctzl(picture->green_mask));
                    out[2] = uint8_t((v & picture->blue_mask) >> __builtin_ctzl(picture->blue_mask));
                }
            }
            XDestroyImage(picture);
            found = true;
        }
        if (children) {
            release(children);
        }
        close(display);
    }
    dlclose(x11);
    return found;
}
