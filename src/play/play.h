// play.h: what the screens ask of playing: a launcher's button label and short name, starting a
// launcher, and opening a folder, file or web address in the user's own program.
#pragma once
#include <string>

#include "app/app.h"

// The launcher's file name without its extension, the part from its last "." on: what its
// shortcuts are named after ("Cobalt Verge (recomp)").
std::string shortName(const std::string& path);

// "Play " and the short name without a trailing "(recomp)" (this letter case only), trimmed of
// white space.
std::string playLabel(const std::string& path);

// Hands `target` to the system's handler for its kind: a web address to the browser, a folder to
// the file manager, a file to the program for its type. Waits for the system's opener: an error
// when it cannot start or reports a failure.
Failure open(const std::string& target);

// Opens `target` in a task of its own; a failure is the message line's, with the path.
void openFor(App& a, const std::string& target);

// Starts the launcher at `path`; a failure is the message line's.
void play(App& a, const std::string& path);
