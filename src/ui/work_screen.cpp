// work_screen.cpp: the work screen: the step, the progress bar with its sweep, the elapsed time,
// the output on request, and Cancel.
#include <algorithm>
#include <chrono>

#include "run/output.h"
#include "ui/layout.h"
#include "ui/screens.h"

namespace {

// Draws a running build from the View it is given and sends each press to `Actions`. Everything
// read from `v.shared` is covered by the lock the caller holds during the draw. Through `v.notes`
// the screen tells which rows will change without a press, and when. Stopping takes two presses:
// Cancel only asks, and Stop, shown while the question stands, does it.
constexpr double contentWidth = layout::right - layout::left;  // 828
constexpr double boxTextWidth = 796;                           // the output box's lines

}  // namespace

double barFraction(std::int64_t step, std::int64_t steps) {
  if (steps <= 0) return 0.02;
  // Step 12 of 11 fills the track exactly; step 13 gives 12/11, about 903 pixels on a track of
  // 828.
  return std::max(0.02, (double(step) - 1) / double(steps));
}

std::string workStatus(const Shared& s) {
  // Without a step count there is no "Step x of y" to show, so the text stands alone.
  if (s.steps <= 0) return s.stepText;
  return "Step " + std::to_string(s.step) + " of " + std::to_string(s.steps) + ":  " + s.stepText;
}

void drawWork(Kit& kit, gfx::Image& dst, const View& v, Actions& act) {
  const Shared& s = v.shared;
  kit.text(dst, "Building your recomp", 36, 120, 24, bold, ink);
  kit.text(dst, kit.fit(workStatus(s), 16, regular, contentWidth), 36, 162, 16, regular, ink);
  v.notes.statusIn(158, 32);

  const double bw = barFraction(s.step, s.steps) * contentWidth;
  kit.round(dst, 36, 196, contentWidth, 14, 7, panel);
  kit.round(dst, 36, 196, bw, 14, 7, kit.accent);
  kit.round(dst, 36 + double(v.frame % 90) / 90 * bw, 196, std::min(60.0, bw), 14, 7, lighten(kit.accent, 50));
  v.notes.eachUpdate(196, 14);

  // duration_cast drops the fraction. The text clamps a negative time to 0, while the redraw below
  // counts from the unclamped value.
  auto took = std::chrono::duration_cast<std::chrono::seconds>(v.frameTime - s.start);
  kit.text(dst,
           elapsedText(std::max(took, std::chrono::seconds(0))) +
               " so far. The first build is long; you can leave it running.",
           36, 222, 14, regular, dim);
  v.notes.at(s.start + took + std::chrono::seconds(1), 222, 28);

  v.notes.outputIn(256, v.details ? 250 : 0);
  if (v.details) {
    kit.round(dst, 36, 256, contentWidth, 250, 8, outputBox);
    const std::size_t first = v.scroll.first(s.lines.size(), s.dropped, detailsRows);
    // With fewer than fourteen lines after `first`, the loop ends at the last line instead of
    // reading past it.
    const std::size_t end = std::min(s.lines.size(), first + detailsRows);
    for (std::size_t i = first; i < end; ++i)
      kit.text(dst, kit.fit(s.lines[i], 12, mono, boxTextWidth), 52, 268 + 16.5 * double(i - first), 12, mono, dim);
  }
  kit.button(dst, 36, 518, 160, 40, v.details ? "Hide details" : "Show details", false, true,
             [&act] { act.toggleDetails(); });
  // The question stands where Cancel was, Keep building on Cancel's place: a second press there
  // goes on with the build.
  if (v.stopAsked && v.frameTime < *v.stopAsked) {
    // The question runs out without a press, so a redraw is asked for at that moment to bring
    // Cancel back.
    v.notes.at(*v.stopAsked, 518, 40);
    kit.text(dst, kit.fit(stopQuestion, 15, regular, 332), 212, 528.5, 15, regular, ink);
    kit.button(dst, 556, 518, 136, 40, "Stop", false, true, [&act] { act.cancel(); });
    // Has to come right before the button it is meant for, so here the preference goes to Keep
    // building and not to Stop.
    kit.focus.preferNext();
    kit.button(dst, 704, 518, 160, 40, "Keep building", false, true, [&act] { act.keepBuilding(); });
  } else {
    kit.focus.preferNext();
    kit.button(dst, 704, 518, 160, 40, "Cancel", false, true, [&act] { act.askStop(); });
  }
}
