// screens_build.cpp: the work, done and fail screens.
#include "ui/screens_build.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "app/app.h"
#include "base/build_info.h"
#include "base/utf8.h"
#include "play/play.h"
#include "run/build_run.h"
#include "run/output.h"
#include "ui/layout.h"

namespace {

// Paints a build while it runs, once it is done and when it has stopped, from App's fields and in
// logical pixels. What a press does lies in the handlers passed to button, which capture their own
// copies of the paths they use. The handlers that go back to the start screen take `mu` before
// they write `scr`. The running screen also notes which rows change and when, and the fail screen
// puts the output through tail before fitting it to the box.
constexpr double contentWidth = layout::right - layout::left;  // 828
constexpr double boxTextWidth = 796;                           // an output box's lines
constexpr std::size_t workRows = 14, tailRows = 12, doneRows = 4;
constexpr double labelMargin = 16;  // a Play label's room on either side within its button

// The loop has no increment of its own: nextChar has to move `i` past the character it reads. An
// empty line counts as blank.
bool blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (!isSpace(nextChar(s, i, false))) return false;
  return true;
}

}  // namespace

double barFraction(std::int64_t step, std::int64_t steps) {
  if (steps <= 0) return 0.02;
  // Step 4 of 11 gives 3/11, about 226 of the 828 pixels; step 1 gives 0 and is raised to 0.02,
  // about 17 pixels.
  return std::max(0.02, (double(step) - 1) / double(steps));
}

std::vector<std::string> tail(const std::deque<std::string>& lines) {
  std::vector<std::string> kept;
  // Walks back from the newest line and stops at twelve kept, so a long output is not read in
  // full; the reverse below restores the order.
  for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < tailRows; ++it) {
    std::string_view line = *it;
    // For a line of spaces only, find_last_not_of returns npos, and npos + 1 wraps to 0, which
    // leaves an empty view. Only spaces are cut here, not tabs.
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    if (!blank(line)) kept.emplace_back(line);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

std::string moreLaunchersText(std::size_t more) {
  if (more == 1) return "1 more launcher is in the build folder.";
  return std::to_string(more) + " more launchers are in the build folder.";
}

void App::drawWork(gfx::Image& dst) {
  text(dst, "Building your recomp", 36, 120, 24, bold, ink);
  std::string status = stepText;
  if (steps > 0) status = "Step " + std::to_string(step) + " of " + std::to_string(steps) + ":  " + stepText;
  text(dst, fit(status, 16, regular, contentWidth), 36, 162, 16, regular, ink);
  showStatusIn(158, 32);

  const double bw = barFraction(step, steps) * contentWidth;
  round(dst, 36, 196, contentWidth, 14, 7, panel);
  round(dst, 36, 196, bw, 14, 7, accent);
  // The lighter sweep starts at the bar's left end and moves right by 1/90 of the filled width an
  // update, then starts over. Its width is capped at `bw`, so it is not wider than a nearly empty
  // bar.
  round(dst, 36 + double(frame % 90) / 90 * bw, 196, std::min(60.0, bw), 14, 7, lighten(accent, 50));
  redrawEachUpdate(196, 14);

  auto took = std::chrono::duration_cast<std::chrono::seconds>(frameTime - start);
  text(dst,
       elapsedText(std::max(took, std::chrono::seconds(0))) +
           " so far. The first build is long; you can leave it running.",
       36, 222, 14, regular, dim);
  // The text changes at the next whole second after `start`: at 754.3 seconds `took` is 754, so
  // the redraw is due at 755.
  redrawAt(start + took + std::chrono::seconds(1), 222, 28);

  showOutputIn(256, details ? 250 : 0);
  if (details) {
    round(dst, 36, 256, contentWidth, 250, 8, outputBox);
    // Taking the smaller count first keeps the unsigned subtraction from wrapping: 5 lines start
    // at 0, 40 lines at 26. The fourteenth row starts at 482.5, inside the box that ends at 506.
    const std::size_t first = lines.size() - std::min(lines.size(), workRows);
    for (std::size_t i = first; i < lines.size(); ++i)
      text(dst, fit(lines[i], 12, mono, boxTextWidth), 52, 268 + 16.5 * double(i - first), 12, mono, dim);
  }
  button(dst, 36, 518, 160, 40, details ? "Hide details" : "Show details", false, true,
         [this] { details = !details; });
  button(dst, 704, 518, 160, 40, "Cancel", false, true, [this] { cancel(); });
}

void App::drawDone(gfx::Image& dst) {
  text(dst, "Ready to play", 36, 120, 24, bold, ink);
  const std::string dir = repoDir();
  text(dst, fit("Built in " + dir, 14, regular, contentWidth), 36, 156, 14, regular, dim);
  if (logLost) text(dst, fit(logLostNote, 14, regular, contentWidth), 36, 176, 14, regular, warn);
  // Four buttons fit above the hint line; a line below them says how many more there are.
  const std::size_t shown = std::min(launchers.size(), doneRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string& p = launchers[i];
    const std::string label = fit(playLabel(p), 18, bold, 420 - 2 * labelMargin);
    // `p` is captured by value, so the handler holds its own string and not a reference into
    // `launchers`.
    button(dst, 36, 196 + 72 * double(i), 420, 58, label, true, true, [this, p] { play(p); });
  }
  if (std::size_t more = launchers.size() - shown; more > 0)
    text(dst, moreLaunchersText(more), 36, 196 + 72 * double(shown), 14, regular, dim);
  button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, [this] { desktop(); });
  button(dst, 614, 250, 250, 42, "Open the build folder", false, true, [this, dir] { open(dir); });
  // With no recorded build, or one of this same commit, the button reads "Rebuild". Either label
  // only leads to the start screen; the press itself starts no build.
  const bool other = !st.Built.empty() && st.Built != commit;
  button(dst, 614, 304, 250, 42, other ? "Update to this version" : "Rebuild", false, true, [this] {
    std::scoped_lock lock(mu);
    scr = startScreen;
  });
  text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, regular, dim);
}

void App::drawFail(gfx::Image& dst) {
  text(dst, "The build stopped", 36, 120, 24, bold, bad);
  const std::vector<std::string> why = wrap(reason, 16, regular, contentWidth);
  for (std::size_t i = 0; i < why.size(); ++i) text(dst, why[i], 36, 160 + 24 * double(i), 16, regular, ink);
  // `yEnd` is where the next line may start. Two reason lines end at 208, so the box starts at its
  // minimum of 220; with the log note they end at 232 and the box starts at 240.
  double yEnd = 160 + 24 * double(why.size());
  if (logLost) {
    text(dst, fit(logLostNote, 16, regular, contentWidth), 36, yEnd, 16, regular, warn);
    yEnd += 24;
  }

  // A reason too long for the window leaves no room for the box, rather than a box turned inside out.
  const double top = std::max(220.0, yEnd + 8);
  if (top < 506) {
    round(dst, 36, top, contentWidth, 506 - top, 8, outputBox);
    const std::vector<std::string> last = tail(lines);
    for (std::size_t i = 0; i < last.size(); ++i) {
      const double y = top + 12 + 16.5 * double(i);
      // Rows start above 490 to stay within the box's end at 506. A box from 220 has room for all
      // twelve, one from 400 for five.
      if (y >= 490) break;
      text(dst, fit(last[i], 12, mono, boxTextWidth), 52, y, 12, mono, dim);
    }
  }
  button(dst, 36, 518, 160, 40, "Back", false, true, [this] {
    std::scoped_lock lock(mu);
    scr = startScreen;
  });
  button(dst, 208, 518, 160, 40, "Open the log", false, !logPath.empty(), [this, log = logPath] { open(log); });
  button(dst, 664, 518, 200, 40, "Try again", true, true, [this] { build(); });
}
