// choose.cpp: the folder dialogs for the game and the build root, looking for the game, and
// ticking build targets.
#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/fatal.h"
#include "base/paths.h"
#include "game/pick_folder.h"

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
