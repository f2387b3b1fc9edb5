// done_screen.cpp: the done screen: a Play button per launcher, shortcuts, the build folder, and
// building again.
#include "base/build_info.h"
#include "play/play.h"
#include "ui/layout.h"
#include "ui/screens.h"

void drawDone(Kit& kit, gfx::Image& dst, const View& v, Actions& act) {
  kit.text(dst, "Ready to play", 36, 120, 24, bold, ink);
  kit.text(dst, kit.fit("Built in " + v.repoDir, 14, regular, layout::right - layout::left), 36, 156, 14, regular,
           dim);
  for (std::size_t i = 0; i < v.launchers.size(); ++i) {
    const std::string& p = v.launchers[i];
    kit.button(dst, 36, 196 + 72 * double(i), 420, 58, playLabel(p), true, true, [&act, p] { act.play(p); });
  }
  kit.button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, [&act] { act.desktop(); });
  kit.button(dst, 614, 250, 250, 42, "Open the build folder", false, true,
             [&act, dir = v.repoDir] { act.open(dir); });
  const bool other = !v.st.Built.empty() && v.st.Built != commit;
  kit.button(dst, 614, 304, 250, 42, other ? "Update to this version" : "Rebuild", false, true,
             [&act] { act.show(startScreen); });
  kit.text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, regular, dim);
}
