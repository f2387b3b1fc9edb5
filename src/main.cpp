// main.cpp: the entry point: flags, guard, start line, the App, the optional build, the release
// check, the window and the frame loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "start.h"
#include "base/build_info.h"
#include "base/embedded.h"
#include "base/env.h"
#include "app/fatal.h"
#include "app/flags.h"
#include "base/utf8.h"
#include "gfx/gfx.h"
#include "game/pick_folder.h"
#include "run/build.h"
#include "sources/release.h"
#include "ui/layout.h"

int main(int argc, char** argv) {
  pinTimeZone();
  std::string program = argc > 0 ? argv[0] : "recomp-installer";
  ParsedFlags parsed = parseFlags(program, std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (parsed.exitStatus >= 0) {
    std::fputs(parsed.output.c_str(), stderr);
    return parsed.exitStatus;
  }
  guard();
  note("start " + oneLine(program) + " " + std::string(version) + " (" + std::string(commit) + ")");

  auto made = newApp();
  if (!made) fatal(made.error());
  App& app = **made;
  app.shots.dir = parsed.flags.shots;
  if (app.shots.dir.empty()) {
    // Before a build starts: without a display the window would run on unseen.
    if (auto err = gfx::NoDisplay()) fatal(*err);
    sweepDownloads(app);
  }
  if (parsed.flags.build) app.build();

  if (version.starts_with("v") && app.shots.dir.empty()) {
    std::thread(guarded([&app] {
      Offer o = latest(app.m.Repo, version);
      if (!o.log.empty()) note(o.log);
      auto s = app.shared.lock();
      s->newTag = o.tag;
      s->newURL = o.url;
      ++s->changes;
    })).detach();
  }

  auto icon = gameFS("icon.png");
  gfx::Window window{app.title, 900, 580, true, 30, icon ? *icon : std::string_view()};
  // The desktop entry's StartupWMClass names the same.
  window.windowClass = "recomp-installer";
  if (auto err = gfx::RunGame(app, window)) fatal(*err);
  endFolderDialogs();
  // A build's setup was stopped by the loop; its task ends at once and writes the log's last
  // line (a download in flight is cancelled). Other tasks, such as the release check, are
  // abandoned: the App they hold stays alive until the process is gone.
  app.builder.reset();
  std::fflush(nullptr);
  std::_Exit(0);
}
