// Launcher buttons' labels, starting launchers and opening targets, with real programs: the
// launchers are shell scripts, the opener a stand-in for xdg-open on PATH.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/app.h"
#include "env_var.h"
#include "play/play.h"
#include "temp_home.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Waits up to ten seconds for `done`.
bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// A program that records how it was started: its argument count, its arguments one a line, its
// working folder, the variable PLAY_TEST_VAR and its pid, in "<folder>/record" once complete.
const char* const recorder =
    "#!/bin/sh\n"
    "out=\"$RECORD_DIR/record\"\n"
    "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; echo \"$PLAY_TEST_VAR\"; echo $$; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> out;
  std::string line;
  for (char c : s) {
    if (c == '\n') out.push_back(std::exchange(line, ""));
    else
      line += c;
  }
  return out;
}

// Whether the process `pid` is gone for good: collected, not a zombie.
bool collected(int pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

}  // namespace

TEST(PlayLabel, FromFileNames) {
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      {"/home/u/recomp/proj/Cobalt Verge (recomp).cmd", "Play Cobalt Verge"},
      {"Setup.sh", "Play Setup"},
      {"a.b.cmd", "Play a.b"},
      {"run", "Play run"},
      {"/builds/v1.2/run", "Play run"},  // a dot in a folder is no extension
      {"Undertow (Recomp).cmd", "Play Undertow (Recomp)"},
      {"Undertow (recomp) .cmd", "Play Undertow (recomp)"},
      {".cmd", "Play "},
      {"(recomp).sh", "Play "},
      {"  Two  words\t(recomp).sh", "Play Two  words"},
      {"\u00a0Wide\u3000(recomp).sh", "Play Wide"},  // white space beyond ASCII
      {"Ünïcode (recomp).sh", "Play Ünïcode"},
  };
  for (const auto& c : cases) EXPECT_EQ(playLabel(c.path), c.label) << c.path;
}

TEST(Play, MissingLauncherIsReportedAndTheLoopGoesOn) {
  TempHome h;
  App a;
  a.kit.k = 1;
  const std::string missing = (h.path() / "gone (recomp).sh").string();
  int pressed = 0;
  a.kit.nextHits.push_back({{0, 0, 10, 10}, [&] { play(a, missing); }});
  a.kit.nextHits.push_back({{20, 0, 30, 10}, [&] { ++pressed; }});
  auto press = [&](double x) {
    gfx::input() = {};
    gfx::input().x = x;
    gfx::input().y = 5;
    gfx::input().leftHeld = 1;
    EXPECT_FALSE(a.Update().has_value());
    gfx::input().leftHeld = 0;
    EXPECT_FALSE(a.Update().has_value());
    gfx::input() = {};
  };
  press(5);
  EXPECT_EQ(a.msg, "Could not start it: open " + missing + ": No such file or directory");
  press(25);
  EXPECT_EQ(pressed, 1);

  // A folder with the launcher's name is no launcher either.
  fs::create_directories(h.path() / "folder.sh");
  play(a, (h.path() / "folder.sh").string());
  EXPECT_EQ(a.msg, "Could not start it: open " + (h.path() / "folder.sh").string() + ": Is a directory");
}

TEST(Play, StartsFromTheLaunchersFolderWithSpaces) {
  TempHome h;
  EnvVar var("PLAY_TEST_VAR", "inherited");
  const fs::path folder = h.path() / "My Games" / "it's a (recomp) & more";
  EnvVar dir("RECORD_DIR", folder.string());
  const fs::path launcher = h.write("My Games/it's a (recomp) & more/Cobalt Verge (recomp).sh", recorder);
  App a;
  a.msg = "Could not start it: an earlier one";
  play(a, launcher.string());
  // An earlier failure stays on the message line.
  EXPECT_EQ(a.msg, "Could not start it: an earlier one");

  ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "record"); }));
  auto got = linesOf(readFile(folder / "record"));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "0");  // "/bin/sh" got the path; the script itself no arguments
  EXPECT_EQ(got[1], folder.string());
  EXPECT_EQ(got[2], "inherited");
  const int pid = std::stoi(got[3]);
  EXPECT_TRUE(waitFor([&] { return collected(pid); })) << "left as a zombie: " << pid;
}

TEST(Open, HandsTheTargetToTheOpenerAsOneArgument) {
  TempHome h;
  const fs::path bin = h.path() / "bin";
  h.write("bin/xdg-open", recorder);
  fs::permissions(bin / "xdg-open", fs::perms(0755));
  EnvVar path("PATH", bin.string() + ":/usr/bin:/bin");
  EnvVar dir("RECORD_DIR", h.path().string());
  EnvVar var("PLAY_TEST_VAR", "seen");

  const std::string target = (h.path() / "build folder/with 'quotes' & $dollars; *").string();
  EXPECT_FALSE(open(target));
  ASSERT_TRUE(waitFor([&] { return fs::exists(h.path() / "record"); }));
  auto got = linesOf(readFile(h.path() / "record"));
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "1");
  EXPECT_EQ(got[1], target);
  EXPECT_EQ(got[3], "seen");
  const int pid = std::stoi(got[4]);
  EXPECT_TRUE(waitFor([&] { return collected(pid); })) << "left as a zombie: " << pid;
}

TEST(Open, WithoutAnOpenerNothingStartsAndItIsTold) {
  TempHome h;
  fs::create_directories(h.path() / "empty");
  EnvVar path("PATH", (h.path() / "empty").string());
  EXPECT_TRUE(open("https://example.invalid/release"));
  EXPECT_TRUE(open(""));
  // Nothing was started: no child runs, and none is left to collect.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The message line says what could not be opened, whether the opener is missing or fails.
TEST(Open, AFailureIsTheMessageLinesWithThePath) {
  TempHome h;
  const fs::path bin = h.path() / "bin";
  h.write("bin/xdg-open", "#!/bin/sh\nexit 4\n");
  fs::permissions(bin / "xdg-open", fs::perms(0755));
  const std::string log = (h.path() / "logs/build.log").string();
  for (const std::string& dirs : {bin.string(), (h.path() / "none").string()}) {
    EnvVar path("PATH", dirs);
    App a;
    a.msg = "an older message";
    openFor(a, log);
    ASSERT_TRUE(waitFor([&] {
      a.Update();
      return a.msg != "an older message";
    }));
    EXPECT_TRUE(a.msg.starts_with("Could not open " + log + ": ")) << a.msg;
    if (dirs == bin.string()) {
      EXPECT_EQ(a.msg, "Could not open " + log + ": xdg-open ended with exit code 4");
    }
  }
}
