// window_pixels: the colours of an X11 window at given points, as the end-to-end scripts probe a
// screen. Usage: window_pixels WINDOW_ID X,Y [X,Y...]; prints "rrggbb" for each point, a line each.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "window_pixels: no display\n");
    return 1;
  }
  Window w = std::strtoul(argv[1], nullptr, 0);
  XWindowAttributes attr;
  if (!XGetWindowAttributes(d, w, &attr)) return 1;
  XImage* img = XGetImage(d, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (!img) {
    std::fprintf(stderr, "window_pixels: cannot read the window\n");
    return 1;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    int x, y;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x >= attr.width || y >= attr.height) {
      std::fprintf(stderr, "window_pixels: no point %s in a %dx%d window\n", argv[i], attr.width, attr.height);
      status = 2;
      continue;
    }
    unsigned long p = XGetPixel(img, x, y);
    auto channel = [&](unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) mask >>= 1, ++shift;
      return unsigned((p >> shift) & mask);
    };
    std::printf("%02x%02x%02x\n", channel(img->red_mask), channel(img->green_mask), channel(img->blue_mask));
  }
  XDestroyImage(img);
  XCloseDisplay(d);
  return status;
}
