// The platform layer: frame images, the desktop scale, and the loop, both without a display and
// as a real window under Xvfb driven by xdotool.
#include <gtest/gtest.h>
// Xlib's macros come after the test framework, which uses some of their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "env_var.h"
#include "gfx/gfx.h"
#include "scratch.h"
#include "sdl_events.h"

extern char** environ;

// Leaks inside the system libraries under SDL, not ours: its D-Bus connection, and the title
// property it converts through Xlib. Naming the latter takes full stacks through libX11.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:_Xutf8TextListToTextProperty\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using namespace std::chrono_literals;

// A private X server on a free display, gone with the object.
class Xvfb {
 public:
  explicit Xvfb(int depth = 24) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::string screen = "1600x1000x" + std::to_string(depth);
    // -noreset: else the server starts over whenever its last client leaves (a look with
    // xdotool, say), and a window connecting then is refused.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    // Not the test's output: a server outliving a crashed test must not keep ctest waiting.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (pid_ && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayPtr openDisplay(const std::string& name) { return {XOpenDisplay(name.c_str()), &XCloseDisplay}; }

// What desktops write with xrdb: the resource database on the root window.
void setResources(Display* d, const char* text) {
  Atom rm = XInternAtom(d, "RESOURCE_MANAGER", False);
  if (text)
    XChangeProperty(d, DefaultRootWindow(d), rm, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
  else
    XDeleteProperty(d, DefaultRootWindow(d), rm);
  XSync(d, False);
}

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Bounds, not pauses: generous, for a loaded two-core machine running sanitized builds.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The id of the window on `display` whose name holds `name`, asked again and again until it
// shows; empty when it never does.
std::string findWindow(const std::string& display, const std::string& name) {
  std::string id;
  waitFor([&] {
    return !(id = run("DISPLAY=" + display + " xdotool search --name '" + name + "' 2>/dev/null")).empty();
  });
  return id;
}

// A game whose steps a test scripts; it stops by itself after `limit` updates.
struct Scripted : gfx::Game {
  std::string calls;  // L, U and D for Layout, Update and Draw
  std::pair<int, int> size{-1, -1};
  std::pair<int, int> drawn;
  std::function<bool(int)> onUpdate = [](int) { return false; };
  std::function<gfx::Bands(int)> onStale = [](int) { return gfx::Bands{gfx::Rows::all()}; };
  std::function<void(gfx::Image&)> onDraw = [](gfx::Image&) {};
  std::atomic<int> updates = 0;
  int limit = 300;
  std::atomic<bool> stop = false;  // ends the loop at its next update

  std::pair<int, int> Layout(int ow, int oh) override {
    calls += 'L';
    return size.first < 0 ? std::pair{int(ow * gfx::DeviceScaleFactor()), int(oh * gfx::DeviceScaleFactor())} : size;
  }
  std::optional<gfx::Termination> Update() override {
    calls += 'U';
    int n = ++updates;
    if (onUpdate(n) || n >= limit || stop) return gfx::Termination{};
    return {};
  }
  gfx::Bands Stale() override { return onStale(updates); }
  void Draw(gfx::Image& dst) override {
    calls += 'D';
    drawn = {dst.width(), dst.height()};
    onDraw(dst);
  }
};

class Headless : public ::testing::Test {
 protected:
  EnvVar video{"SDL_VIDEODRIVER", "dummy"};
  EnvVar display{"DISPLAY", std::nullopt};
  EnvVar gdkScale{"GDK_SCALE", std::nullopt};
};

// The settings of a window on the private X server `x`.
struct OnXvfb {
  explicit OnXvfb(const Xvfb& x) : display("DISPLAY", x.name()) {}
  EnvVar display;
  EnvVar video{"SDL_VIDEODRIVER", "x11"};
  EnvVar gdkScale{"GDK_SCALE", std::nullopt};
};

// Runs `g` in its window while `drive` works it from a thread of its own. `drive` returns what
// went wrong, empty when nothing did; a failure ends the loop at its next update, so that the
// test does not hang. (An SDL event pushed from there could come before the loop has started SDL.)
void runDriven(Scripted& g, const gfx::Window& window, const std::function<std::string()>& drive) {
  std::string failure;
  std::thread driver([&] {
    failure = drive();
    if (!failure.empty()) g.stop = true;
  });
  auto err = gfx::RunGame(g, window);
  driver.join();
  ASSERT_FALSE(err) << err->text;
  EXPECT_EQ(failure, "");
}

// The window's property `name`: its type, and its bytes as text.
std::pair<Atom, std::string> propertyOf(Display* d, Window win, Atom name) {
  Atom type = None;
  int format;
  unsigned long count, after;
  unsigned char* value = nullptr;
  XGetWindowProperty(d, win, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &value);
  std::string text = value ? std::string(reinterpret_cast<char*>(value), count) : "";
  if (value) XFree(value);
  return {type, text};
}

// The window's pixel at (x, y), as the X server holds it: 0xRRGGBB at 24 bits.
unsigned long pixelAt(Display* d, Window win, int x, int y) {
  XImage* im = XGetImage(d, win, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!im) return 0ul;
  unsigned long v = XGetPixel(im, 0, 0) & 0xffffff;
  XDestroyImage(im);
  return v;
}

}  // namespace

TEST(Image, PixelsBackAndPNG) {
  gfx::Image img(40, 30);
  EXPECT_EQ(img.width(), 40);
  EXPECT_EQ(img.height(), 30);
  cairo_set_source_rgb(img.cr(), 0x30 / 255.0, 0x80 / 255.0, 1);
  cairo_rectangle(img.cr(), 10, 5, 20, 10);
  cairo_fill(img.cr());
  EXPECT_EQ(img.at(10, 5), (gfx::Color{0x30, 0x80, 0xff, 255}));
  EXPECT_EQ(img.at(9, 5), (gfx::Color{0, 0, 0, 255}));

  Scratch dir;
  auto path = (dir / "frame.png").string();
  ASSERT_FALSE(img.savePNG(path));
  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  gfx::Image read(back);
  cairo_surface_destroy(back);
  EXPECT_EQ(read.width(), 40);
  EXPECT_EQ(read.at(29, 14), (gfx::Color{0x30, 0x80, 0xff, 255}));
  EXPECT_TRUE(img.savePNG((dir / "missing" / "frame.png").string()));
}

TEST(DesktopScale, XftDpiThenGdkScaleThenOne) {
  Xvfb x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  auto d = openDisplay(x.name());
  ASSERT_TRUE(d);
  const struct {
    const char* resources;
    const char* gdkScale;
    bool display;
    double scale;
  } cases[] = {
      {"Xft.dpi:\t144\n", nullptr, true, 1.5},
      {"Xft.antialias:\t1\nXft.dpi:\t192\n", "3", true, 2},
      {"Xcursor.size:\t24\n", "2", true, 2},
      {nullptr, nullptr, true, 1},
      {"Xft.dpi:\tlarge\n", "2", true, 2},
      {"Xft.dpi:\t0\n", nullptr, true, 1},
      {"Xft.dpi:\t120\n", "1.5", false, 1.5},
      {nullptr, "wide", true, 1},
      // Held to 1 to 4: a tiny scale makes a window too small to use, a huge one overflows.
      {"Xft.dpi:\t48\n", nullptr, true, 1},
      {"Xft.dpi:\t960000000000\n", nullptr, true, 4},
      {"Xft.dpi:\t384\n", nullptr, true, 4},
      {nullptr, "0.01", false, 1},
      {nullptr, "1e10", false, 4},
      {nullptr, "inf", false, 4},
      {nullptr, "nan", false, 1},
      {nullptr, "3.5", false, 3.5},
  };
  EnvVar display("DISPLAY", std::nullopt), gdkScale("GDK_SCALE", std::nullopt);
  for (const auto& c : cases) {
    setResources(d.get(), c.resources);
    display.set(c.display ? std::optional(x.name()) : std::nullopt);
    gdkScale.set(c.gdkScale ? std::optional<std::string>(c.gdkScale) : std::nullopt);
    EXPECT_DOUBLE_EQ(gfx::DesktopScale(), c.scale)
        << (c.resources ? c.resources : "no resources") << " GDK_SCALE " << (c.gdkScale ? c.gdkScale : "unset");
  }
}

TEST_F(Headless, LayoutFirstThenUpdateAndAtMostOneFramePerUpdate) {
  gdkScale.set("2");
  Scripted g;
  g.limit = 5;
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 300, 200}));
  EXPECT_EQ(g.calls, "LUDLUDLUDLUDLU");
  EXPECT_EQ(gfx::DeviceScaleFactor(), 2);
  EXPECT_EQ(g.drawn, (std::pair{600, 400}));
}

// Paints the whole image in one colour.
void fill(gfx::Image& dst, std::uint32_t rgb) {
  cairo_set_source_rgb(dst.cr(), (rgb >> 16) / 255.0, (rgb >> 8 & 0xff) / 255.0, (rgb & 0xff) / 255.0);
  cairo_paint(dst.cr());
}

gfx::Color color(std::uint32_t rgb) {
  return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

TEST_F(Headless, DrawsTheStaleRowsAndAfterInputOnly) {
  // What Stale answers before update n's frame, and what that frame paints.
  const struct {
    gfx::Bands stale;
    std::uint32_t paint;
    bool press;  // a press pushed during the update: the next frame is drawn whole
  } steps[] = {
      {{gfx::Rows::all()}, 0x102030, false},              // 1: the first frame, drawn and shown whole
      {{}, 0, false},                                     // 2: nothing stale, nothing drawn
      {{{50, 50}}, 0, false},                             // 3: an empty band is nothing either
      {{{10, 20}}, 0x405060, false},                      // 4: rows 10 to 19 only
      {{{-5, 3}}, 0x102030, false},                       // 5: clamped; drawn the same: nothing shown
      {{{90, 500}}, 0x708090, true},                      // 6: rows 90 to 99
      {{}, 0xa0b0c0, false},                              // 7: after the press, whole, though nothing is stale
      {{}, 0, false},                                     // 8
      {{{60, 65}, {30, 32}, {63, 68}}, 0xc0d0e0, false},  // 9: rows 30, 31 and 60 to 67
  };
  const int n = int(std::size(steps));
  Scripted g;
  std::vector<std::string> frames;  // what each Draw found in the image, left from the frames before
  std::vector<gfx::Shown> shown;
  g.onUpdate = [&](int u) {
    shown.push_back(gfx::shown());
    if (u <= n && steps[u - 1].press) {
      pushMouse(SDL_MOUSEBUTTONDOWN, 5, 5);
      pushMouse(SDL_MOUSEBUTTONUP, 5, 5);
    }
    // A move is the game's to judge: its Stale says nothing is stale, so nothing is drawn.
    if (u == 2) pushMouse(SDL_MOUSEMOTION, 20, 30);
    return u > n;
  };
  g.onStale = [&](int u) { return steps[u - 1].stale; };
  g.onDraw = [&](gfx::Image& dst) {
    auto name = [&](int y) {
      gfx::Color c = dst.at(0, y);
      return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    frames.push_back(name(5) + " " + name(15) + " " + name(95));
    fill(dst, steps[g.updates - 1].paint);
  };
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 50, 100}));
  EXPECT_EQ(g.calls, "LUDLULULUDLUDLUDLUDLULUDLU");
  EXPECT_EQ(frames,
            (std::vector<std::string>{"0,0,0 0,0,0 0,0,0", "16,32,48 16,32,48 16,32,48", "16,32,48 64,80,96 16,32,48",
                                      "16,32,48 64,80,96 16,32,48", "16,32,48 64,80,96 112,128,144",
                                      "160,176,192 160,176,192 160,176,192"}));
  // Draws, frames sent and rows sent, as the updates after each frame saw them.
  auto counts = [&](int u) { return std::vector<std::int64_t>{shown[u].draws, shown[u].presents, shown[u].rows}; };
  EXPECT_EQ(counts(1), (std::vector<std::int64_t>{1, 1, 100}));
  EXPECT_EQ(counts(3), (std::vector<std::int64_t>{1, 1, 100}));
  EXPECT_EQ(counts(4), (std::vector<std::int64_t>{2, 2, 110}));
  EXPECT_EQ(counts(5), (std::vector<std::int64_t>{3, 2, 110}));
  EXPECT_EQ(counts(6), (std::vector<std::int64_t>{4, 3, 120}));
  EXPECT_EQ(counts(7), (std::vector<std::int64_t>{5, 4, 220}));
  EXPECT_EQ(counts(8), (std::vector<std::int64_t>{5, 4, 220}));
  EXPECT_EQ(counts(9), (std::vector<std::int64_t>{6, 5, 230}));
}

TEST_F(Headless, DrawsOnTheSmallerOfLayoutAndWindow) {
  for (auto size : {std::pair{100, 50}, std::pair{2000, 100}}) {
    Scripted g;
    g.limit = 2;
    g.size = size;
    ASSERT_FALSE(gfx::RunGame(g, {"headless", 300, 200}));
    EXPECT_EQ(g.drawn, (std::pair{std::min(size.first, 300), std::min(size.second, 200)}));
  }
}

TEST_F(Headless, PressesCountedInUpdates) {
  // Events pushed during update n are polled before update n + 1.
  const struct {
    std::vector<Uint32> events;
    int heldNext;
  } steps[] = {
      {{}, 0},
      {{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}, 1},  // press and release between two updates
      {{}, 0},
      {{SDL_MOUSEBUTTONDOWN}, 1},
      {{}, 2},
      {{}, 3},
      {{SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN}, 1},  // let go and pressed again: a fresh press
      {{SDL_MOUSEBUTTONUP}, 0},
      {{}, 0},
  };
  const int n = int(std::size(steps));
  std::vector<int> seen;
  Scripted g;
  g.onUpdate = [&](int u) {
    seen.push_back(gfx::MouseButtonPressDuration());
    if (u <= n)
      for (Uint32 t : steps[u - 1].events) pushMouse(t);
    // The right button is no press at all.
    pushMouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT);
    return u > n;
  };
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 100, 100}));
  ASSERT_EQ(seen.size(), std::size_t(n + 1));
  EXPECT_EQ(seen[0], 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(seen[i + 1], steps[i].heldNext) << "after step " << i;
}

// Each update sees the keys pressed since the one before, and only those; a key press draws
// nothing unless the game says its frame changed. Key repeats say so.
TEST_F(Headless, KeysBelongToTheUpdateAfterThem) {
  auto key = [](SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  using gfx::Key;
  std::vector<std::vector<gfx::Keystroke>> seen;
  Scripted g;
  g.onStale = [](int) { return gfx::Bands{}; };
  g.onUpdate = [&](int u) {
    seen.push_back(gfx::KeysPressed());
    if (u == 2) {
      key(SDLK_DOWN);
      key(SDLK_DOWN, KMOD_NONE, 1);
      key(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT);
      key(SDLK_c, KMOD_LCTRL | KMOD_LALT);  // another command
    }
    return u > 4;
  };
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 100, 100}));
  const std::vector<gfx::Keystroke> typed = {{Key::down}, {Key::down, false, true}, {Key::copy, true}};
  EXPECT_EQ(seen, (std::vector<std::vector<gfx::Keystroke>>{{}, {}, typed, {}, {}}));
  EXPECT_EQ(g.calls.find('D'), g.calls.rfind('D')) << "drawn again after the keys: " << g.calls;
}

TEST_F(Headless, CursorFollowsTheMouseEvents) {
  std::vector<std::pair<double, double>> seen;
  Scripted g;
  g.onUpdate = [&](int u) {
    seen.push_back(gfx::CursorPosition());
    if (u == 1) pushMouse(SDL_MOUSEMOTION, 123, 45);
    if (u == 2) pushMouse(SDL_MOUSEBUTTONDOWN, 7, 8);
    gfx::SetCursorShape(u % 2 ? gfx::Cursor::hand : gfx::Cursor::arrow);  // no cursors here: no harm
    return u == 3;
  };
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 200, 100}));
  EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{0, 0}, {123, 45}, {7, 8}}));
}

TEST_F(Headless, CloseRequestIsTheGamesToHandle) {
  Scripted g;
  bool sawClose = false;
  g.onUpdate = [&](int u) {
    if (u == 2) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
    sawClose = gfx::IsWindowBeingClosed();
    return sawClose;
  };
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 100, 100}));
  EXPECT_TRUE(sawClose);
  EXPECT_EQ(g.updates, 3);

  // Unhandled, the close ends the loop before another update.
  Scripted h;
  h.onUpdate = [&](int u) {
    if (u == 2) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
    return false;
  };
  gfx::Window w{"headless", 100, 100};
  w.closeHandled = false;
  ASSERT_FALSE(gfx::RunGame(h, w));
  EXPECT_EQ(h.updates, 2);
}

TEST_F(Headless, NoVideoIsAnError) {
  video.set("no-such-driver");
  Scripted g;
  auto err = gfx::RunGame(g, {"headless", 100, 100});
  ASSERT_TRUE(err);
  EXPECT_NE(err->text.find("starting the video"), std::string::npos) << err->text;
  EXPECT_EQ(g.updates, 0);
}

TEST(Window, RealWindowUnderXvfb) {
  Xvfb x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  auto d = openDisplay(x.name());
  ASSERT_TRUE(d);
  setResources(d.get(), "Xft.dpi:\t144\n");
  OnXvfb on(x);
  const std::string title = "Cobalt Verge — récomp ✓";

  struct Seen {
    std::atomic<int> press{0}, heldMost{0}, released{0};
    std::atomic<int> pressX{-1}, pressY{-1};
    std::atomic<bool> closing{false};
  } seen;
  Scripted g;
  g.limit = 30 * 30;
  g.onUpdate = [&](int) {
    int held = gfx::MouseButtonPressDuration();
    auto [cx, cy] = gfx::CursorPosition();
    if (held == 1 && !seen.press) {
      seen.pressX = int(cx);
      seen.pressY = int(cy);
    }
    if (held == 1) ++seen.press;
    if (held > seen.heldMost) seen.heldMost = held;
    if (held == 0 && seen.heldMost > 1) seen.released = 1;
    seen.closing = gfx::IsWindowBeingClosed();
    gfx::SetCursorShape(held ? gfx::Cursor::hand : gfx::Cursor::arrow);
    return bool(seen.closing);
  };
  g.onDraw = [](gfx::Image& dst) {
    cairo_set_source_rgb(dst.cr(), 0x30 / 255.0, 0x80 / 255.0, 1);
    cairo_paint(dst.cr());
    cairo_set_source_rgb(dst.cr(), 1, 1, 1);
    cairo_rectangle(dst.cr(), 0, 0, 10, 10);
    cairo_fill(dst.cr());
  };

  runDriven(g, {title, 900, 580}, [&]() -> std::string {
    auto dd = openDisplay(x.name());
    std::string id = findWindow(x.name(), "Cobalt Verge");
    if (id.empty() || id.find('\n') != std::string::npos) return "window not found: " + id;
    Window win = std::stoul(id);

    XWindowAttributes attrs{};
    XGetWindowAttributes(dd.get(), win, &attrs);
    if (attrs.width != 1350 || attrs.height != 870)
      return "window is " + std::to_string(attrs.width) + "x" + std::to_string(attrs.height);
    // The title as desktops show it: UTF-8 in _NET_WM_NAME; and in WM_NAME, for what reads only that.
    const std::pair shown{XInternAtom(dd.get(), "UTF8_STRING", False), title};
    auto titled = [&](Atom name) { return propertyOf(dd.get(), win, name) == shown; };
    if (!waitFor([&] { return titled(XInternAtom(dd.get(), "_NET_WM_NAME", False)); }))
      return "title: " + run("DISPLAY=" + x.name() + " xprop -id " + id);
    if (!titled(XA_WM_NAME) || !titled(XA_WM_ICON_NAME))
      return "WM_NAME or WM_ICON_NAME: " + run("DISPLAY=" + x.name() + " xprop -id " + id);

    // What Draw painted reaches the window.
    if (!waitFor(
            [&] { return pixelAt(dd.get(), win, 500, 400) == 0x3080ff && pixelAt(dd.get(), win, 5, 5) == 0xffffff; }))
      return "frame not shown";

    run("DISPLAY=" + x.name() + " xdotool mousemove --window " + id + " 150 75 click 1");
    if (!waitFor([&] { return seen.press > 0; })) return "click not seen";
    run("DISPLAY=" + x.name() + " xdotool mousedown 1");
    if (!waitFor([&] { return seen.heldMost >= 3; })) return "holding not seen";
    run("DISPLAY=" + x.name() + " xdotool mouseup 1");
    if (!waitFor([&] { return bool(seen.released); })) return "release not seen";

    // A window manager's close request.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(dd.get(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dd.get(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dd.get(), win, False, NoEventMask, &e);
    XFlush(dd.get());
    return "";
  });
  EXPECT_TRUE(seen.closing);
  EXPECT_EQ(seen.press, 2);  // the click, then the long press
  EXPECT_EQ(seen.pressX, 150);
  EXPECT_EQ(seen.pressY, 75);
  EXPECT_GE(seen.heldMost, 3);
  EXPECT_DOUBLE_EQ(gfx::DeviceScaleFactor(), 1.5);
}

TEST(Window, SixteenBitDisplayGetsConvertedFrames) {
  Xvfb x(16);
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  OnXvfb on(x);
  Scripted g;
  std::atomic<bool> done = false;
  g.onUpdate = [&](int) { return bool(done); };
  g.onDraw = [](gfx::Image& dst) {
    cairo_set_source_rgb(dst.cr(), 0x30 / 255.0, 0x80 / 255.0, 1);
    cairo_paint(dst.cr());
  };
  unsigned long seenPixel = 0;
  std::string id;
  std::thread driver([&] {
    auto dd = openDisplay(x.name());
    id = findWindow(x.name(), "sixteen");
    if (!id.empty() && id.find('\n') == std::string::npos) {
      waitFor([&] {
        seenPixel = pixelAt(dd.get(), std::stoul(id), 20, 20);
        return seenPixel == 0x341f;  // 0x3080ff in five, six and five bits
      });
    }
    done = true;
  });
  auto err = gfx::RunGame(g, {"sixteen bits", 200, 100});
  driver.join();
  ASSERT_FALSE(err) << err->text;
  EXPECT_EQ(id.find('\n'), std::string::npos) << id;
  EXPECT_FALSE(id.empty()) << "window not found";
  EXPECT_EQ(seenPixel, 0x341fu);
}

TEST(Window, TitleFocusAndAttention) {
  Xvfb x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  OnXvfb on(x);
  const std::string progress = "42% \u00b7 Cobalt Verge \u2014 r\u00e9comp";

  // Steps the driver asks the loop for, one at a time: 1 the new title, 2 and 4 a request for
  // attention, 5 the end.
  std::atomic<int> ask = 0;
  std::atomic<bool> focused = false;
  Scripted g;
  g.limit = 30 * 60;
  g.onUpdate = [&](int) {
    focused = gfx::IsWindowFocused();
    switch (ask.exchange(0)) {
      case 1: gfx::SetWindowTitle(progress); break;
      case 2:
      case 4: gfx::RequestAttention(); break;
      case 5: return true;
    }
    return false;
  };

  runDriven(g, {"attention", 300, 200}, [&]() -> std::string {
    auto dd = openDisplay(x.name());
    std::string id = findWindow(x.name(), "attention");
    if (id.empty() || id.find('\n') != std::string::npos) return "window not found: " + id;
    Window win = std::stoul(id);
    const std::pair shown{XInternAtom(dd.get(), "UTF8_STRING", False), progress};
    auto title = [&] { return propertyOf(dd.get(), win, XInternAtom(dd.get(), "_NET_WM_NAME", False)); };
    auto urgent = [&] {
      XWMHints* h = XGetWMHints(dd.get(), win);
      bool u = h && (h->flags & XUrgencyHint);
      if (h) XFree(h);
      return u;
    };

    ask = 1;
    if (!waitFor([&] { return title() == shown; })) return "title is " + title().second;
    // Without a window manager the new window takes the focus; the user turns away.
    XSetInputFocus(dd.get(), None, RevertToNone, CurrentTime);
    XSync(dd.get(), False);
    if (!waitFor([&] { return !focused; })) return "loss of focus not seen";
    if (urgent()) return "urgent before the request";
    ask = 2;
    if (!waitFor(urgent)) return "no urgency hint while unfocused";

    // Focus clears the request, and a request while focused asks for nothing.
    XSetInputFocus(dd.get(), win, RevertToParent, CurrentTime);
    XSync(dd.get(), False);
    if (!waitFor([&] { return bool(focused); })) return "focus not seen";
    if (!waitFor([&] { return !urgent(); })) return "urgency hint stays after focus";
    ask = 4;
    if (!waitFor([&] { return ask == 0; })) return "request not taken";
    const int taken = g.updates;
    waitFor([&] { return g.updates >= taken + 5; });  // nothing is to come of it
    if (urgent()) return "urgency hint while focused";
    ask = 5;
    return "";
  });
}

// The keys typed into the window come to the updates as presses the screens know, others not at
// all; Alt+F4 closes the window, as a window manager would have it.
TEST(Window, KeysTypedAndAltF4) {
  Xvfb x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  OnXvfb on(x);
  using gfx::Key;
  std::mutex mu;
  std::vector<gfx::Keystroke> keys;
  std::atomic<bool> focused = false, closed = false;
  Scripted g;
  g.limit = 30 * 60;
  g.onUpdate = [&](int) {
    focused = gfx::IsWindowFocused();
    std::scoped_lock lock(mu);
    keys.insert(keys.end(), gfx::KeysPressed().begin(), gfx::KeysPressed().end());
    closed = gfx::IsWindowBeingClosed();
    return bool(closed);
  };

  runDriven(g, {"keys", 300, 200}, [&]() -> std::string {
    if (findWindow(x.name(), "keys").empty()) return "window not found";
    if (!waitFor([&] { return bool(focused); })) return "the window never had the focus";
    run("DISPLAY=" + x.name() +
        " xdotool key Tab shift+Tab Return KP_Enter space Escape Left Right Up Down a ctrl+Tab alt+Return ctrl+c ctrl+v");
    const std::vector<gfx::Keystroke> want = {{Key::tab},   {Key::tab, true}, {Key::enter}, {Key::enter},
                                              {Key::space}, {Key::escape},    {Key::left},  {Key::right},
                                              {Key::up},    {Key::down},      {Key::copy},  {Key::paste}};
    auto got = [&] {
      std::scoped_lock lock(mu);
      return keys;
    };
    if (!waitFor([&] { return got().size() >= want.size(); })) return "keys missing: " + std::to_string(got().size());
    if (got() != want) return "not the keys typed";
    run("DISPLAY=" + x.name() + " xdotool key alt+F4");
    if (!waitFor([&] { return bool(closed); })) return "Alt+F4 did not close";
    return "";
  });
  EXPECT_TRUE(closed);
}

// What the window copies, xclip pastes; what xclip copies, the window reads back.
TEST(Window, ClipboardBothWaysWithAnotherProgram) {
  Xvfb x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  OnXvfb on(x);
  const std::string copied = "Setup stopped: the disc is scratched \u00e9\u00df \u65e5\u672c",
                    pasted = "from xclip \u2713";
  std::string readBack;
  Failure copyResult;
  std::atomic<int> ask = 0;  // 1 copy, 2 read the clipboard, 3 the end
  std::atomic<bool> done = false;
  Scripted g;
  g.limit = 30 * 60;
  g.onUpdate = [&](int) {
    switch (ask.exchange(0)) {
      case 1: copyResult = gfx::SetClipboardText(copied); break;
      case 2: readBack = gfx::ClipboardText(); break;
      case 3: return true;
    }
    done = true;
    return false;
  };
  auto xdo = [&](const std::string& args) { return run("DISPLAY=" + x.name() + " " + args); };
  // Runs step `what` at the next update and waits until it has.
  auto asked = [&](int what) {
    done = false;
    ask = what;
    return waitFor([&] { return ask == 0 && done; });
  };

  runDriven(g, {"clipboard", 300, 200}, [&]() -> std::string {
    if (findWindow(x.name(), "clipboard").empty()) return "window not found";
    if (!asked(1)) return "copy not asked";
    if (copyResult) return "copying: " + copyResult->text;
    // The claim on the clipboard reaches the X server when the loop next reads its events.
    const int copiedAt = g.updates;
    waitFor([&] { return g.updates > copiedAt + 1; });
    std::string shown = xdo("xclip -o -selection clipboard -t UTF8_STRING");
    if (shown != copied) return "xclip reads " + shown;

    // xclip stays on as the clipboard's owner until the X server goes.
    xdo("printf %s '" + pasted + "' | xclip -i -selection clipboard -t UTF8_STRING >/dev/null 2>&1");
    if (!asked(2)) return "paste not asked";
    if (readBack != pasted) return "the clipboard holds " + readBack;
    ask = 3;
    return "";
  });
}

TEST_F(Headless, TitleAndAttentionNeedNoDisplay) {
  Scripted g;
  g.onUpdate = [](int u) {
    gfx::SetWindowTitle("50% \u00b7 headless");
    gfx::RequestAttention();
    return u == 3;
  };
  ASSERT_FALSE(gfx::RunGame(g, {"headless", 100, 100}));
  EXPECT_EQ(gfx::input().title, "50% \u00b7 headless");
  EXPECT_FALSE(gfx::IsWindowFocused());
}

namespace {

// A frame in which only some rows change reaches the window as those rows; one unmapped and
// mapped again is sent whole.
void sendsTheChangedRows(int depth) {
  Xvfb x(depth);
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  OnXvfb settings(x);
  // The frame: blue, and rows 40 to 59 orange or green by turns each time the driver asks.
  constexpr std::uint32_t blue = 0x3080ff, orange = 0xff8030, green = 0x30ff80;
  std::atomic<int> asked = 0;
  std::atomic<bool> done = false;
  std::atomic<std::int64_t> rows = 0, presents = 0;
  int band = 0;  // the request drawn
  Scripted g;
  g.limit = 30 * 60;
  g.onUpdate = [&](int) {
    rows = gfx::shown().rows;
    presents = gfx::shown().presents;
    return bool(done);
  };
  g.onStale = [&](int) {
    if (band == asked) return gfx::Bands{};
    band = asked;
    return gfx::Bands{{40, 60}};
  };
  g.onDraw = [&](gfx::Image& dst) {
    fill(dst, blue);
    if (band) {
      std::uint32_t c = band % 2 ? orange : green;
      cairo_set_source_rgb(dst.cr(), (c >> 16) / 255.0, (c >> 8 & 0xff) / 255.0, (c & 0xff) / 255.0);
      cairo_rectangle(dst.cr(), 0, 40, 200, 20);
      cairo_fill(dst.cr());
    }
  };
  SCOPED_TRACE(std::to_string(depth) + " bits");
  runDriven(g, {"partial", 200, 100}, [&]() -> std::string {
    auto dd = openDisplay(x.name());
    std::string id = findWindow(x.name(), "partial");
    if (id.empty() || id.find('\n') != std::string::npos) return "window not found: " + id;
    Window win = std::stoul(id);
    auto pixel = [&](int px, int py) { return pixelAt(dd.get(), win, px, py); };
    // At 16 bits: five, six and five bits of red, green and blue.
    auto seen = [&](std::uint32_t c) {
      return depth == 24 ? c : (c >> 19) << 11 | (c >> 10 & 0x3f) << 5 | (c >> 3 & 0x1f);
    };
    auto shows = [&](std::uint32_t inBand) {
      return pixel(5, 39) == seen(blue) && pixel(150, 40) == seen(inBand) && pixel(5, 59) == seen(inBand) &&
             pixel(5, 60) == seen(blue);
    };
    if (!waitFor([&] { return shows(blue); })) return "first frame not shown";
    // The first frame may be followed by the window's own events, each sending it whole again:
    // ask until one frame goes out alone.
    std::int64_t sent = 0;
    while (sent != 20 && asked < 20) {
      std::int64_t before = rows;
      ++asked;
      if (!waitFor([&] { return rows > before; })) return "rows not sent";
      sent = rows - before;
    }
    if (sent != 20) return "sent " + std::to_string(sent) + " rows";
    const std::uint32_t last = asked % 2 ? orange : green;
    if (!waitFor([&] { return shows(last); })) return "rows not shown";

    // Unmapped and mapped again the window has lost its pixels: the loop sends them all again.
    std::int64_t frames = presents;
    XUnmapWindow(dd.get(), win);
    XSync(dd.get(), False);
    XMapWindow(dd.get(), win);
    XSync(dd.get(), False);
    if (!waitFor([&] { return presents > frames && shows(last); })) return "not shown again";
    done = true;
    return "";
  });
}

}  // namespace

TEST(Window, SendsTheChangedRowsAndAllOfItWhenShownAgain) {
  for (int depth : {24, 16}) sendsTheChangedRows(depth);
}
