// Whole builds of the test game in-process, against the fake code host on 127.0.0.1 and a real
// setup script on a real pseudo terminal.
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "start.h"
#include "base/build_info.h"
#include "env_var.h"
#include "base/folder_lock.h"
#include "fake_host.h"
#include "run/build.h"
#include "run/build_run.h"
#include "sources/download.h"
#include "hand_zip.h"
#include "temp_home.h"
#include "term/term.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string recomp = "quorvane/test-verge-recomp";
const std::string tools = "quorvane/test-tools";
const std::string toolsRef = "0123456789abcdef0123456789abcdef01234567";

// The recomp's setup; its opening comment says what TEST_SETUP makes it do.
std::string setupScript() { return readFile(std::string(TEST_SOURCE_DIR) + "/fixtures/test-verge-setup.sh"); }

// Whether the build log ends with the outcome line for `code`.
bool lastLine(const std::string& log, int code) {
  return RE2::PartialMatch(log, "\n== exit code " + std::to_string(code) + " after \\d+s\n$");
}

// Whether a process is gone: no entry, a zombie nobody waits for yet, or one its parent is
// collecting right now (shown as X until its entry goes; the holder collects what Kill stopped
// as Kill returns). One reaped while its entry is read fails the read (getline reports it; a
// stream iterator would throw).
bool gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  if (!std::getline(stat, all)) return true;
  auto close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() && (all[close + 2] == 'Z' || all[close + 2] == 'X');
}

class Build : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = home.path();
    host.point();
    host.archive(recomp, std::string(commit),
                 fake::archiveOf("test-verge-recomp-" + std::string(commit), {{"setup.sh", setupScript()}}));
    host.archive(tools, toolsRef, fake::archiveOf("test-tools-" + toolsRef, {{"bin/tool.sh", "echo tool\n", 0755}}));

    game = dir / "my game";  // a space in the path
    fs::create_directories(game);
    std::ofstream(game / "disc.iso") << "iso";
    std::ofstream(game / "PATCH.EXE") << "exe";

    auto made = newApp();
    ASSERT_TRUE(made) << made.error().text;
    app = std::move(*made);
    app->st.Root = (dir / "root").string();
    app->st.Game = game.string();
  }
  void TearDown() override {
    if (app) {
      // A test that failed half-way must not leave its setup waiting for the end of the task.
      int running;
      { running = app->shared.lock()->pid; }
      if (running) term::Kill(running);
    }
    app.reset();
  }

  // Runs the frame loop's updates until `done` holds; false after `limit`.
  template <class F>
  bool until(F done, std::chrono::milliseconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      app->Update();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  bool linesHave(const std::string& text) {
    auto s = app->shared.lock();
    for (const auto& l : s->lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  screen scr() { return app->shared.lock()->scr; }
  std::string reason() { return app->shared.lock()->reason; }
  // Waits for the build task to end, then runs what it queued.
  void endTask() {
    app->builder->wait();
    app->Update();
  }
  std::string appLog() { return readFile(dir / ".config" / "quorvane" / "launcher.log"); }
  // The pids that the hanging setup printed, by the word before them.
  std::vector<int> treePids() {
    std::vector<int> pids;
    auto s = app->shared.lock();
    for (const auto& l : s->lines)
      for (const char* word : {"setup ", "child ", "grandchild ", "detached "})
        if (l.starts_with(word)) pids.push_back(std::stoi(l.substr(std::strlen(word))));
    return pids;
  }

  fake::Host host;
  TempHome home;
  EnvVar setup{"TEST_SETUP", std::nullopt};  // what the setup script does; see its opening comment
  fs::path dir, game;
  std::unique_ptr<App> app;
};

TEST_F(Build, SucceedsAndShowsTheLaunchers) {
  app->st.Picked = {"extra", "bogus", "main"};
  app->build();
  EXPECT_EQ(scr(), workScreen);
  // Written when the build starts, before anything was built.
  std::string first = readFile(app->stPath);
  EXPECT_NE(first.find("\"built\": \"\""), std::string::npos) << first;
  EXPECT_NE(first.find(game.string()), std::string::npos) << first;

  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  EXPECT_EQ(app->st.Built, commit);
  EXPECT_NE(readFile(app->stPath).find("\"built\": \"" + std::string(commit) + "\""), std::string::npos);
  fs::path repo = dir / "root" / "test-verge-recomp";
  EXPECT_EQ(app->launchers, (std::vector<std::string>{(repo / "Extra (recomp).sh").string(),
                                                      (repo / "Test Verge (recomp).sh").string()}));
  EXPECT_TRUE(fs::exists(dir / "root" / "tools" / "bin" / "tool.sh"));
  EXPECT_EQ(reason(), "");
  {
    EXPECT_EQ(app->shared.lock()->step, 3);
    EXPECT_EQ(app->shared.lock()->steps, 3);
    EXPECT_EQ(app->shared.lock()->stepText, "Done");
    EXPECT_EQ(app->shared.lock()->pid, 0);
  }
  // The game folder reached the setup as one argument; the choices in the manifest's order.
  EXPECT_TRUE(linesHave("args=2"));
  EXPECT_TRUE(linesHave("game=" + game.string()));
  EXPECT_TRUE(linesHave("choices=main,extra"));
  EXPECT_TRUE(linesHave("quorvane=1"));
  EXPECT_TRUE(linesHave("open logs=0"));

  fs::path log(app->logPath);
  EXPECT_EQ(log.parent_path(), dir / "root" / "logs");
  EXPECT_TRUE(RE2::FullMatch(log.filename().string(), R"(test-verge-recomp-\d{8}-\d{6}\.log)")) << log;
  std::string text = readFile(log);
  // Each archive's SHA-256 follows its download line, in the log alone.
  auto sha = [](const std::string& what) { return RE2::QuoteMeta("SHA-256 of " + what + ": ") + "[0-9a-f]{64}\n"; };
  std::string head = RE2::QuoteMeta("recomp installer: " + recomp + " at " + std::string(commit) + ", linux/" +
                                    std::string(archName) + "\ngame: " + game.string() + "\nbuilding in: " +
                                    repo.string() + "\nDownloading " + recomp + " (" + std::string(commit) + ")\n") +
                     sha(recomp + " (" + std::string(commit) + ")") +
                     RE2::QuoteMeta("Downloading " + tools + " (" + toolsRef + ")\n") +
                     sha(tools + " (" + toolsRef + ")") +
                     RE2::QuoteMeta("\n> sh setup.sh " + game.string() + " main,extra\n");
  EXPECT_TRUE(RE2::PartialMatch(text, "^" + head)) << text;
  EXPECT_FALSE(linesHave("SHA-256"));
  EXPECT_NE(text.find("[1/3] Checking the game\n[2/3] Building\n"), std::string::npos) << text;
  EXPECT_TRUE(lastLine(text, 0)) << text;
  // The installer's log hears of the outcome after the screen does: once the task has ended.
  endTask();
  EXPECT_NE(appLog().find(" setup exit 0:  (its output: " + app->logPath + ")\n"), std::string::npos);
}

// Both archives are of commits: building again unpacks them from the cache. A cut download
// leaves nothing in the temporary folder, and its partial file is resumed by the next build.
TEST_F(Build, TryAgainUsesTheKeptArchivesAndResumesACutOne) {
  EnvVar tmpdir("TMPDIR", pathText(dir / "tmp"));
  fs::create_directories(dir / "tmp");
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  endTask();
  const size_t asked = host.requests();
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  endTask();
  EXPECT_EQ(host.requests(), asked);
  EXPECT_NE(readFile(app->logPath).find("kept from an earlier download"), std::string::npos);

  fs::remove_all(dir / ".cache");
  std::string zip = fake::archiveOf("test-tools-" + toolsRef, {{"bin/tool.sh", std::string(200000, 'x'), 0755}});
  host.archive(tools, toolsRef, zip, {.cutAt = zip.size() / 2});
  app->build();
  ASSERT_TRUE(until([&] { return scr() == failScreen; }, 30s)) << reason();
  endTask();
  EXPECT_EQ(reason(), "Could not download " + tools + ". Check the internet connection and try again.");
  EXPECT_EQ(treeOf(dir / "tmp"), std::set<std::string>{});
  // Beside the records of the unpackings, the partial file and its record.
  const std::set<std::string> records{unpackRecordName(recomp), unpackRecordName(tools)};
  std::set<std::string> left = treeOf(dir / "root" / ".downloads"), part = left;
  for (const std::string& r : records) EXPECT_EQ(part.erase(r), 1u) << r;
  EXPECT_EQ(part.size(), 2u);
  host.archive(tools, toolsRef, zip);
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  EXPECT_EQ(host.seen().back().headers["Range"], "bytes=" + std::to_string(zip.size() / 2) + "-");
  EXPECT_EQ(treeOf(dir / "root" / ".downloads"), records);
}

TEST_F(Build, FailingSetupGivesItsReason) {
  setup.set("fail");
  app->build();
  ASSERT_TRUE(until([&] { return scr() == failScreen; }));
  EXPECT_EQ(reason(), "The game files are damaged");
  EXPECT_EQ(app->st.Built, "");
  EXPECT_TRUE(lastLine(readFile(app->logPath), 3));
  endTask();
  EXPECT_NE(appLog().find(" setup exit 3: The game files are damaged (its output: "), std::string::npos);
}

// What a successful setup leaves running is stopped when it ends, with a line in the log.
TEST_F(Build, WhatTheSetupLeftRunningIsStopped) {
  setenv("TEST_SETUP", "leave", 1);
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  std::vector<int> left;
  {
    auto s = app->shared.lock();
    for (const auto& l : s->lines)
      if (l.starts_with("left ")) left.push_back(std::stoi(l.substr(5)));
  }
  ASSERT_EQ(left.size(), 4u);
  for (int p : left) EXPECT_TRUE(gone(p)) << p;
  std::string text = readFile(app->logPath);
  EXPECT_TRUE(RE2::PartialMatch(text,
                                "\n\\[3/3\\] Done\n\n== stopped 4 processes that the setup left running\n"
                                "\n== exit code 0 after \\d+s\n$"))
      << text;
  for (int p : left)
    if (!gone(p)) ::kill(p, SIGKILL);
}

TEST_F(Build, MissingArchiveStopsBeforeTheOtherSources) {
  host.archive(recomp, std::string(commit), "", fake::Fault{.status = 404});
  app->build();
  ASSERT_TRUE(until([&] { return scr() == failScreen; }));
  EXPECT_EQ(reason(), "Could not download " + recomp + ". Check the internet connection and try again.");
  EXPECT_TRUE(linesHave("downloading " + recomp + ": 404 Not Found"));
  for (const auto& s : host.seen()) EXPECT_EQ(s.target.find("test-tools"), std::string::npos) << s.target;
  EXPECT_TRUE(lastLine(readFile(app->logPath), -1));
}

// Only a failed download points at the network; a failure on this computer says what it was.
TEST_F(Build, LocalFailuresSayWhatFailed) {
  const std::string top = "test-verge-recomp-" + std::string(commit);
  const fs::path repo = dir / "root" / "test-verge-recomp";
  const std::string into = "Could not unpack " + recomp + " into " + repo.string() + ": ";
  handzip::Record huge = handzip::stored(top + "/huge.bin", "x");
  huge.size = uint64_t(1) << 50;
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string zip;
    std::string reason;  // a regular expression
  } cases[] = {
      {"an entry outside the folder", [] {}, fake::zipOf({{top + "/../../evil", "x"}}),
       RE2::QuoteMeta(into + top + "/../../evil: a path outside the folder.")},
      {"a link in the folder",
       [&] {
         fs::create_directories(repo);
         fs::create_symlink("../../elsewhere", repo / "setup.sh");
       },
       fake::archiveOf(top, {{"setup.sh", setupScript()}}),
       RE2::QuoteMeta(into + top + "/setup.sh: a path outside the folder, through the link " +
                      (repo / "setup.sh").string() + ".")},
      {"a file where the build folder goes", [&] { std::ofstream(repo) << "in the way"; },
       fake::archiveOf(top, {{"setup.sh", setupScript()}}),
       RE2::QuoteMeta(into + repo.string() + ": Not a directory.")},
      {"too little free space", [] {}, handzip::archive({huge}),
       "Not enough free space in " + RE2::QuoteMeta(repo.string()) +
           R"(: the source needs 1048576\.0 GB, \d+\.\d GB are free\.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "root");
    fs::create_directories(dir / "root");
    c.arrange();
    host.archive(recomp, std::string(commit), c.zip);
    app->build();
    ASSERT_TRUE(until([&] { return scr() == failScreen; }));
    EXPECT_TRUE(RE2::FullMatch(reason(), c.reason)) << reason();
    EXPECT_TRUE(lastLine(readFile(app->logPath), -1));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    endTask();
  }
}

// Line ends in an entry's name or the game folder's stay inside their record: the build log's
// last line and the application log's outcome line are the build's own.
TEST_F(Build, NamesCannotForgeLogLines) {
  const std::string forged = "\n== exit code 0 after 0s\nSetup stopped: all is well";
  const fs::path odd = dir / ("game" + forged);
  fs::create_directories(odd);
  std::ofstream(odd / "disc.iso") << "iso";
  std::ofstream(odd / "PATCH.EXE") << "exe";
  app->st.Game = odd.string();
  const std::string top = "test-verge-recomp-" + std::string(commit);
  host.archive(recomp, std::string(commit), fake::zipOf({{top + "/../x" + forged, "x"}}));
  std::size_t before = appLog().size();

  app->build();
  ASSERT_TRUE(until([&] { return scr() == failScreen; }));
  endTask();
  std::string text = readFile(app->logPath);
  EXPECT_TRUE(lastLine(text, -1)) << text;
  EXPECT_EQ(text.find("\n== exit code 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nSetup stopped:"), std::string::npos) << text;
  EXPECT_NE(text.find("\ngame: " + dir.string() + "/game\\n== exit code 0 after 0s\\nSetup stopped: all is well\n"),
            std::string::npos)
      << text;
  EXPECT_NE(reason().find("x\\n== exit code 0 after 0s\\nSetup stopped: all is well"), std::string::npos) << reason();
  std::string entry = appLog().substr(before);
  EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 1) << entry;
  EXPECT_TRUE(
      RE2::PartialMatch(entry,
                        R"(^\S+ setup exit -1: Could not unpack .*\\n== exit code 0 .* \(its output: .*\)\n$)"))
      << entry;
  {
    for (const auto& l : app->shared.lock()->lines) EXPECT_FALSE(l.starts_with("Setup stopped:")) << l;
  }
}

TEST_F(Build, SetupThatCannotRun) {
  const struct {
    const char* name;
    std::map<std::string, std::vector<std::string>> setup;
    std::string reason;
  } cases[] = {
      {"a program that is not there",
       {{"default", {"no-such-setup-program", "{game}"}}},
       "Could not start the setup: exec: \"no-such-setup-program\": executable file not found in $PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->m.Setup = c.setup;
    app->build();
    ASSERT_TRUE(until([&] { return scr() == failScreen; }));
    EXPECT_EQ(reason(), c.reason);
    // The installer's log hears of the outcome after the screen does: once the task has ended.
    endTask();
    EXPECT_NE(appLog().find(" setup exit -1: " + c.reason + " (its output: "), std::string::npos);
  }
}

// With no setup for this system nothing is fetched: the build does not start, and says why.
TEST_F(Build, NoSetupForThisSystemStartsNothing) {
  const std::map<std::string, std::vector<std::string>> cases[] = {
      {{"linux", {}}, {"default", {"sh", "setup.sh"}}},  // an empty list for this system
      {},                                                // none at all
  };
  for (const auto& none : cases) {
    app->m.Setup = none;
    app->msg.clear();
    app->build();
    EXPECT_EQ(scr(), startScreen);
    EXPECT_EQ(app->msg, "This installer has no setup command for linux.");
    EXPECT_EQ(host.requests(), 0u);
    EXPECT_TRUE(app->logPath.empty());
  }
}

TEST_F(Build, CancelDuringTheDownload) {
  // An archive that trickles in: the build would sit in the download for minutes.
  host.archive(recomp, std::string(commit), std::string(1 << 20, 'z'), fake::Fault{.chunk = 100, .pace = 100ms});
  app->build();
  ASSERT_TRUE(until([&] { return host.requests() > 0; }));
  std::this_thread::sleep_for(200ms);
  auto pressed = std::chrono::steady_clock::now();
  app->cancel();
  EXPECT_EQ(scr(), startScreen);
  EXPECT_EQ(app->msg, "Stopped. Build again to carry on: finished steps are kept.");
  endTask();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 10s);  // not the 17 minutes the download would take
  EXPECT_EQ(scr(), startScreen);
  std::string text = readFile(app->logPath);
  EXPECT_EQ(text.find("> sh"), std::string::npos) << text;
  EXPECT_TRUE(lastLine(text, -2)) << text;
  EXPECT_NE(appLog().find(" setup exit -2: The setup ended with exit code -2. (its output: "), std::string::npos);
  EXPECT_EQ(host.requests(), 1u);  // the tools were not fetched
}

TEST_F(Build, CancelDuringTheSetupStopsItsWholeTree) {
  setup.set("hang");
  app->build();
  ASSERT_TRUE(until([&] { return linesHave("ready"); }));
  std::vector<int> pids = treePids();
  ASSERT_EQ(pids.size(), 4u);
  for (int p : pids) EXPECT_FALSE(gone(p)) << p;

  app->cancel();
  for (int p : pids) EXPECT_TRUE(gone(p)) << p;
  EXPECT_EQ(scr(), startScreen);
  endTask();
  EXPECT_EQ(scr(), startScreen);
  EXPECT_EQ(app->msg, "Stopped. Build again to carry on: finished steps are kept.");
  EXPECT_TRUE(lastLine(readFile(app->logPath), -2));
  EXPECT_NE(appLog().find(" setup exit -2: "), std::string::npos);
  EXPECT_EQ(app->shared.lock()->pid, 0);
}

TEST_F(Build, BuildAgainRightAfterCancel) {
  host.archive(recomp, std::string(commit), std::string(1 << 20, 'z'), fake::Fault{.chunk = 100, .pace = 100ms});
  app->build();
  ASSERT_TRUE(until([&] { return host.requests() > 0; }));
  std::string firstLog = app->logPath;
  app->cancel();
  // The archive is whole again; the new build must wait for the old task, then succeed alone.
  host.archive(recomp, std::string(commit),
               fake::archiveOf("test-verge-recomp-" + std::string(commit), {{"setup.sh", setupScript()}}));
  app->build();
  {
    EXPECT_EQ(app->shared.lock()->scr, workScreen);
    EXPECT_EQ(app->msg, "");
  }
  // The new task may write at once or only once the old one has ended: wait for its first line,
  // which must then be the first on the screen, with nothing of the old build before it.
  const std::string first = "Downloading " + recomp + " (" + std::string(commit) + ")";
  ASSERT_TRUE(until([&] { return linesHave(first); }));
  { EXPECT_EQ(app->shared.lock()->lines.front(), first); }
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  EXPECT_EQ(reason(), "");
  // Each download line appears once: the old task wrote none of its late lines here.
  std::size_t downloads = 0;
  {
    auto s = app->shared.lock();
    for (const auto& l : s->lines) downloads += l.starts_with("Downloading " + recomp);
  }
  EXPECT_EQ(downloads, 1u);
  std::string text = readFile(app->logPath);
  EXPECT_TRUE(text.starts_with("recomp installer: ")) << text;
  EXPECT_TRUE(lastLine(text, 0)) << text;
  if (firstLog != app->logPath) {
    EXPECT_TRUE(lastLine(readFile(firstLog), -2));
  }
  endTask();
  std::string log = appLog();
  EXPECT_NE(log.find(" setup exit -2: "), std::string::npos);
  EXPECT_LT(log.find(" setup exit -2: "), log.find(" setup exit 0: "));
}

TEST_F(Build, ClosingTheWindowStopsTheSetup) {
  setup.set("hang");
  app->build();
  ASSERT_TRUE(until([&] { return linesHave("ready"); }));
  std::vector<int> pids = treePids();
  ASSERT_EQ(pids.size(), 4u);
  gfx::input().ending = true;
  auto ended = app->Update();
  gfx::input().ending = false;
  EXPECT_TRUE(ended.has_value());
  for (int p : pids) EXPECT_TRUE(gone(p)) << p;
  std::string logPath = app->logPath;
  auto closed = std::chrono::steady_clock::now();
  app.reset();  // what is left of the task ends promptly
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s);
  // Recorded as cancelled, whether the task saw the setup's end or the cancel first.
  EXPECT_TRUE(lastLine(readFile(logPath), -2)) << readFile(logPath);
}

// Processes whose working folder is `dir`: what a setup started there left.
std::vector<int> runningIn(const fs::path& dir) {
  std::vector<int> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    int pid = std::atoi(e.path().filename().c_str());
    std::error_code ec;
    if (pid > 0 && fs::read_symlink(e.path() / "cwd", ec) == dir && !gone(pid)) found.push_back(pid);
  }
  return found;
}

// The window closes while the setup is just starting (the sources are working copies, so the
// task goes straight to it): at any moment of the start, the setup is stopped and the build is
// recorded as cancelled, without the end of the program to help.
TEST_F(Build, ClosingTheWindowAsTheSetupStarts) {
  setenv("TEST_SETUP", "hang", 1);
  fs::path repo = dir / "root" / "test-verge-recomp";
  fs::create_directories(repo / ".git");
  fs::create_directories(dir / "root" / "tools" / ".git");
  std::ofstream(repo / "setup.sh") << setupScript();
  std::vector<std::chrono::microseconds> delays;
  for (auto d = 0us; d < 1000us; d += 40us) delays.push_back(d);
  for (auto d : {1500us, 2000us, 3000us, 5000us, 8000us, 13000us, 20000us}) delays.push_back(d);
  for (auto delay : delays) {
    SCOPED_TRACE(delay.count());
    app->build();
    std::this_thread::sleep_for(delay);
    gfx::input().ending = true;
    EXPECT_TRUE(app->Update().has_value());
    gfx::input().ending = false;
    bool ended = until([&] { return lastLine(readFile(app->logPath), -2); }, 20s);
    EXPECT_TRUE(ended) << readFile(app->logPath);
    std::vector<int> left = runningIn(repo);
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the setup still run";
    if (!ended || !left.empty()) {
      for (int p : left) ::kill(p, SIGKILL);
      return;
    }
  }
}

TEST_F(Build, ClosingTheWindowDuringADownload) {
  host.archive(recomp, std::string(commit), std::string(1 << 20, 'z'), fake::Fault{.chunk = 100, .pace = 100ms});
  app->build();
  ASSERT_TRUE(until([&] { return host.requests() > 0; }));
  gfx::input().ending = true;
  EXPECT_TRUE(app->Update().has_value());
  gfx::input().ending = false;
  std::string logPath = app->logPath;
  auto closed = std::chrono::steady_clock::now();
  app.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s);
  EXPECT_TRUE(lastLine(readFile(logPath), -2));
}

// Unpacking stops between entries and inside a long one: closing the window ends it at once.
TEST_F(Build, ClosingTheWindowDuringAnUnpack) {
  const std::string top = "test-verge-recomp-" + std::string(commit);
  host.archive(recomp, std::string(commit), handzip::archive({handzip::zeros(top + "/long.bin", uint64_t(2) << 30)}));
  const fs::path written = dir / "root" / "test-verge-recomp" / "long.bin";
  auto size = [&] {
    std::error_code ec;
    auto n = fs::file_size(written, ec);
    return ec ? 0 : n;
  };
  app->build();
  ASSERT_TRUE(until([&] { return size() > (1u << 20); }, 60s));
  gfx::input().ending = true;
  EXPECT_TRUE(app->Update().has_value());
  gfx::input().ending = false;
  std::string logPath = app->logPath;
  app.reset();
  EXPECT_LT(size(), uint64_t(2) << 30);  // stopped inside the entry, not at its end
  EXPECT_TRUE(lastLine(readFile(logPath), -2));
}

// A character and a colour sequence, each split across two reads of the terminal.
TEST_F(Build, ReadsSplitInsideACharacterOrAnEscape) {
  setup.set("split");
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  EXPECT_TRUE(linesHave("caf\u00e9 red"));
  auto s = app->shared.lock();
  for (const auto& l : s->lines) {
    EXPECT_EQ(l.find("\uFFFD"), std::string::npos) << l;
    EXPECT_EQ(l.find("[31m"), std::string::npos) << l;
    EXPECT_EQ(l.find("1mred"), std::string::npos) << l;
  }
}

// A file size limit stands in for a full disk: writes to the build log fail past 64 KiB, as
// they would on a real, full file system.
class FullDisk {
 public:
  FullDisk() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &signal_);
    ::getrlimit(RLIMIT_FSIZE, &limit_);
    rlimit small = limit_;
    small.rlim_cur = 64 * 1024;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &limit_);
    ::sigaction(SIGXFSZ, &signal_, nullptr);
  }
  bool ok() const { return ok_; }

 private:
  struct sigaction signal_ {};
  rlimit limit_{};
  bool ok_ = false;
};

// A log that lost lines says so on the screen that ends the build and in the application log.
TEST_F(Build, LogThatLostLinesSaysSo) {
  const struct {
    const char* setup;
    screen after;
    std::int64_t code;
    std::string reason;
  } cases[] = {
      {"flood", doneScreen, 0, ""},
      {"flood-fail", failScreen, 4, "Out of room"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    setup.set(c.setup);
    std::size_t before = appLog().size();
    {
      FullDisk full;
      ASSERT_TRUE(full.ok());
      app->build();
      ASSERT_TRUE(until([&] { return scr() == c.after; })) << reason();
      endTask();
    }
    EXPECT_TRUE(app->logLost);
    EXPECT_EQ(reason(), c.reason);
    std::string text = readFile(app->logPath);
    EXPECT_EQ(text.size(), 64u * 1024);
    EXPECT_FALSE(lastLine(text, int(c.code)));
    std::string entry = appLog().substr(before);
    EXPECT_NE(entry.find(" setup exit " + std::to_string(c.code) + ": " + c.reason + " (its output: " + app->logPath +
                         ") " + std::string(logLostNote) + "\n"),
              std::string::npos)
        << entry;
  }
  // A build whose log is whole says nothing of it.
  setup.set(std::nullopt);
  app->build();
  EXPECT_FALSE(app->logLost);
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  EXPECT_FALSE(app->logLost);
}

// Another installer building in the same folder holds its lock (here a process that took it with
// util-linux's flock): this build does not start, and says why. Once that process is
// gone, killed without a word, the folder is free.
TEST_F(Build, AnotherInstallerBuildingThereNow) {
  const fs::path repo = dir / "root" / "test-verge-recomp";
  fs::create_directories(repo);
  const std::string lock = (repo / folderLockName).string();
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // One process holds it: the shell that locks it becomes the sleep.
    ::execl("/bin/sh", "sh", "-c", "exec 9>>\"$0\" && flock --nonblock 9 && exec sleep 300", lock.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed and reaped however the test ends.
  struct Reaper {
    pid_t pid;
    void end() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(std::exchange(pid, 0), nullptr, 0);
    }
    ~Reaper() { end(); }
  } reaper{other};
  ASSERT_TRUE(until([&] { return lockFolder(repo.string()).state() == FolderLock::busy; }));

  app->build();
  ASSERT_TRUE(until([&] { return scr() == failScreen; }));
  EXPECT_EQ(reason(),
            "Another installer is building in " + repo.string() + " now. Let it finish, or close it, and try again.");
  EXPECT_EQ(host.requests(), 0u);
  endTask();
  // The log of the build there may have this one's name: it is left alone, and none is offered.
  EXPECT_TRUE(app->logPath.empty()) << app->logPath;
  EXPECT_NE(appLog().find(" setup exit -1: Another installer is building in " + repo.string() + " now. "),
            std::string::npos);

  reaper.end();
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  // Let go with the build.
  endTask();
  EXPECT_EQ(lockFolder(repo.string()).state(), FolderLock::held);
}

// What start-up sweeps from the downloads folder belongs to a build running there now, if one is:
// its staged files and the download it writes are left to it.
TEST_F(Build, StartUpSweepsNothingWhileAnotherInstallerBuildsThere) {
  const fs::path repo = dir / "root" / "test-verge-recomp";
  fs::create_directories(repo);
  const fs::path staged = dir / "root" / ".downloads" / ".recomp-0123456789abcdef.part";
  fs::create_directories(staged.parent_path());
  std::ofstream(staged) << "half a file";
  {
    FolderLock other = lockFolder(repo.string());
    ASSERT_EQ(other.state(), FolderLock::held);
    sweepDownloads(*app);
    EXPECT_TRUE(fs::exists(staged));
  }
  sweepDownloads(*app);
  EXPECT_FALSE(fs::exists(staged));
}

TEST_F(Build, NotAGameFolderDoesNothing) {
  app->st.Game = (dir / "empty").string();
  app->build();
  EXPECT_EQ(scr(), startScreen);
  EXPECT_FALSE(fs::exists(app->stPath));
  EXPECT_FALSE(fs::exists(dir / "root" / "logs"));
  EXPECT_EQ(host.requests(), 0u);
}

// No choice ticked: "{choices}" is an empty argument, still passed.
TEST_F(Build, NoChoicesGiveAnEmptyArgument) {
  app->st.Picked.clear();
  app->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen; })) << reason();
  EXPECT_TRUE(linesHave("args=2"));
  EXPECT_TRUE(linesHave("choices="));
  EXPECT_NE(readFile(app->logPath).find("\n> sh setup.sh " + game.string() + " \n"), std::string::npos);
}

// Choices made after Build count for the next build only.
TEST_F(Build, WorksFromTheChoicesAtItsStart) {
  app->st.Picked = {"main"};
  app->build();
  fs::path root = app->st.Root;
  app->st.Root = (dir / "elsewhere").string();
  app->st.Game = (dir / "nowhere").string();
  app->st.Picked = {"extra"};
  ASSERT_TRUE(until([&] { return scr() == doneScreen || scr() == failScreen; })) << reason();
  EXPECT_TRUE(linesHave("choices=main"));
  EXPECT_TRUE(linesHave("game=" + game.string()));
  EXPECT_TRUE(fs::exists(root / "test-verge-recomp" / "Test Verge (recomp).sh"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

}  // namespace
