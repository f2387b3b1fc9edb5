// taskbar.cpp: what the desktop shows of the window beyond its pixels: a running build's
// progress in the title, and a call for attention when a build ends while the user looks away.
#include <algorithm>
#include <cmath>

#include "app/app.h"

namespace {

// The finished steps in whole percent; before the first progress line, the share of the archive
// downloading, else 0.
int percentDone(std::int64_t step, std::int64_t steps, double fetchShare) {
  if (steps <= 0) return fetchShare > 0 ? int(std::floor(100 * std::min(fetchShare, 1.0))) : 0;
  return int(std::clamp(std::floor(100 * (double(step) - 1) / double(steps)), 0.0, 100.0));
}

}  // namespace

void App::taskbar() {
  screen now;
  std::string shown = title;
  {
    std::scoped_lock lock(mu);
    now = scr;
    if (now == workScreen) shown = std::to_string(percentDone(step, steps, fetchShare)) + "% \u00b7 " + title;
  }
  gfx::SetWindowTitle(shown);
  // A build ends by leaving the work screen for the done or the fail screen; the screenshot
  // mode only stages those screens.
  const bool ended = taskbarScr == workScreen && (now == doneScreen || now == failScreen);
  if (ended && shots.empty() && !gfx::IsWindowFocused()) gfx::RequestAttention();
  taskbarScr = now;
}
