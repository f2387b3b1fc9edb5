// choose.cpp: the folder dialogs for the game and the build root, looking for the game, and
// ticking build targets.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/fatal.h"
#include "base/folders.h"
#include "base/paths.h"
#include "game/pick_folder.h"

namespace {

// Where a dialog opens: the folder chosen before while it is there, else the home folder.
std::string startFolder(const std::string& before) {
  std::error_code ec;
  return !before.empty() && std::filesystem::is_directory(before, ec) ? before : home();
}

}  // namespace

void App::pickFolder(std::string heading, std::string from, std::function<void(std::string)> then) {
  if (dialogOpen) return;
  dialogOpen = true;
  // Detached: the App lives until the process ends (the entry point leaves without destroying
  // it), so a late answer still finds it.
  try {
    std::thread(guarded([this, heading = std::move(heading), from = std::move(from),
                         then = std::move(then)]() mutable {
      std::optional<std::string> p = runFolderDialog(heading, from);
      shared.lock()->later.push_back([this, p = std::move(p), then = std::move(then)] {
        dialogOpen = false;
        if (!p)
          msg = "No folder dialog could be opened: install " + std::string(dialogPrograms()) +
                ", or drop the game's folder on this window.";
        else if (!p->empty())
          takeFolder([then, p = *p] { then(p); });
      });
    })).detach();
  } catch (const std::system_error&) {
    // No task, no dialog: as when the dialog program cannot start.
    dialogOpen = false;
  }
}

// A running build works from its own copies of the folders, and its outcome is judged and shown
// in the folder it built in: a folder picked meanwhile waits until the work and done screens are
// left (show applies it), and counts from the next build on.
void App::takeFolder(std::function<void()> apply) {
  const screen now = shared.lock()->scr;
  if (now == workScreen || now == doneScreen) heldFolders.push_back(std::move(apply));
  else
    apply();
}

bool App::lookForGame() {
  if (std::string inBuild = pathText(pathOf(repoDir()) / "game"); m.isGame(inBuild)) {
    st.Game = std::move(inBuild);
    found = "Already in the build folder";
    return true;
  }
  auto [dir, how] = m.findGame();
  if (dir.empty()) return false;
  st.Game = std::move(dir);
  found = std::move(how);
  return true;
}

void App::lookAtGame() {
  if (!drawn || !drawn->notes.gameShown || !shots.dir.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextGameLook) return;
  nextGameLook = now + std::chrono::seconds(1);
  // A game found in another folder changes the screen even where it showed one before: its path.
  const bool shown = *drawn->notes.gameShown;
  const bool changed = m.isGame(st.Game) ? !shown : lookForGame() || shown;
  if (changed) ++acted;
}

void App::chooseGame() {
  pickFolder("The folder " + m.Game.Name + " is installed in", startFolder(st.Game),
             [this](std::string p) { takeGame(std::move(p)); });
}

void App::takeGame(std::string p) {
  if (m.isGame(p)) {
    st.Game = std::move(p);
    found = "Chosen by you";
    msg.clear();
  } else {
    msg = "That folder has no " + m.filesText() + ". Pick the one the game is installed in.";
  }
}

void App::takeDropped() {
  std::vector<std::string> paths = gfx::TakeDropped();  // taken on every screen: none waits for later
  const auto& keys = gfx::KeysPressed();
  const bool pasted = std::any_of(keys.begin(), keys.end(),
                                  [](const gfx::Keystroke& s) { return s.key == gfx::Key::paste && !s.repeat; });
  if (paths.empty() && !pasted) return;
  if (shared.lock()->scr != startScreen) return;
  if (pasted)
    if (std::string text = gfx::ClipboardText(); !text.empty()) paths.push_back(std::move(text));
  for (const std::string& p : paths) takeGame(dialogPath(p));
  ++acted;
}

void App::chooseRoot() {
  pickFolder("Where to build it", startFolder(st.Root), [this](std::string p) {
    st.Root = std::move(p);
    findLaunchers();
  });
}

void App::toggle(const std::string& id) {
  auto& picked = st.Picked;
  if (auto it = std::find(picked.begin(), picked.end(), id); it != picked.end()) picked.erase(it);
  else
    picked.push_back(id);
}

void App::pickAll(bool all) {
  st.Picked.clear();
  if (all)
    for (const choice& c : m.Choices) st.Picked.push_back(c.ID);
}
