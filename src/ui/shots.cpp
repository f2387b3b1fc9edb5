// shots.cpp: the screenshot mode.
#include "app/app.h"

void App::shotScene() {}
void App::saveShot(const gfx::Image&) {}
