// taskbar.h: what the desktop shows of the window beyond its pixels: a running build's progress
// in the title, and a call for attention when a build ends while the user looks away.
#pragma once
#include "app/app.h"

// The window's title, with the finished steps in whole percent on the work screen: each update.
void showProgress(App& a);
// The screen went from `was` to `now`: a build that ended unseen asks for attention.
void screenChanged(const App& a, screen was, screen now);
