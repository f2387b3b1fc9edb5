// crash_posix.cpp: a crash signal writes "crash: SIGSEGV" and the stack to the application log.
// The handler allocates nothing (the heap may be what broke): the log's path is fixed when the
// handlers are set, and glibc writes the frames straight to the file.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "app/crash.h"
#include "app/fatal.h"

namespace {

const struct {
  int sig;
  const char* name;
} crashSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}};

char logFile[4096];
// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(16) char handlerStack[64 * 1024];

void put(int fd, const char* s) { (void)!write(fd, s, std::strlen(s)); }

// The log's time stamp, "2026-12-31T05:08:10+01:00" or "...Z", without the C library's printf.
void putTime(int fd) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char when[40] = "";
  if (!localtime_r(&now, &local)) return;
  std::size_t n = std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  long off = local.tm_gmtoff, a = off < 0 ? -off : off;
  if (off == 0) {
    when[n++] = 'Z';
  } else {
    const long parts[] = {a / 3600 / 10, a / 3600 % 10, a % 3600 / 60 / 10, a % 3600 / 60 % 10};
    when[n++] = off < 0 ? '-' : '+';
    when[n++] = char('0' + parts[0]);
    when[n++] = char('0' + parts[1]);
    when[n++] = ':';
    when[n++] = char('0' + parts[2]);
    when[n++] = char('0' + parts[3]);
  }
  when[n] = '\0';
  put(fd, when);
}

void onCrash(int sig) {
  int fd = open(logFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    putTime(fd);
    put(fd, " crash: ");
    for (const auto& c : crashSignals)
      if (c.sig == sig) put(fd, c.name);
    put(fd, "\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
    close(fd);
  }
  // The handler was reset to the default: the signal now ends the process as it would have.
  raise(sig);
}

}  // namespace

void catchCrashes() {
  std::string path = logPath();
  if (path.size() >= sizeof logFile) return;
  std::memcpy(logFile, path.c_str(), path.size() + 1);
  // The first backtrace loads libgcc's unwinder, and the first local time reads the time zone:
  // both allocate, so not in the handler.
  void* frame;
  backtrace(&frame, 1);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  stack_t alt{};
  alt.ss_sp = handlerStack;
  alt.ss_size = sizeof handlerStack;
  sigaltstack(&alt, nullptr);
  struct sigaction sa {};
  sa.sa_handler = onCrash;
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (const auto& c : crashSignals) sigaction(c.sig, &sa, nullptr);
}
