// Playing and shortcuts on Windows, under Wine: which way each launcher name is started and the
// command line cmd gets, real launchers with the names cmd would misread, and the shortcut
// script's command and environment with a stand-in for PowerShell.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/win32.h"
#include "env_var.h"
#include "play/launch.h"
#include "play/shortcuts.h"
#include "play/shortcuts_windows.h"
#include "play/start_way_windows.h"
#include "scratch.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Folder of the running test program: a null module handle asks for the path of the process's own
// executable. The shortcut test finds fake_powershell.exe there, so the two must be built into one
// folder.
fs::path here() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path();
}

// Polls every 20 ms against the steady clock, which a change of the system time does not move. The
// last call after the deadline catches a condition that came true during the final sleep.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Widens the text first, so that the path is built from wide characters and the library does not
// have to choose an encoding for names such as "Ünï ゲーム.cmd".
fs::path u8(const std::string& s) { return fs::path(widen(s)); }

}  // namespace

TEST(StartWay, NamesAndTheLineCmdGets) {
  const struct {
    const char* name;
    startWay way;
    // Null where the launcher goes through the shell: no line for cmd is compared then. The empty
    // "" after start is the window title; without it start would take a quoted launcher name as
    // the title.
    const char* args;
  } cases[] = {
      {"Game.cmd", startWay::plain, R"(/c start "" Game.cmd)"},
      {"Ünïcødé.cmd", startWay::plain, R"(/c start "" Ünïcødé.cmd)"},
      {"Cobalt Verge (recomp).cmd", startWay::quoted, R"(/c start "" "Cobalt Verge (recomp).cmd")"},
      {"a & b (recomp).cmd", startWay::quoted, R"(/c start "" "a & b (recomp).cmd")"},
      {"a&b.cmd", startWay::quoted, R"(/c start "" "a&b.cmd")"},
      {"x^y.cmd", startWay::quoted, R"(/c start "" "x^y.cmd")"},
      {"(x).cmd", startWay::quoted, R"(/c start "" "(x).cmd")"},
      {"a,b;c=d.cmd", startWay::quoted, R"(/c start "" "a,b;c=d.cmd")"},
      {"ゲーム 2.cmd", startWay::quoted, R"(/c start "" "ゲーム 2.cmd")"},
      {"100% sure.cmd", startWay::shell, nullptr},
      {"%PATH%.cmd", startWay::shell, nullptr},
      {"bang!.cmd", startWay::shell, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startWayOf(c.name), c.way) << c.name;
    if (c.args) {
      EXPECT_EQ(startArgs(c.name), c.args) << c.name;
    }
  }
}

// Works in passes: write all launchers, start them all, then wait for their marks. Each has its
// own folder, so a mark tells which launcher ran.
TEST(StartLauncher, AwkwardNamesStartTheLauncherOnTheButton) {
  Scratch dir("play test");
  // The last name holds a defined variable between two "%": Wine's shell expands it even though
  // it is not asked to, and reports the file missing; that launcher may fail to start, but it
  // must not start anything else.
  const std::vector<std::string> names = {
      "Game.cmd",           "Cobalt Verge (recomp).cmd",
      "a & b (recomp).cmd", "a&b.cmd",
      "x^y (1).cmd",        "a,b;c=d.cmd",
      "100% sure.cmd",      "a%undefined%b.cmd",
      "bang!.cmd",          "Ünï ゲーム.cmd",
      "50%PATH%.cmd",
  };
  // Index of the last name, 10 of the 11 here. A new name must go before it, or the exemption
  // moves to the wrong launcher.
  const std::size_t mayFail = names.size() - 1;
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const fs::path folder = dir.path() / (L"launcher " + std::to_wstring(i) + L" (with spaces)");
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is started. It writes to a relative path, so the mark turns up here only if the launcher
    // runs with its own folder as working folder.
    std::ofstream(folder / u8(names[i])) << "@echo off\r\necho started> started.txt\r\n";
    // What cmd would run if it split the name at "&": it must never run.
    std::ofstream(folder / L"b (recomp).cmd") << "@echo off\r\necho wrong> wrong.txt\r\n";
    folders.push_back(folder);
  }
  std::vector<bool> failed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto e = startLauncher(narrow((folders[i] / u8(names[i])).native()));
    if (i != mayFail) {
      EXPECT_FALSE(e) << names[i] << ": " << e->text;
    }
    failed.push_back(e.has_value());
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Failures other than the permitted one were already reported above, so waiting for them would
    // only cost the full limit. If the last name reports success, it must really start.
    if (failed[i]) continue;
    // Looks at the content and not just for the file, because the redirection creates started.txt
    // before echo has written to it.
    EXPECT_TRUE(waitFor([&] { return readFile(folders[i] / L"started.txt").starts_with("started"); }))
        << names[i] << " did not start";
  }
  // Checked last, when every launcher has long been started.
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_FALSE(fs::exists(folders[i] / L"wrong.txt")) << names[i] << " started another launcher";
}

TEST(StartLauncher, MissingLauncherIsAnError) {
  Scratch dir("play missing");
  const std::string launcher = narrow((dir.path() / L"gone (recomp).cmd").native());
  auto e = startLauncher(launcher);
  ASSERT_TRUE(e);
  // Only the start is compared, as the rest is the reason for the failure.
  EXPECT_TRUE(e->text.starts_with("open " + launcher + ": ")) << e->text;
}

// Both lists keep the launchers' order and are joined by "|", which Windows does not allow in file
// names. A shortcut's name drops .cmd or .bat but keeps "(recomp)".
TEST(Shortcuts, TargetsAndShortcutsText) {
  EXPECT_EQ(targetsText({"C:\\b\\One.cmd"}), "C:\\b\\One.cmd");
  EXPECT_EQ(targetsText({"C:\\b\\One.cmd", "D:\\x y\\Ünï & 100%.bat", "E:\\z.lnk"}),
            "C:\\b\\One.cmd|D:\\x y\\Ünï & 100%.bat|E:\\z.lnk");
  // The expected name is itself cut by fileStem, so this checks that shortcutsText agrees with it,
  // not a particular length.
  const std::string longName(240, 'L');
  EXPECT_EQ(shortcutsText(
                {"C:\\b\\Cobalt Verge (recomp).cmd", "D:\\x y\\Ünï & 100%.bat", "C:\\b\\" + longName + ".cmd"}),
            "Cobalt Verge (recomp).lnk|Ünï & 100%.lnk|" + fileStem(longName) + ".lnk");
}

TEST(Shortcuts, ScriptGetsItsArgumentsAndTargets) {
  Scratch dir("shortcuts test");
  fs::create_directories(dir.path() / L"bin");
  fs::copy_file(here() / L"fake_powershell.exe", dir / "bin" / "powershell.exe");
  const fs::path record = dir.path() / L"record.txt";
  EnvVar path("PATH", pathText(dir / "bin"));
  EnvVar rec("RECORD", pathText(record));
  EnvVar names("RECORD_VARIABLE", "TARGETS,SHORTCUTS");
  // Set in the parent to show that the child gets the new list and not the inherited value.
  EnvVar stale("TARGETS", "inherited and replaced");

  // Five launchers, so that a failure of four exceeds the three names that a message lists.
  const std::vector<std::string> launchers = {"C:\\b\\Cobalt Verge (recomp).cmd", "D:\\x y\\Ünï & 100%.bat",
                                              "C:\\b\\Three.cmd", "C:\\b\\Four.cmd", "C:\\b\\Five.cmd"};
  {
    EnvVar code("EXIT_CODE", "0");
    auto made = makeShortcuts(launchers, "proj");
    ASSERT_TRUE(made.has_value()) << made.error().text;
    EXPECT_EQ(*made, "The shortcuts are on your desktop.");
    // Compares the whole record: the script must arrive as one argument after -Command, and the
    // variables follow in the order of RECORD_VARIABLE.
    EXPECT_EQ(readFile(record), "-NoProfile\n-Command\n" + std::string(shortcutScript) + "\nTARGETS=" +
                                    targetsText(launchers) + "\nSHORTCUTS=" + shortcutsText(launchers) + "\n");
  }
  // The script tells which shortcuts failed by their number; the message names their launchers.
  const struct {
    // Numbers count from 0, one a line: "1" is the second launcher, and 0, 2, 3, 4 give three
    // names and "and 1 more". With five launchers 9 is out of range, so that case falls back to
    // the exit status, as empty output does.
    const char* output;
    const char* code;
    const char* error;
  } failures[] = {
      {"1\r\n", "1", "Ünï & 100%"},
      {"0\r\n2\r\n3\r\n4\r\n", "1", "Cobalt Verge (recomp); Three; Four; and 1 more"},
      {"", "3", "exit status 3"},
      {"Exception calling \"Save\"\r\n9\r\n", "1", "exit status 1"},  // nothing it can name
  };
  for (const auto& f : failures) {
    EnvVar out("OUTPUT", f.output);
    EnvVar code("EXIT_CODE", f.code);
    auto made = makeShortcuts(launchers, "proj");
    ASSERT_FALSE(made.has_value()) << f.output;
    EXPECT_EQ(made.error().text, f.error) << f.output;
  }
  // PATH still names the folder, which now holds no powershell.exe, so the start itself must fail
  // and the error must mention the program.
  fs::remove(dir / "bin" / "powershell.exe");
  auto made = makeShortcuts(launchers, "proj");
  ASSERT_FALSE(made.has_value());
  EXPECT_NE(made.error().text.find("powershell"), std::string::npos) << made.error().text;
}
