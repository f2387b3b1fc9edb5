// build_run.h: what one build task works from, shared by the orchestration and the output.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/cancel.h"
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
};

// How many bytes at the end of `s` may be the start of something the next read completes: a
// UTF-8 character, an escape sequence, or a carriage return that a line end may follow.
std::size_t unfinishedTail(std::string_view s);
