// screens_start.cpp: the start and choose screens.
#include "app/app.h"

void App::drawStart(gfx::Image&) {}
void App::drawChoose(gfx::Image&) {}
