// play.cpp: starting launchers and opening folders, files and pages.
#include "app/app.h"

void App::play(const std::string&) {}
void App::open(const std::string&) {}
