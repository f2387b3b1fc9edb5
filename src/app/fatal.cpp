// fatal.cpp: the application log, the fatal stop, and the guard against unhandled failures.
#include "app/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <typeinfo>

#include "app/alert.h"
#include "app/crash.h"
#include "base/folders.h"
#include "base/local_time.h"
#include "base/open_file.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "app/stack_trace.h"

std::string logPath() {
  std::string base = configDir();
  std::filesystem::path dir = pathOf(base.empty() ? tempDir() : base) / "quorvane";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return pathText(dir / "launcher.log");
}

std::string timeStamp(std::time_t t) {
  LocalTime local = localTime(t);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local.tm);
  long off = local.offset;
  if (off == 0) return std::string(when) + "Z";
  char zone[40];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 3600,
                std::labs(off) % 3600 / 60);
  return std::string(when) + zone;
}

void note(const std::string& message) {
  // A lost entry is dropped silently.
  (void)appendFile(logPath(), timeStamp(std::time(nullptr)) + " " + message + "\n");
}

void fatal(const Error& err) {
  note("stopped: " + oneLine(err.text));
  std::fprintf(stderr, "%s\n", err.text.c_str());
  std::fflush(stderr);
  alert("The installer stopped: " + err.text + "\n\nDetails: " + logPath());
  // Other tasks may still run: leave without destructors of statics.
  std::_Exit(1);
}

namespace {

std::string describe(std::exception_ptr e) {
  if (!e) return "terminate called without an active exception";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void panic() {
  std::string what = describe(std::current_exception());
  // The trace is ours, a line per frame; the message may hold anything.
  note("panic: " + oneLine(what) + "\n" + stackTrace());
  fatal(Error{what});
}

void guard() {
  std::set_terminate(panic);
  catchCrashes();
}
