// shots.h: the screenshot mode: every screen staged in turn with sample data, each captured frame
// written as a PNG file, then the end of the loop.
#pragma once
#include "app/app.h"

// On its update of every eight, stages the next scene (or ends the loop after the last).
void stageShot(App& a);
// Writes the captured frame as the next screen's PNG file in the mode's folder.
void saveShot(App& a, const gfx::Image& img);
