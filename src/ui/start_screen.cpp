// start_screen.cpp: the start screen: the game folder, the build folder, the note, and the main
// button, which builds or first lets the user choose what to build.
#include "ui/layout.h"
#include "ui/screens.h"

void drawStart(Kit& kit, gfx::Image& dst, const View& v, Actions& act) {
  const manifest& m = v.m;
  const bool ready = m.isGame(v.st.Game);
  v.notes.gameShown = ready;
  kit.card(dst, 120, 120, "YOUR GAME");
  if (ready) {
    kit.dot(dst, 62, 167, good);
    kit.text(dst, v.found, 76, 156, 17, bold, ink);
    kit.text(dst, kit.fit(v.st.Game, 13, mono, 600), 56, 190, 13, mono, dim);
  } else {
    kit.dot(dst, 62, 167, warn);
    kit.text(dst, m.Game.Name + " was not found yet", 76, 156, 17, bold, ink);
    kit.text(dst, "Choose the folder it is installed in: the one with " + m.filesText() + ".", 56, 190, 14, regular,
             dim);
  }
  if (!ready) kit.focus.preferNext();
  kit.button(dst, 674, 162, 170, 40, "Choose folder…", false, !v.dialogOpen, [&act] { act.chooseGame(); });

  kit.card(dst, 256, 100, "WHERE TO BUILD IT");
  kit.text(dst, kit.fit(v.repoDir, 13, mono, 600), 56, 296, 13, mono, ink);
  kit.text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, regular, dim);
  kit.button(dst, 674, 288, 170, 40, "Change…", false, !v.dialogOpen, [&act] { act.chooseRoot(); });

  double y = 376;
  for (const std::string& line : kit.wrap(perOS(m.Note), 15, regular, layout::right - layout::left)) {
    kit.text(dst, line, layout::left, y, 15, regular, dim);
    y += 22;
  }
  // The main button is off on a system the manifest has no setup for: the note says why.
  const std::string noSetup = m.noSetup();
  if (!noSetup.empty()) kit.text(dst, kit.fit(noSetup, 15, regular, 580), layout::left, y + 6, 15, regular, warn);
  kit.text(dst, "Nothing from the game is downloaded or shared.", layout::left, 506, 13, regular, dim);

  const bool can = ready && noSetup.empty();
  if (can) kit.focus.preferNext();
  if (m.Choices.empty()) kit.button(dst, 634, 478, 230, 54, "Build my recomp", true, can, [&act] { act.build(); });
  else
    kit.button(dst, 634, 478, 230, 54, "Choose what to build", true, can, [&act] { act.show(chooseScreen); });
}
