// shortcuts.cpp: desktop shortcuts to the launchers.
#include "app/app.h"

void App::desktop() {}
