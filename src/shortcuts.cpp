// shortcuts.cpp: desktop shortcuts to the launchers.
#include "app.h"

void App::desktop() {}
