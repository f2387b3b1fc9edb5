// fatal.h: the application log, and the one way the program stops on an error.
#pragma once
#include <ctime>
#include <string>
#include <utility>

#include "base/error.h"

// Appends one time-stamped entry to the application log with a single write; never fails.
void note(const std::string& message);
// The application log's path, its folder created.
std::string logPath();
// The entry's time stamp: local time with its UTC offset, "2026-12-31T05:08:10+01:00" or "...Z".
std::string timeStamp(std::time_t t);
// Logs, prints and shows `err`, then ends the process with status 1.
[[noreturn]] void fatal(const Error& err);
// Makes an exception escaping main or any thread end in "panic: ..." with a stack trace and fatal,
// and a crash leave its diagnosis (crash.h).
void guard();
// Logs "panic: " and the exception being handled, with a stack trace, then ends through fatal.
[[noreturn]] void panic();

// A thread's whole work: what `body` throws ends in panic, never in std::terminate.
template <class F>
auto guarded(F body) {
  return [body = std::move(body)]() mutable {
    try {
      body();
    } catch (...) {
      panic();
    }
  };
}
