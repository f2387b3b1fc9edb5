// screens_build.cpp: the work, done and fail screens.
#include "app/app.h"

void App::drawWork(gfx::Image&) {}
void App::drawDone(gfx::Image&) {}
void App::drawFail(gfx::Image&) {}
