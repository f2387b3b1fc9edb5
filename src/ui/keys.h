// keys.h: what the keys do on each screen: the focus moved and pressed, Escape, and copying the
// screen's text.
#pragma once
#include <chrono>
#include <string>

#include "app/app.h"

// Answers the keys pressed since the last update; on the frame loop, after the hits are settled.
void answerKeys(App& app);

// What Ctrl+C copies on screen `s`: on the fail screen the reason and the output lines shown, on
// the work screen the status line, or every output line kept while the details are open, on the
// done screen the build folder; empty elsewhere.
std::string copyText(screen s, const Shared& sh, bool details, const std::string& repoDir);

// How long the note "Copied" shows.
inline constexpr std::chrono::seconds copiedFor{2};
