// app.cpp: the build folder, the saved state and the launchers; the folder dialogs for the game
// and the build root, and ticking build targets; what a frame notes of its changing rows.
#include "app/app.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/fatal.h"
#include "base/ascii.h"
#include "base/open_file.h"
#include "base/os.h"
#include "base/paths.h"
#include "game/expand_glob.h"
#include "game/pick_folder.h"

namespace fs = std::filesystem;

std::string App::repoDir() const { return pathText(pathOf(st.Root) / pathOf(m.name())); }

void App::save() {
  std::error_code ec;
  fs::path path = pathOf(stPath);
  fs::create_directories(path.parent_path(), ec);
  std::vector<std::string> left;
  std::string text = encodeState(st, &left);
  for (const std::string& key : left) note("save: \"" + key + "\" left out of the state file: its text is not UTF-8");
  // Written beside the old file and renamed over it, so that a crash never leaves half a state.
  std::string tmp = stPath + ".new";
  if (auto err = writeNewFile(tmp, text, 0644)) {
    note("save: " + err->text);
    fs::remove(pathOf(tmp), ec);
    return;
  }
  fs::rename(pathOf(tmp), path, ec);
  if (ec) {
    note("save: " + stPath + ": " + ec.message());
    fs::remove(pathOf(tmp), ec);
  }
}

void App::findLaunchers() {
  launchers.clear();
  static const std::vector<std::string> accepted =
      windows ? std::vector<std::string>{".cmd", ".lnk", ".bat"} : std::vector<std::string>{".sh", ".command"};
  for (std::string& p : expandGlob(pathOf(repoDir()), m.Play)) {
    std::string base = pathText(pathOf(p).filename());
    size_t dot = base.rfind('.');
    std::string ext = asciiLower(dot == std::string::npos ? "" : std::string_view(base).substr(dot));
    if (std::find(accepted.begin(), accepted.end(), ext) != accepted.end()) launchers.push_back(std::move(p));
  }
  std::sort(launchers.begin(), launchers.end());
}

void App::pickFolder(std::string heading, std::function<void(std::string)> then) {
  // Detached: a dialog still open when the window closes is the user's to close. The App lives
  // until the process ends (the entry point leaves without destroying it), so a late answer
  // still finds it.
  try {
    std::thread(guarded([this, heading = std::move(heading), then = std::move(then)]() mutable {
      std::string p = runFolderDialog(heading);
      if (p.empty()) return;
      shared.lock()->later.push_back([this, then = std::move(then), p = std::move(p)] {
        takeFolder([then, p] { then(p); });
      });
    })).detach();
  } catch (const std::system_error&) {
    // No task, no dialog: as when the dialog program cannot start.
  }
}

// A running build works from its own copies of the folders, and its outcome is judged and shown
// in the folder it built in: a folder picked meanwhile waits until the work and done screens are
// left (show applies it), and counts from the next build on.
void App::takeFolder(std::function<void()> apply) {
  const screen now = shared.lock()->scr;
  if (now == workScreen || now == doneScreen) heldFolders.push_back(std::move(apply));
  else apply();
}

void App::chooseGame() {
  pickFolder("The folder " + m.Game.Name + " is installed in", [this](std::string p) {
    if (m.isGame(p)) {
      st.Game = std::move(p);
      found = "Chosen by you";
      msg.clear();
    } else {
      msg = "That folder has no " + m.filesText() + ". Pick the one the game is installed in.";
    }
  });
}

void App::chooseRoot() {
  pickFolder("Where to build it", [this](std::string p) {
    st.Root = std::move(p);
    findLaunchers();
  });
}

void App::toggle(const std::string& id) {
  auto& picked = st.Picked;
  if (auto it = std::find(picked.begin(), picked.end(), id); it != picked.end()) picked.erase(it);
  else picked.push_back(id);
}

void App::pickAll(bool all) {
  st.Picked.clear();
  if (all)
    for (const choice& c : m.Choices) st.Picked.push_back(c.ID);
}

void App::build() {
  if (builder) builder->start();
}

void App::cancel() {
  if (builder) builder->cancel();
}

void App::toggleDetails() { details = !details; }

void App::play(const std::string& launcher) {
  if (effects.play) effects.play(launcher);
}

void App::desktop() {
  if (effects.desktop) effects.desktop();
}

void App::open(const std::string& target) {
  if (effects.open) effects.open(target);
}

namespace {

Band joined(const std::optional<Band>& a, Band b) {
  if (!a || a->bottom <= a->top) return b;
  if (b.bottom <= b.top) return *a;
  return {std::min(a->top, b.top), std::max(a->bottom, b.bottom)};
}

}  // namespace

void RedrawNotes::eachUpdate(double y, double h) { moving = joined(moving, {y, y + h}); }

void RedrawNotes::at(std::chrono::steady_clock::time_point t, double y, double h) {
  until = until ? std::min(*until, t) : t;
  untilRows = joined(untilRows, {y, y + h});
}

void RedrawNotes::outputIn(double y, double h) { outputRows = joined(outputRows, {y, y + h}); }
