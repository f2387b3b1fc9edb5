/*
 * Checks the application log and the ways a failing process ends: the time stamp before an entry,
 * where the log lies, how notes are appended, and what guard records when an exception or a signal
 * strikes. The death tests crash a child process, and the parent then reads the log the child
 * left. The TempHome must therefore stand before EXPECT_EXIT, so that both look in the same
 * folder.
 */
#include "app/fatal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "env_var.h"
#include "temp_home.h"

TEST(TimeStamp, LocalTimeWithOffset) {
  // POSIX writes TZ offsets with the sign reversed: "EST5" is five hours behind UTC, so second
  // 86399, which is 23:59:59 UTC, becomes 18:59:59-05:00. A zero offset is written as Z.
  const struct {
    const char* tz;
    std::time_t t;
    const char* want;
  } cases[] = {
      {"UTC0", 0, "1970-01-01T00:00:00Z"},
      {"IST-5:30", 0, "1970-01-01T05:30:00+05:30"},
      {"EST5", 86399, "1970-01-01T18:59:59-05:00"},
      {"NPT-5:45", 1798675200, "2026-12-31T05:45:00+05:45"},
  };
  {
    EnvVar zone("TZ", std::nullopt);
    for (const auto& c : cases) {
      zone.set(c.tz);
      // The C library keeps the zone it has read, so a changed TZ needs this call to take effect
      // reliably.
      tzset();
      EXPECT_EQ(timeStamp(c.t), c.want) << c.tz;
    }
  }
  // Runs after the block has ended the override, or the last case's zone would linger for later
  // tests.
  tzset();
}

TEST(ApplicationLog, AppendsOneEntryPerNote) {
  TempHome h;
  std::string path = logPath();
  EXPECT_EQ(path, (h.path() / ".config" / "quorvane" / "launcher.log").string());
  note("first");
  note("second\nspans lines");
  std::string log = readFile(path);
  // MatchesRegex has to match the whole text, so exactly two entries are allowed, and the line
  // break inside the second gets no stamp of its own.
  EXPECT_THAT(log, testing::MatchesRegex(
                       "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2}) first\n"
                       "[0-9-]+T[0-9:]+(Z|[+-][0-9:]+) second\nspans lines\n"));
}

TEST(ApplicationLog, ConcurrentNotesStayWhole) {
  TempHome h;
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([t] {
      for (int i = 0; i < 50; ++i) note("task " + std::to_string(t) + " entry " + std::string(200, 'x'));
    });
  for (auto& t : ts) t.join();
  std::string log = readFile(logPath());
  size_t lines = 0;
  for (size_t at = 0; (at = log.find('\n', at)) != std::string::npos; ++at) ++lines;
  // 8 threads with 50 notes each make 400 line ends.
  EXPECT_EQ(lines, 400u);
  // "xtask" would mean that one entry's text ran straight into another's.
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("xtask")));
}

TEST(ApplicationLog, WithoutConfigurationFolderGoesToTemp) {
  TempHome h;
  // Both variables have to go, since either can lead to a configuration folder.
  h.config.set(std::nullopt);
  h.home.set(std::nullopt);
  EnvVar tmp("TMPDIR", h.path().string());
  EXPECT_EQ(logPath(), (h.path() / "quorvane" / "launcher.log").string());
}

TEST(ApplicationLog, UnwritableLogIsDroppedSilently) {
  TempHome h;
  h.write(".config/quorvane");  // a file where the folder should be
  note("lost");                 // must not fail or throw
  EXPECT_EQ(readFile(h.path() / ".config" / "quorvane"), "");
}

TEST(GuardDeathTest, ExceptionInAThreadEndsInPanicAndFatal) {
  TempHome h;
  // With no display to reach, the fatal stop cannot open a box in the child and wait for a click.
  EnvVar display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
      video("SDL_VIDEODRIVER", "dummy");
  // An exception that leaves a thread's function calls std::terminate, which by default aborts;
  // status 1 shows that the guard took over. It is set up inside the statement, so only the child
  // has it.
  EXPECT_EXIT(
      {
        guard();
        std::thread([] { throw std::runtime_error("boom in a task"); }).join();
      },
      testing::ExitedWithCode(1), "boom in a task");
  std::string log = readFile(logPath());
  EXPECT_THAT(log, testing::HasSubstr(" panic: boom in a task\n"));
  EXPECT_THAT(log, testing::HasSubstr(" stopped: boom in a task\n"));
  // The trace's frames end with the entry's line end, not an empty line, and have names.
  EXPECT_EQ(log.find("\n\n"), std::string::npos) << log;
  // Cuts out the panic entry alone, so that the named frame cannot come from the entry after it.
  std::string trace = log.substr(log.find(" panic: "));
  trace = trace.substr(0, trace.find(" stopped: "));
  EXPECT_THAT(trace, testing::HasSubstr("fatal_test(stackTrace[abi:cxx11]()+0x")) << trace;
}

// A crash ends the process by its own signal, after the log got the signal and the named frames.
TEST(CrashDeathTest, SignalsLogTheStack) {
  const struct {
    int sig;
    const char* name;
    void (*crash)();
  } cases[] = {
      {SIGSEGV, "SIGSEGV",
       [] {
         // An address the compiler cannot see, in the first page, which nothing maps.
         volatile std::uintptr_t at = 16;
         *reinterpret_cast<volatile int*>(at) = 1;
       }},
      {SIGABRT, "SIGABRT", [] { std::abort(); }},
  };
  for (const auto& c : cases) {
    // A fresh home for each signal, so the log holds this crash alone and the pattern anchored at
    // its start can match.
    TempHome h;
    EXPECT_EXIT(
        {
          guard();
          c.crash();
        },
        testing::KilledBySignal(c.sig), "")
        << c.name;
    // The child died by a signal, with no normal exit to flush buffers, so the handler must have
    // handed over the entry before that.
    std::string log = readFile(logPath());
    EXPECT_THAT(log, testing::ContainsRegex(std::string("^[0-9-]+T[0-9:]+(Z|[+-][0-9]{2}:[0-9]{2}) crash: ") +
                                            c.name + "\n"));
    EXPECT_THAT(log, testing::HasSubstr("fatal_test(")) << log;
  }
}
