// choose.cpp: the folder dialogs and target ticking.
#include "app/app.h"

void App::chooseGame() {}
void App::chooseRoot() {}
