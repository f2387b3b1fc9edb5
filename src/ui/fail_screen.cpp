// fail_screen.cpp: the fail screen: the reason, the end of the output, the log, and trying again.
#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "run/build_run.h"
#include "ui/layout.h"
#include "ui/screens.h"

namespace {

constexpr double contentWidth = layout::right - layout::left;  // 828
constexpr double boxTextWidth = 796;                           // the output box's lines
constexpr std::size_t tailRows = 12;

bool blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (!isSpace(nextChar(s, i, false))) return false;
  return true;
}

}  // namespace

std::vector<std::string> tail(const std::deque<std::string>& lines) {
  std::vector<std::string> kept;
  for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < tailRows; ++it) {
    std::string_view line = *it;
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    if (!blank(line)) kept.emplace_back(line);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

void drawFail(Kit& kit, gfx::Image& dst, const View& v, Actions& act) {
  kit.text(dst, "The build stopped", 36, 120, 24, bold, bad);
  const std::vector<std::string> why = kit.wrap(v.shared.reason, 16, regular, contentWidth);
  for (std::size_t i = 0; i < why.size(); ++i) kit.text(dst, why[i], 36, 160 + 24 * double(i), 16, regular, ink);
  double yEnd = 160 + 24 * double(why.size());
  if (v.logLost) {
    kit.text(dst, kit.fit(logLostNote, 16, regular, contentWidth), 36, yEnd, 16, regular, warn);
    yEnd += 24;
  }

  // A reason too long for the window leaves no room for the box, rather than a box turned inside out.
  const double top = std::max(220.0, yEnd + 8);
  if (top < 506) {
    kit.round(dst, 36, top, contentWidth, 506 - top, 8, outputBox);
    const std::vector<std::string> last = tail(v.shared.lines);
    for (std::size_t i = 0; i < last.size(); ++i) {
      const double y = top + 12 + 16.5 * double(i);
      if (y >= 490) break;
      kit.text(dst, kit.fit(last[i], 12, mono, boxTextWidth), 52, y, 12, mono, dim);
    }
  }
  kit.button(dst, 36, 518, 160, 40, "Back", false, true, [&act] { act.show(startScreen); });
  // The log's path stays in sight, for when no program opens it.
  kit.button(dst, 208, 518, 160, 40, "Open the log", false, !v.logPath.empty(),
             [&act, log = v.logPath] { act.open(log); });
  kit.text(dst, kit.fit(v.logPath, 12, mono, 276), 380, 531, 12, mono, dim);
  kit.focus.preferNext();
  kit.button(dst, 664, 518, 200, 40, "Try again", true, true, [&act] { act.build(); });
}
