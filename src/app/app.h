// app.h: the application record: start-up's facts, the saved state, the frame loop's own fields,
// the fields it shares with the background tasks, and the parts it holds (the kit, the build).
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/details_scroll.h"
#include "app/state.h"
#include "base/synchronized.h"
#include "game/manifest.h"
#include "gfx/gfx.h"
#include "gfx/kit.h"

enum screen { startScreen = 0, workScreen = 1, doneScreen = 2, failScreen = 3, chooseScreen = 4 };

// What the frame loop shares with the background tasks (the build, the release check, the folder
// dialogs), reached only through App::shared's lock. Each write bumps `output` when it changes
// only `lines`, `stepLine` when a download's progress changes only `stepText` and `fetchShare`,
// and `changes` otherwise, so that the frame loop draws it. (An action queued in `later` changes
// the frame when it runs: Update counts it in App::acted.)
struct Shared {
  screen scr = startScreen;           // written through App::show alone
  std::deque<std::string> lines{""};  // a deque, since the oldest lines go first
  std::uint64_t dropped = 0;          // lines of this build gone from the front of `lines`
  std::int64_t step = 0, steps = 0;
  std::string stepText;
  double fetchShare = -1;  // the share of the archive downloaded, 0 to 1, for the title; -1: none
  std::chrono::steady_clock::time_point start;
  int pid = 0;
  std::string reason;
  std::string newTag, newURL;
  std::vector<std::function<void()>> later;
  std::uint64_t gen = 0;  // the current build's number; tasks of older builds are stale
  std::uint64_t changes = 0, output = 0, stepLine = 0;
};

// The launchers of the build folder `dir` that the manifest's `play` pattern matches, sorted.
std::vector<std::string> launchersIn(const std::string& dir, const std::string& play);

// The build as the frame loop drives it; run/build.h has the real one.
class Builder {
 public:
  virtual ~Builder() = default;  // the real one raises its cancel flag and waits for its task
  // Builds the game in the build folder: the work screen, and a task that works from copies of
  // the folders and targets taken now.
  virtual void start() = 0;
  // Cancel: the start screen with its message, and the build stopped.
  virtual void cancel() = 0;
  // Stops the current build, for Cancel and the window's close: raises its cancel flag and
  // stops its setup's whole tree, if one runs.
  virtual void stop() = 0;
  // Waits for the current build's task to end, as it would without a cancel.
  virtual void wait() = 0;
};

// What presses hand on beyond the window: starting a launcher, the system's own program for a
// folder, file or page, desktop shortcuts. newApp plugs in the real ones; unset, nothing happens.
struct Effects {
  std::function<void(const std::string&)> play, open;
  std::function<void()> desktop;
};

// Logical rows [top, bottom) of the frame.
struct Band {
  double top = 0, bottom = 0;
};

// What a frame says of the rows that change without an action, so that the frames after it
// repaint only those.
struct RedrawNotes {
  std::optional<Band> moving;                                  // drawn from App::frame
  std::optional<Band> outputRows;                              // where `lines` show; unsaid: anywhere
  std::optional<Band> statusRows;                              // where `stepText` shows; unsaid: anywhere
  std::optional<std::chrono::steady_clock::time_point> until;  // when the frame changes by itself
  Band untilRows;                                              // and where

  // The logical rows [y, y + h) are drawn from the update's number (the sweep);
  void eachUpdate(double y, double h);
  // the frame changes by itself at `t`, in those rows (the elapsed time's next second);
  void at(std::chrono::steady_clock::time_point t, double y, double h);
  // `lines` show in those rows only; nowhere when h is 0.
  void outputIn(double y, double h);
  // `stepText` shows in those rows only.
  void statusIn(double y, double h);

  // On the start screen: whether it showed the game as found.
  std::optional<bool> gameShown;
};

// What the screens' presses ask for: App does it, through its parts.
class Actions {
 public:
  virtual void show(screen s) = 0;
  virtual void build() = 0;
  virtual void cancel() = 0;
  // Cancel's question before a build is stopped, and its answer to go on.
  virtual void askStop() = 0;
  virtual void keepBuilding() = 0;
  virtual void chooseGame() = 0;
  virtual void chooseRoot() = 0;
  virtual void toggle(const std::string& id) = 0;
  virtual void pickAll(bool all) = 0;  // every build target, or none
  virtual void toggleDetails() = 0;    // the work screen's output
  virtual void play(const std::string& launcher) = 0;
  virtual void desktop() = 0;
  virtual void open(const std::string& target) = 0;

 protected:
  ~Actions() = default;
};

// The header's update offer, as last measured.
struct OfferLabel {
  std::string tag, label;
  double width = 0;
};

// The screenshot mode's progress: `dir` empty when it is off.
struct ShotMode {
  std::string dir;
  int n = 0;                // the next scene
  std::int64_t frame = -1;  // the update whose scene was last captured
};

struct App : gfx::Game, Actions {
  // Set at start-up, read-only afterwards.
  manifest m;
  std::string stPath;
  std::string title;  // the window's: the game's title, the program's name and version
  Effects effects;

  // The frame loop's own: read and written on the frame loop only.
  state st;
  std::string found;
  std::string msg;
  std::string succeeded;  // msg while it tells of a success: drawn in the positive colour
  std::optional<std::chrono::steady_clock::time_point> copiedUntil;  // while the note "Copied" shows
  bool details = false;
  DetailsScroll scroll;        // the details box's lines
  std::uint64_t scrolled = 0;  // moves of the details box's view, which repaint only its rows
  bool dialogOpen = false;     // a folder dialog is open: its buttons are disabled
  std::string logPath;
  bool logLost = false;  // the last build's log could not be written in full
  std::vector<std::string> launchers;
  // The work screen asks before a build is stopped, until `stopAsked`; `closeAsked` when the
  // window's close asked it, so that a second close meanwhile closes at once.
  static constexpr std::chrono::seconds stopQuestionFor{5};
  std::optional<std::chrono::steady_clock::time_point> stopAsked;
  bool closeAsked = false;
  // The launcher last started and until when its Play button says so and takes no press.
  static constexpr std::chrono::seconds startingFor{2};
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> starting;
  Kit kit;  // its fonts and accent set at start-up
  std::int64_t frame = 0;
  bool quitting = false;
  std::uint64_t acted = 0;  // actions run by Update: any of them may change what a frame shows
  std::chrono::steady_clock::time_point nextGameLook;  // when lookAtGame looks at the folder again
  ShotMode shots;
  OfferLabel offer;
  // Folder changes picked while a build's screens show: applied once, when they are left.
  std::vector<std::function<void()>> heldFolders;
  // What the last Draw was drawn from, for Stale.
  struct DrawnFrom {
    std::uint64_t changes = 0, output = 0, stepLine = 0, acted = 0, scrolled = 0;
    double k = 0;
    std::int64_t frame = 0;
    RedrawNotes notes;
  };
  std::optional<DrawnFrom> drawn;
  // The time a frame shows: when Stale looked at the clock for it, so that a second that ticks
  // in between is drawn by the frame that repaints it; else when Draw began.
  std::optional<std::chrono::steady_clock::time_point> lookedAt;  // for this update's frame
  std::chrono::steady_clock::time_point frameTime;

  // Shared with the background tasks.
  Synchronized<Shared> shared;
  // The build; newApp makes it. Last: it goes first, while the fields its task uses still stand.
  std::unique_ptr<Builder> builder;

  // The frame loop (ui/frame.cpp).
  std::pair<int, int> Layout(int ow, int oh) override;
  std::optional<gfx::Termination> Update() override;
  gfx::Bands Stale() override;
  void Draw(gfx::Image& dst) override;
  // Whether this Draw is the one that captures the screenshot mode's scene.
  bool captureDue() const;
  // Changes the screen: the one way, so that the repaint, the taskbar and the folders held for
  // the end of a build hear of it here. Not while `shared` is locked.
  void show(screen s) override;

  // Start-up, state and launchers (app/app.cpp).
  std::string repoDir() const;
  void save();
  void findLaunchers();

  // Choosing folders and targets (app/choose.cpp). pickFolder opens a folder dialog titled
  // `heading` in the folder `from` and returns at once; `then` runs on the frame loop, through
  // `later`, and only when a folder was chosen. While a dialog is open no other opens (dialogOpen).
  void chooseGame() override;
  void chooseRoot() override;
  void pickFolder(std::string heading, std::string from, std::function<void(std::string)> then);
  // A folder offered as the game's, by the dialog or dropped or pasted on the start screen.
  void takeGame(std::string p);
  // Folders dropped on the window or pasted into it since the last update, taken on the start
  // screen as the game's.
  void takeDropped();
  // Runs `apply`, a picked folder's change of `st`, now, or once a build's screens are left.
  void takeFolder(std::function<void()> apply);
  void toggle(const std::string& id) override;
  void pickAll(bool all) override;
  // Looks for the game where start-up does after the folder chosen before: a `game` folder in
  // the build folder, then the registry and Steam. Sets st.Game and `found` when it is there.
  bool lookForGame();
  // While the start screen shows, at most once a second: whether the game is there now, by the
  // game folder or by lookForGame where it is not. An answer other than the frame's is an action:
  // files put in place show without the pointer's help.
  void lookAtGame();

  // The other presses, handed to the build and to `effects` (ui/frame.cpp).
  void build() override;
  void cancel() override;
  void askStop() override;
  void keepBuilding() override;
  // The window's close on the work screen: whether it asks instead of closing.
  bool askBeforeClosing();
  void toggleDetails() override;
  // The wheel's turns since the last update, on the details box.
  void turnWheel();
  void play(const std::string& launcher) override;
  void desktop() override;
  void open(const std::string& target) override;
};
