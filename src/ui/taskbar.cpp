// taskbar.cpp: a running build's progress in the window's title, and a call for attention when a
// build ends while the user looks away.
#include "ui/taskbar.h"

#include <algorithm>
#include <cmath>

namespace {

// The finished steps in whole percent; before the first progress line, the share of the archive
// downloading, else 0.
int percentDone(std::int64_t step, std::int64_t steps, double fetchShare) {
  if (steps <= 0) return fetchShare > 0 ? int(std::floor(100 * std::min(fetchShare, 1.0))) : 0;
  return int(std::clamp(std::floor(100 * (double(step) - 1) / double(steps)), 0.0, 100.0));
}

}  // namespace

void showProgress(App& a) {
  std::string shown = a.title;
  {
    auto sh = a.shared.lock();
    if (sh->scr == workScreen)
      shown = std::to_string(percentDone(sh->step, sh->steps, sh->fetchShare)) + "% \u00b7 " + a.title;
  }
  gfx::SetWindowTitle(shown);
}

void screenChanged(const App& a, screen was, screen now) {
  // A build ends by leaving the work screen for the done or the fail screen; the screenshot
  // mode only stages those screens.
  const bool ended = was == workScreen && (now == doneScreen || now == failScreen);
  if (ended && a.shots.dir.empty() && !gfx::IsWindowFocused()) gfx::RequestAttention();
}
