// done_screen.cpp: the done screen: a Play button per launcher, shortcuts, the build folder, and
// building again.
#include <algorithm>

#include "base/build_info.h"
#include "play/play.h"
#include "run/build_run.h"
#include "ui/layout.h"
#include "ui/screens.h"

namespace {

constexpr std::size_t doneRows = 4;
constexpr double labelMargin = 16;  // a Play label's room on either side within its button

}  // namespace

std::string moreLaunchersText(std::size_t more) {
  if (more == 1) return "1 more launcher is in the build folder.";
  return std::to_string(more) + " more launchers are in the build folder.";
}

void drawDone(Kit& kit, gfx::Image& dst, const View& v, Actions& act) {
  kit.text(dst, "Ready to play", 36, 120, 24, bold, ink);
  kit.text(dst, kit.fit("Built in " + v.repoDir, 14, regular, layout::right - layout::left), 36, 156, 14, regular,
           dim);
  if (v.logLost)
    kit.text(dst, kit.fit(logLostNote, 14, regular, layout::right - layout::left), 36, 176, 14, regular, warn);
  // Four buttons fit above the hint line; a line below them says how many more there are.
  const std::size_t shown = std::min(v.launchers.size(), doneRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string& p = v.launchers[i];
    const double y = 196 + 72 * double(i);
    // Just started: the button says so, and a second press does not start it again.
    if (v.starting && v.starting->first == p && v.frameTime < v.starting->second) {
      v.notes.at(v.starting->second, y, 58);
      kit.button(dst, 36, y, 420, 58, "Starting…", true, false, [] {});
      continue;
    }
    const std::string label = kit.fit(playLabel(p), 18, bold, 420 - 2 * labelMargin);
    if (i == 0) kit.focus.preferNext();
    kit.button(dst, 36, y, 420, 58, label, true, true, [&act, p] { act.play(p); });
  }
  if (std::size_t more = v.launchers.size() - shown; more > 0)
    kit.text(dst, moreLaunchersText(more), 36, 196 + 72 * double(shown), 14, regular, dim);
  kit.button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, [&act] { act.desktop(); });
  kit.button(dst, 614, 250, 250, 42, "Open the build folder", false, true,
             [&act, dir = v.repoDir] { act.open(dir); });
  const bool other = !v.st.Built.empty() && v.st.Built != commit;
  kit.button(dst, 614, 304, 250, 42, other ? "Update to this version" : "Rebuild", false, true,
             [&act] { act.show(startScreen); });
  kit.text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, regular, dim);
}
