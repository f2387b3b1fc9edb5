// frame.cpp: Layout, Update and Draw of the frame loop, and the header above every screen.
#include "app.h"

std::pair<int, int> App::Layout(int ow, int oh) { return {ow, oh}; }
std::optional<gfx::Termination> App::Update() { return {}; }
void App::Draw(gfx::Image&) {}
void App::drawHeader(gfx::Image&) {}
