// app.h: the application record, its screens and clickable rectangles, and the frame loop.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "base/folders.h"
#include "gfx/gfx.h"
#include "gfx/palette.h"
#include "game/manifest.h"
#include "app/state.h"

struct buildRun;

struct FontSource;
struct Face;

enum screen { startScreen = 0, workScreen = 1, doneScreen = 2, failScreen = 3, chooseScreen = 4 };

struct rectangle {
  int minX = 0, minY = 0, maxX = 0, maxY = 0;  // half-open
  bool contains(int x, int y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }
  friend bool operator==(const rectangle&, const rectangle&) = default;
};

struct hit {
  rectangle r;
  std::function<void()> fn;
};

// The launchers of the build folder `dir` that the manifest's `play` pattern matches, sorted.
std::vector<std::string> launchersIn(const std::string& dir, const std::string& play);

struct App : gfx::Game {
  // Set at start-up, read-only afterwards.
  manifest m;
  std::string stPath;
  gfx::Color accent = rgb(0xd0342c);
  std::array<std::shared_ptr<FontSource>, 3> srcs;
  std::string title;  // the window's: the game's title, the program's name and version

  // The frame loop's own: read and written on the frame loop only.
  state st;
  std::string found;
  std::string msg;
  bool details = false;
  double k = 0;
  std::map<std::pair<int, int>, std::shared_ptr<Face>> faces;
  std::int64_t frame = 0;
  std::vector<hit> hits;
  std::vector<hit> nextHits;
  bool hover = false;
  std::string logPath;
  bool logLost = false;  // the last build's log could not be written in full
  std::vector<std::string> launchers;
  std::string shots;
  int shotN = 0;
  std::int64_t shotFrame = -1;  // the update whose scene was last captured
  bool quitting = false;
  screen taskbarScr = startScreen;   // the screen when the taskbar was last told
  std::string offerTag, offerLabel;  // the header's update offer, as last measured
  double offerWidth = 0;
  std::uint64_t acted = 0;  // actions run by Update: any of them may change what a frame shows
  std::chrono::steady_clock::time_point nextGameLook;  // when lookAtGame looks at the folder again

  // Logical rows [top, bottom) of the frame.
  struct band {
    double top = 0, bottom = 0;
  };
  // What the last Draw was drawn from, and what it said of the rows that show what, for Stale.
  struct drawnFrom {
    std::uint64_t changes = 0, output = 0, stepLine = 0, acted = 0;
    double k = 0;
    std::int64_t frame = 0;
    std::optional<band> moving;                                  // drawn from `frame`
    std::optional<band> outputRows;                              // where `lines` show; unsaid: anywhere
    std::optional<band> statusRows;                              // where `stepText` shows; unsaid: anywhere
    std::optional<std::chrono::steady_clock::time_point> until;  // when the frame changes by itself
    band untilRows;                                              // and where
    std::vector<std::pair<rectangle, bool>> probes;              // what it asked of the pointer
    std::optional<bool> gameShown;  // on the start screen: whether it showed the game as found
  };
  std::optional<drawnFrom> drawn;
  // The time a frame shows: when Stale looked at the clock for it, so that a second that ticks
  // in between is drawn by the frame that repaints it; else when Draw began.
  std::optional<std::chrono::steady_clock::time_point> lookedAt;  // for this update's frame
  std::chrono::steady_clock::time_point frameTime;

  // Shared with the background tasks: read and written only while holding mu.
  std::mutex mu;
  screen scr = startScreen;
  std::deque<std::string> lines{""};  // a deque, since the oldest lines go first
  std::int64_t step = 0, steps = 0;
  std::string stepText;
  double fetchShare = -1;  // the share of the archive downloaded, 0 to 1, for the title; -1: none
  std::chrono::steady_clock::time_point start;
  int pid = 0;
  std::string reason;
  std::string newTag, newURL;
  std::vector<std::function<void()>> later;
  std::uint64_t gen = 0;  // the current build's number; tasks of older builds are stale
  // Bumped with each write of the fields above, so that the frame loop draws it: `output` when out
  // changes only `lines`, `stepLine` when a download's progress changes only `stepText` and
  // `fetchShare`, `changes` for every other write. (An action queued in `later` changes
  // the frame when it runs: Update counts it in `acted`.)
  std::uint64_t changes = 0, output = 0, stepLine = 0;

  // The build task.
  struct buildTask {
    std::thread thread;
    std::shared_ptr<CancelFlag> cancel;  // raised by cancel, and when the task is waited for
    buildTask() = default;
    buildTask(buildTask&&) = default;
    buildTask& operator=(buildTask&&) = default;
    ~buildTask();  // raises cancel and waits for the thread
  };
  // The newest build's task; the frame loop's. Last: it goes first, while the fields its thread
  // uses still stand.
  buildTask task;

  // The frame loop.
  std::pair<int, int> Layout(int ow, int oh) override;
  std::optional<gfx::Termination> Update() override;
  gfx::Bands Stale() override;
  void Draw(gfx::Image& dst) override;
  // The window's title and attention request, from the screen and the build's progress.
  void taskbar();
  // Whether this Draw is the one that captures the screenshot mode's scene.
  bool captureDue() const;
  // Called by the running Draw, so that the frames after it repaint only the rows that change:
  // the logical rows [y, y + h) are drawn from `frame` and change with every update (the sweep);
  void redrawEachUpdate(double y, double h);
  // the frame changes by itself at `t`, in those rows (the elapsed time's next second);
  void redrawAt(std::chrono::steady_clock::time_point t, double y, double h);
  // `lines` show in those rows only; nowhere when h is 0. Unsaid, a change of them repaints all.
  void showOutputIn(double y, double h);
  // `stepText` shows in those rows only.
  void showStatusIn(double y, double h);

  // Start-up, state and launchers.
  std::string repoDir() const;
  void save();
  void findLaunchers();

  // The drawing kit.
  std::shared_ptr<Face> face(double size, int kind);
  void text(gfx::Image& dst, std::string_view s, double x, double y, double size, int kind, gfx::Color c);
  double width(std::string_view s, double size, int kind);
  std::vector<std::string> wrap(std::string_view s, double size, int kind, double w);
  std::string fit(std::string_view s, double size, int kind, double w);
  void rect(gfx::Image& dst, double x, double y, double w, double h, gfx::Color c);
  void round(gfx::Image& dst, double x, double y, double w, double h, double r, gfx::Color c);
  void dot(gfx::Image& dst, double x, double y, gfx::Color c);
  void button(gfx::Image& dst, double x, double y, double w, double h, std::string_view label, bool primary, bool on,
              std::function<void()> fn);
  void card(gfx::Image& dst, double y, double h, std::string_view label);
  // The pointer in whole logical units.
  std::pair<int, int> pointer() const;
  // Whether the pointer is in `r`: how a frame reads the pointer (buttons and tiles under it), and
  // the one way, so that Stale can tell whether a move of the pointer changes the frame.
  bool pointerIn(const rectangle& r);

  // The screens, drawn while Draw holds mu: nothing they call may take it.
  void drawHeader(gfx::Image& dst);
  void drawStart(gfx::Image& dst);
  void drawChoose(gfx::Image& dst);
  void drawWork(gfx::Image& dst);
  void drawDone(gfx::Image& dst);
  void drawFail(gfx::Image& dst);

  // Choosing folders and targets. pickFolder opens a folder dialog titled `heading` and returns
  // at once; `then` runs on the frame loop, through `later`, and only when a folder was chosen.
  void chooseGame();
  void chooseRoot();
  void pickFolder(std::string heading, std::function<void(std::string)> then);
  // Runs `apply`, a picked folder's change of `st`, now, or once a build's screens are left.
  void takeFolder(std::function<void()> apply);
  void toggle(const std::string& id);
  // Looks for the game where start-up does after the folder chosen before: a `game` folder in
  // the build folder, then the registry and Steam. Sets st.Game and `found` when it is there.
  bool lookForGame();
  // While the start screen shows, at most once a second: whether the game is there now, by the
  // game folder or by lookForGame where it is not. An answer other than the frame's is an action:
  // files put in place show without the pointer's help.
  void lookAtGame();

  // The build run.
  // The build run: out, setReason and finish act for `run`, and on the shared fields only while
  // `run` is the current build.
  void build();
  std::int64_t runBuild(buildRun& run);
  std::int64_t fetchSources(buildRun& run);
  // The recomp's own source at `commit`, then the manifest's.
  std::vector<source> buildSources() const;
  // Removes what earlier downloads left that no build of this installer resumes (start-up).
  void sweepDownloads() const;
  void out(std::string_view s, buildRun& run);
  void setReason(std::string s, buildRun& run);
  // A source's progress on the step line: `text`, and `share` of it downloaded (-1: not known).
  void showFetch(std::string text, double share, buildRun& run);
  void finish(std::int64_t code, buildRun& run);
  void cancel();
  // Stops the current build for Cancel and the window's close: raises its cancel flag and
  // stops its setup's whole tree, if one runs.
  void stopBuild();

  // Playing and shortcuts (opening a folder, file or page is `open` of play/play.h).
  void play(const std::string& path);
  void desktop();

  // The screenshot mode.
  void shotScene();
  void saveShot(const gfx::Image& img);
};
