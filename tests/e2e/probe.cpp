// probe: what the end-to-end tests read of the installer's pictures and window.
//   probe size FILE                        the PNG file's width and height
//   probe png FILE X,Y [X,Y...]            its pixels as rrggbb, one line each
//   probe window ID X,Y [X,Y...]           the same of an X11 window
//   probe ink png|window SRC X0 Y0 X1 Y1 RRGGBB
//                                          how many pixels of [X0, X1) x [Y0, Y1) differ from RRGGBB
//   probe differ FILE FILE                 how many pixels differ between two PNG files of one
//                                          size, and how many each holds
//   probe changes ID X0 Y0 X1 Y1 N         waits until the window's region has changed N times
//   probe urgent ID                        status 0 when the window asks for attention
//   probe unfocus                          takes the keyboard focus from every window
// Points are device pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Pixel = unsigned long;  // 0xrrggbb
using Reader = std::function<bool(int x0, int y0, int w, int h, std::vector<Pixel>& out)>;

[[noreturn]] void usage() {
  std::fprintf(stderr, "probe: see the head of probe.cpp for its commands\n");
  std::exit(2);
}

Display* display() {
  static Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "probe: no display\n");
    std::exit(1);
  }
  return d;
}

// The PNG file's width and height; nothing when it is no PNG file.
std::optional<std::pair<int, int>> pngSize(const char* file) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(file);
  std::optional<std::pair<int, int>> size;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    size.emplace(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
  cairo_surface_destroy(s);
  return size;
}

Reader pngReader(const char* file) {
  auto s = std::shared_ptr<cairo_surface_t>(cairo_image_surface_create_from_png(file), &cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "probe: %s: %s\n", file, cairo_status_to_string(cairo_surface_status(s.get())));
    std::exit(1);
  }
  return [s](int x0, int y0, int w, int h, std::vector<Pixel>& out) {
    const int width = cairo_image_surface_get_width(s.get()), height = cairo_image_surface_get_height(s.get());
    if (x0 < 0 || y0 < 0 || x0 + w > width || y0 + h > height) return false;
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    out.clear();
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        std::uint32_t v;
        std::memcpy(&v, data + y * stride + 4 * x, 4);
        out.push_back(v & 0xffffff);
      }
    return true;
  };
}

// The window's pixels in any visual: each channel found through the image's masks.
Reader windowReader(const char* id) {
  const Window win = std::strtoul(id, nullptr, 0);
  return [win](int x0, int y0, int w, int h, std::vector<Pixel>& out) {
    XImage* im = XGetImage(display(), win, x0, y0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!im) return false;
    auto channel = [](unsigned long p, unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) mask >>= 1, ++shift;
      return (p >> shift) & mask;
    };
    out.clear();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(im, x, y);
        out.push_back(channel(p, im->red_mask) << 16 | channel(p, im->green_mask) << 8 | channel(p, im->blue_mask));
      }
    XDestroyImage(im);
    return true;
  };
}

Reader reader(const std::string& kind, const char* src) {
  if (kind == "png") return pngReader(src);
  if (kind == "window") return windowReader(src);
  usage();
}

int points(const Reader& read, int argc, char** argv) {
  std::vector<Pixel> px;
  for (int i = 0; i < argc; ++i) {
    int x, y;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2 || !read(x, y, 1, 1, px)) {
      std::fprintf(stderr, "probe: no pixel at %s\n", argv[i]);
      return 1;
    }
    std::printf("%06lx\n", px[0]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  const std::string cmd = argv[1];
  if (cmd == "size" && argc == 3) {
    const auto size = pngSize(argv[2]);
    if (!size) return 1;
    std::printf("%d %d\n", size->first, size->second);
    return 0;
  }
  if ((cmd == "png" || cmd == "window") && argc >= 4) return points(reader(cmd, argv[2]), argc - 3, argv + 3);
  if (cmd == "differ" && argc == 4) {
    const auto size = pngSize(argv[2]);
    std::vector<Pixel> a, b;
    if (!size || pngSize(argv[3]) != size) return 1;
    const auto [w, h] = *size;
    if (!pngReader(argv[2])(0, 0, w, h, a) || !pngReader(argv[3])(0, 0, w, h, b)) return 1;
    long n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    std::printf("%ld %ld\n", n, long(a.size()));
    return 0;
  }
  if (cmd == "ink" && argc == 9) {
    const int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]), x1 = std::atoi(argv[6]), y1 = std::atoi(argv[7]);
    const Pixel back = std::strtoul(argv[8], nullptr, 16);
    std::vector<Pixel> px;
    if (x1 <= x0 || y1 <= y0 || !reader(argv[2], argv[3])(x0, y0, x1 - x0, y1 - y0, px)) return 1;
    long n = 0;
    for (Pixel p : px) n += p != back;
    std::printf("%ld\n", n);
    return 0;
  }
  if (cmd == "changes" && argc == 8) {
    const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), x1 = std::atoi(argv[5]), y1 = std::atoi(argv[6]);
    int left = std::atoi(argv[7]);
    Reader read = windowReader(argv[2]);
    std::vector<Pixel> last, now;
    if (x1 <= x0 || y1 <= y0 || !read(x0, y0, x1 - x0, y1 - y0, last)) return 1;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); left > 0;) {
      if (std::chrono::steady_clock::now() > end) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!read(x0, y0, x1 - x0, y1 - y0, now)) return 1;
      if (now != last) {
        --left;
        last.swap(now);
      }
    }
    return 0;
  }
  if (cmd == "urgent" && argc == 3) {
    XWMHints* h = XGetWMHints(display(), std::strtoul(argv[2], nullptr, 0));
    const bool urgent = h && (h->flags & XUrgencyHint);
    if (h) XFree(h);
    return urgent ? 0 : 1;
  }
  if (cmd == "unfocus" && argc == 2) {
    XSetInputFocus(display(), None, RevertToNone, CurrentTime);
    XSync(display(), False);
    return 0;
  }
  usage();
}
