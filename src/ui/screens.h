// screens.h: the header and the five screens. Each draws through the kit from a view of what it
// shows and hands its presses to `Actions`; Draw calls the one that `scr` names while it holds
// the shared fields' lock, so nothing a screen calls may take it.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"

// What a screen reads.
struct View {
  const manifest& m;
  const state& st;
  const Shared& shared;  // locked while the frame is drawn
  const std::string& found;
  const std::string& repoDir;
  const std::string& logPath;
  bool logLost;  // the last build's log could not be written in full
  const std::vector<std::string>& launchers;
  bool details;
  const DetailsScroll& scroll;
  bool dialogOpen;  // a folder dialog is open: the buttons that open one are disabled
  std::optional<std::chrono::steady_clock::time_point> stopAsked;  // the question shows until then
  // The launcher just started, and until when its button says so.
  const std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>>& starting;
  std::int64_t frame;  // the update being drawn
  std::chrono::steady_clock::time_point frameTime;
  RedrawNotes& notes;  // what the frame says of its rows that change by themselves
};

// The header band above every screen: the game's title, the subtitle and the version; drawn
// before the lock is taken.
void drawHeader(Kit& kit, gfx::Image& dst, const std::string& gameTitle);
// The header's offer of a newer release, when the release check found one.
void drawOffer(Kit& kit, gfx::Image& dst, const Shared& shared, Actions& act, OfferLabel& offer);
void drawStart(Kit& kit, gfx::Image& dst, const View& v, Actions& act);
void drawChoose(Kit& kit, gfx::Image& dst, const View& v, Actions& act);
void drawWork(Kit& kit, gfx::Image& dst, const View& v, Actions& act);
void drawDone(Kit& kit, gfx::Image& dst, const View& v, Actions& act);
void drawFail(Kit& kit, gfx::Image& dst, const View& v, Actions& act);

// The progress bar's share of its track: the finished steps (step - 1 of steps), at least 2 %
// and without an upper bound, so that a step past the count runs past the track.
double barFraction(std::int64_t step, std::int64_t steps);

// The work screen's status line: the step and its text.
std::string workStatus(const Shared& s);

// What the fail screen shows of the output: the last 12 lines that hold more than white space,
// oldest first, each without its trailing spaces.
std::vector<std::string> tail(const std::deque<std::string>& lines);

// The lines the details box shows at once.
inline constexpr std::size_t detailsRows = 14;

// Cancel's question on the work screen.
inline constexpr const char* stopQuestion = "Stop the build? Finished steps are kept.";

// The done screen's line under its Play buttons when `more` launchers have no button there.
std::string moreLaunchersText(std::size_t more);
