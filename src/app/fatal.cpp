// fatal.cpp: the application log, the fatal stop, and the guard against unhandled failures.
#include "app/fatal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <typeinfo>

#include "app/alert.h"
#include "base/folders.h"
#include "app/stack_trace.h"

std::string logPath() {
  std::string base = configDir();
  std::filesystem::path dir = std::filesystem::path(base.empty() ? tempDir() : base) / "quorvane";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return (dir / "launcher.log").string();
}

std::string timeStamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  long off = local.tm_gmtoff;
  if (off == 0) return std::string(when) + "Z";
  char zone[40];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 3600,
                std::labs(off) % 3600 / 60);
  return std::string(when) + zone;
}

void note(const std::string& message) {
  int fd = ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string entry = timeStamp(std::time(nullptr)) + " " + message + "\n";
  ssize_t ignored = ::write(fd, entry.data(), entry.size());
  (void)ignored;
  ::close(fd);
}

void fatal(const Error& err) {
  note("stopped: " + err.text);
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

[[noreturn]] void panic() {
  std::string what = describe(std::current_exception());
  note("panic: " + what + "\n" + stackTrace());
  fatal(Error{what});
}

}  // namespace

void guard() { std::set_terminate(panic); }
