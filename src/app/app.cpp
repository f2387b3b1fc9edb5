// app.cpp: the build folder, the saved state and the launchers; what a frame notes of its
// changing rows.
#include "app/app.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/fatal.h"
#include "base/ascii.h"
#include "base/open_file.h"
#include "base/os.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "game/expand_glob.h"

namespace fs = std::filesystem;

std::string App::repoDir() const { return pathText(pathOf(st.Root) / pathOf(m.name())); }

// A failure on the way is only noted in the log: the caller gets no result, and the state file
// saved before stays as it was.
void App::save() {
  std::error_code ec;
  fs::path path = pathOf(stPath);
  // The error goes unread here: if the folder cannot be made, the write below fails and is noted.
  fs::create_directories(path.parent_path(), ec);
  std::vector<std::string> left;
  std::string text = encodeState(st, &left);
  for (const std::string& key : left)
    note("save: \"" + oneLine(key) + "\" left out of the state file: its text is not UTF-8");
  // Written beside the old file and renamed over it, so that a crash never leaves half a state.
  std::string tmp = stPath + ".new";
  if (auto err = writeNewFile(tmp, text, 0644)) {
    note("save: " + oneLine(err->text));
    fs::remove(pathOf(tmp), ec);
    return;
  }
  fs::rename(pathOf(tmp), path, ec);
  if (ec) {
    note("save: " + oneLine(stPath) + ": " + ec.message());
    fs::remove(pathOf(tmp), ec);
  }
}

std::vector<std::string> launchersIn(const std::string& dir, const std::string& play) {
  static const std::vector<std::string> accepted = windows ? std::vector<std::string>{".cmd", ".lnk", ".bat"}
                                                           : std::vector<std::string>{".sh", ".command"};
  std::vector<std::string> found;
  for (std::string& p : expandGlob(pathOf(dir), play)) {
    std::string base = pathText(pathOf(p).filename());
    // Only the last dot counts: "play.old.SH" gives ".sh", and a name without a dot gives "",
    // which matches nothing.
    size_t dot = base.rfind('.');
    std::string ext = asciiLower(dot == std::string::npos ? "" : std::string_view(base).substr(dot));
    if (std::find(accepted.begin(), accepted.end(), ext) != accepted.end()) found.push_back(std::move(p));
  }
  std::sort(found.begin(), found.end());
  return found;
}

void App::findLaunchers() { launchers = launchersIn(repoDir(), m.Play); }

namespace {

// The smallest band covering both, the gap between them included: [10, 20) and [40, 50) give [10,
// 50). An empty band adds nothing, so it cannot stretch the result to row 0.
Band joined(const std::optional<Band>& a, Band b) {
  if (!a || a->bottom <= a->top) return b;
  if (b.bottom <= b.top) return *a;
  return {std::min(a->top, b.top), std::max(a->bottom, b.bottom)};
}

}  // namespace

void RedrawNotes::eachUpdate(double y, double h) { moving = joined(moving, {y, y + h}); }

void RedrawNotes::at(std::chrono::steady_clock::time_point t, double y, double h) {
  // The earliest time wins but the rows add up, so the repaint at that time covers the rows of
  // later ones too.
  until = until ? std::min(*until, t) : t;
  untilRows = joined(untilRows, {y, y + h});
}

// With h 0 this still sets an empty band, which says "nowhere"; leaving it unset would mean
// "anywhere".
void RedrawNotes::outputIn(double y, double h) { outputRows = joined(outputRows, {y, y + h}); }

void RedrawNotes::statusIn(double y, double h) { statusRows = joined(statusRows, {y, y + h}); }
