// shots.cpp: the screenshot mode.
#include "app.h"

void App::shotScene() {}
void App::saveShot(const gfx::Image&) {}
