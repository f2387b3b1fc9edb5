// staged_work.h: an App on its work screen, at a step of its setup and some time into its build,
// as the screen tests and the frame benchmarks stage it.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"

struct StagedWork {
  std::int64_t step = 4, steps = 11;
  std::string stepText = "Undertow: finding every function (about 15 minutes, once)";
  std::chrono::steady_clock::duration took = std::chrono::seconds(754);
  std::optional<std::deque<std::string>> lines;  // unset: as they are
  bool details = false;
};

inline void stageWork(App& a, StagedWork w = {}) {
  a.show(workScreen);
  a.details = w.details;
  auto s = a.shared.lock();
  if (w.lines) s->lines = std::move(*w.lines);
  s->step = w.step;
  s->steps = w.steps;
  s->stepText = std::move(w.stepText);
  s->start = std::chrono::steady_clock::now() - w.took;
}
