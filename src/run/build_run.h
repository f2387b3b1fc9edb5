// build_run.h: what one build task works from, shared by the orchestration and the output.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/folder_lock.h"
#include "app/state.h"
#include "run/output.h"

// A build as its task sees it. The task works from copies taken when the build started, so that
// choices made meanwhile count for the next build only.
struct buildRun {
  std::uint64_t gen = 0;  // compared with App::gen: a newer build makes this one stale
  state st;
  std::string repoDir, logPath;
  std::chrono::steady_clock::time_point start;
  std::shared_ptr<CancelFlag> cancel;
  std::string reason;  // the task's own reason, for when the shared one is a newer build's
  stopSearch stops;    // its lines' "Setup stopped:", written by out alone
  std::FILE* log = nullptr;  // the build log, written by the task alone; finish closes it
  bool logLost = false;      // a write to it failed (a full disk): it lacks some of the output
  FolderLock folder;         // the build folder, kept from other installers while the task runs

  // Writes `s` to the build log, if there is one.
  void logWrite(std::string_view s) {
    if (log && std::fwrite(s.data(), 1, s.size(), log) != s.size()) logLost = true;
  }
};

// What the screen that ends a build and the application log say of a log that lost lines.
inline constexpr std::string_view logLostNote =
    "Some of the output is missing from the build log: it could not be written in full. Is the disk full?";

// How many bytes at the end of `s` may be the start of something the next read completes: a
// UTF-8 character, an escape sequence, or a carriage return that a line end may follow.
std::size_t unfinishedTail(std::string_view s);
