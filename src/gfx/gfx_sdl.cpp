// gfx_sdl.cpp: the window and the loop over SDL2.
#include "gfx/gfx.h"

namespace gfx {
Input& input() {
  static Input in;
  return in;
}
Failure RunGame(Game&, const Window&) { return Error{"no window yet"}; }
double DeviceScaleFactor() { return input().scale; }
bool IsWindowBeingClosed() { return input().closing; }
int MouseButtonPressDuration() { return input().leftHeld; }
std::pair<double, double> CursorPosition() { return {input().x, input().y}; }
void SetCursorShape(Cursor c) { input().cursor = c; }
}  // namespace gfx
