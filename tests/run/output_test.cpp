// Output lines, progress, the outcome of a build and the held-back tail of a read.
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>

#include "start.h"
#include "base/build_info.h"
#include "app/fatal.h"
#include "base/open_file.h"
#include "base/os.h"
#include "base/paths.h"
#include "run/build_run.h"
#include "run/output.h"
#include "term/term.h"
#include "staged_work.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an app in a temporary home, staged as if a build were under way, and one
// BuildRun on it. Tests feed output through run->out, end the build with run->finish, and read the
// result from the state behind app->shared, from the build log and from the application log.
// Functions that finish leaves for the frame loop stay queued until a test calls runLater.
class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = home.path();
    auto made = newApp();
    ASSERT_TRUE(made) << made.error().text;
    app = std::move(*made);
    app->st.Root = (dir / "root").string();
    stageWork(*app, {.step = 0, .steps = 0, .stepText = "Getting the recomp's source", .took = {}});
    run.emplace(*app);
    // The run and the shared state carry the same start time, as parts of one build; the
    // stale-task test below sets them apart on purpose.
    run->start = app->shared.lock()->start;
  }
  void TearDown() override { app.reset(); }

  // Returns the whole application log. Tests note its size before a step and look only at what was
  // added after it, since earlier entries remain.
  std::string appLog() { return readFile(pathOf(logPath())); }

  // Runs what finish queued, as the frame loop would.
  void runLater() {
    // The queue is swapped out under the lock and run after the lock is released, so a queued
    // function can take the lock itself. Anything queued meanwhile waits for the next call.
    std::vector<std::function<void()>> queued;
    { queued.swap(app->shared.lock()->later); }
    for (auto& f : queued) f();
  }

  std::vector<std::string> lines() {
    // One guard covers both iterators and the copy, so the lines cannot change between begin and
    // end.
    auto s = app->shared.lock();
    return {s->lines.begin(), s->lines.end()};
  }

  // Declared first, so it is destroyed last, after the app whose files lie in it.
  TempHome home;
  fs::path dir;
  std::unique_ptr<App> app;
  std::optional<BuildRun> run;  // the current build, its log unset unless a test opens one
};

// Covers how raw output becomes screen lines and progress. Text after the last newline is itself
// an entry, so input ending in a newline yields a trailing "". A carriage return empties the open
// line, so "abc\r\n" leaves a blank one. A tab is four spaces wherever it stands: "  \t[3/9]"
// begins with six. Each undecodable byte becomes its own U+FFFD, and step numbers beyond the
// 64-bit range are held at its maximum.
TEST_F(Output, SplitsLinesAndPicksUpProgress) {
  using L = std::vector<std::string>;
  const struct {
    const char* name;
    std::string in;
    L lines;
    std::int64_t step, steps;
    std::string stepText;
  } cases[] = {
      {"carriage returns overwrite", "50%\r60%\r70%\n", {"70%", ""}, 0, 0, "Getting the recomp's source"},
      {"progress line", "[2/7] Compiling things\n", {"[2/7] Compiling things", ""}, 2, 7, "Compiling things"},
      {"spaces around a progress line", "  \t[3/9]   Linking  \n", {"      [3/9]   Linking  ", ""}, 3, 9, "Linking"},
      {"no text after the brackets", "[3/9]   \n", {"[3/9]   ", ""}, 0, 0, "Getting the recomp's source"},
      {"letters for numbers",
       "[a/9] Linking\n[3/b] Linking\n",
       {"[a/9] Linking", "[3/b] Linking", ""},
       0,
       0,
       "Getting the recomp's source"},
      {"text before the brackets", "note [1/2] x\n", {"note [1/2] x", ""}, 0, 0, "Getting the recomp's source"},
      {"no space after the brackets", "[1/2]x\n", {"[1/2]x", ""}, 1, 2, "x"},
      {"no line end yet", "[1/2] Waiting", {"[1/2] Waiting"}, 0, 0, "Getting the recomp's source"},
      {"the last progress line counts", "[1/4] a\n[2/4] b\n", {"[1/4] a", "[2/4] b", ""}, 2, 4, "b"},
      {"numbers too large",
       "[99999999999999999999/18446744073709551616] big\n",
       {"[99999999999999999999/18446744073709551616] big", ""},
       std::numeric_limits<std::int64_t>::max(),
       std::numeric_limits<std::int64_t>::max(),
       "big"},
      {"a Unicode space around it", "\u00a0[5/6] wide\u3000\n", {"\u00a0[5/6] wide\u3000", ""}, 5, 6, "wide"},
      {"tabs become four spaces", "a\tb\n", {"a    b", ""}, 0, 0, "Getting the recomp's source"},
      {"invalid UTF-8",
       "x\xff\xc3(y\xe2\x82\n",
       {"x\uFFFD\uFFFD(y\uFFFD\uFFFD", ""},
       0,
       0,
       "Getting the recomp's source"},
      {"control characters stay",
       std::string("a\x01\x1b[b\0c\n", 8),
       {std::string("a\x01\x1b[b\0c", 7), ""},
       0,
       0,
       "Getting the recomp's source"},
      {"carriage return then line end", "abc\r\n", {"", ""}, 0, 0, "Getting the recomp's source"},
  };
  for (const auto& c : cases) {
    // All cases share one run, so the screen and progress are put back by hand. An empty screen is
    // one open, empty line, not an empty list. The step text is reset too, because a line that is
    // no progress line must leave it as it was.
    app->shared.lock()->lines = {""};
    app->shared.lock()->step = 0;
    app->shared.lock()->steps = 0;
    app->shared.lock()->stepText = "Getting the recomp's source";
    run->out(c.in);
    EXPECT_EQ(lines(), c.lines) << c.name;
    EXPECT_EQ(app->shared.lock()->step, c.step) << c.name;
    EXPECT_EQ(app->shared.lock()->steps, c.steps) << c.name;
    EXPECT_EQ(app->shared.lock()->stepText, c.stepText) << c.name;
  }
}

TEST_F(Output, LineAcrossPiecesAndProgressOnlyAtItsEnd) {
  run->out("[4/5] Half");
  // The line is still open, so its text could yet grow or be overwritten; progress is read only
  // when the newline arrives, and then from the joined line.
  EXPECT_EQ(app->shared.lock()->step, 0);
  run->out(" done\nnext");
  EXPECT_EQ(app->shared.lock()->step, 4);
  EXPECT_EQ(app->shared.lock()->stepText, "Half done");
  EXPECT_EQ(lines(), (std::vector<std::string>{"[4/5] Half done", "next"}));
}

// The log keeps what the screen loses: each carriage return becomes a newline, so 50% and 60%
// survive as lines of their own, and the tab is not widened.
TEST_F(Output, BuildLogGetsLineEndsForCarriageReturnsAndKeepsTabs) {
  fs::path p = dir / "build.log";
  run->log = BuildLog(openFile(pathText(p), "w+b"));
  ASSERT_TRUE(run->log);
  run->out("50%\r60%\r70%\n");
  run->out("a\tb\n");
  // Closed before reading, so that buffered text has reached the file.
  run->log.close();
  EXPECT_EQ(readFile(p), "50%\n60%\n70%\na\tb\n");
}

TEST_F(Output, KeepsTheLast5000Lines) {
  std::string many;
  for (int i = 0; i < 6000; ++i) many += "line " + std::to_string(i) + "\n";
  run->out(many);
  ASSERT_EQ(app->shared.lock()->lines.size(), 5000u);
  EXPECT_EQ(app->shared.lock()->lines.front(), "line 1001");
  EXPECT_EQ(app->shared.lock()->lines[4998], "line 5999");
  EXPECT_EQ(app->shared.lock()->lines.back(), "");
  // Counted, so that a view of the lines can keep its place.
  EXPECT_EQ(app->shared.lock()->dropped, 1001u);
  // One at a time, too.
  for (int i = 0; i < 10; ++i) run->out("more\n");
  EXPECT_EQ(app->shared.lock()->lines.size(), 5000u);
  EXPECT_EQ(app->shared.lock()->lines.front(), "line 1011");
  EXPECT_EQ(app->shared.lock()->dropped, 1011u);
}

TEST_F(Output, ScreenLineIsCappedWhileTheLogKeepsEverything) {
  fs::path p = dir / "build.log";
  run->log = BuildLog(openFile(pathText(p), "w+b"));
  ASSERT_TRUE(run->log);
  std::string chunk(4096, 'x');
  for (int i = 0; i < 256; ++i) run->out(chunk);  // 1 MiB without a line end
  run->out("\u00e9\u00e9\n[1/2] after\n");
  run->log.close();
  // The 17 bytes are two accented letters of two bytes each and a newline, then the 12 bytes of
  // "[1/2] after\n". The log therefore has every byte, including those past the screen's cap.
  EXPECT_EQ(fs::file_size(p), 256u * 4096 + 17);
  ASSERT_EQ(app->shared.lock()->lines.size(), 3u);
  // The cap is 16 KiB for a line, however many pieces it came in. The newline ends the capped
  // line, and the next one starts afresh and still counts as progress.
  EXPECT_EQ(app->shared.lock()->lines[0].size(), 16u * 1024);
  EXPECT_EQ(app->shared.lock()->lines[1], "[1/2] after");
  EXPECT_EQ(app->shared.lock()->step, 1);
}

// The progress test gives what the pattern gives, over hand-picked and random trimmed lines.
TEST(StepLine, AgreesWithThePattern) {
  // The reference for stepLine. In RE2, \s does not include \v, so "[1/2]\v" is a progress line
  // whose text is the \v; the hand-picked list and the random alphabet both contain it.
  const RE2 stepRe(R"(^\[(\d+)/(\d+)\]\s*(.+)$)");
  auto agree = [&](const std::string& t) {
    std::string a, b, text;
    bool want = RE2::FullMatch(t, stepRe, &a, &b, &text);
    std::int64_t step = -1, steps = -1;
    std::string_view got;
    // An ASSERT returns only from the lambda, so a mismatch skips the field checks for this line
    // and the remaining lines are still tried. The line is printed escaped because it may hold
    // control characters.
    ASSERT_EQ(stepLine(t, step, steps, got), want) << testing::PrintToString(t);
    if (!want) return;
    // std::stoll throws on overflow, so the inputs must keep their numbers short; the random lines
    // have at most eight pieces after the bracket.
    EXPECT_EQ(step, std::stoll(a)) << t;
    EXPECT_EQ(steps, std::stoll(b)) << t;
    EXPECT_EQ(got, text) << t;
  };
  // Each near miss lacks or spoils one part of the form: a number, a bracket, the slash or the
  // text.
  for (std::string t : {"[1/2] a", "[1/2]a", "[1/2]", "[1/2] \t\f x y", "[/2] a", "[1/] a", "[1/2 a",
                        "[12/345]\u00e9t\u00e9", "[1/2]\v", "[1/2] ]", "[1/2][3/4] b", "[0/0] \x01", "[1/2/3] a",
                        "[1a/2] b", "1/2] a", "[", "[1", "[1/2]\u00a0x", ""})
    agree(t);
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::string alphabet[] = {"[", "]", "/", "0", "7", "9", " ", "\t", "\f", "\r", "a", "\u00e9", "\v"};
  for (int n = 0; n < 20000; ++n) {
    // About half the lines are given an opening bracket, as otherwise few would get as far as the
    // numbers.
    std::string t = rng() % 2 ? "[" : "";
    for (int k = rng() % 9; k > 0; --k) t += alphabet[rng() % std::size(alphabet)];
    // Lines are matched trimmed of ASCII white space at both ends.
    while (!t.empty() && std::string_view(" \t\f\r\v").find(t.back()) != std::string_view::npos) t.pop_back();
    agree(t);
  }
}

// Once a larger unit is shown the smaller ones stay, even at zero: 60 gives "1m0s". Hours are the
// largest unit, so 90061 seconds is 25h1m1s and not a day and an hour.
TEST(Elapsed, Text) {
  const struct {
    long long s;
    const char* text;
  } cases[] = {{0, "0s"},        {45, "45s"},      {60, "1m0s"},     {61, "1m1s"},
               {3599, "59m59s"}, {3600, "1h0m0s"}, {7209, "2h0m9s"}, {90061, "25h1m1s"}};
  for (const auto& c : cases) EXPECT_EQ(elapsedText(std::chrono::seconds(c.s)), c.text) << c.s;
}

// The result counts the bytes at the end that must wait for the next read: a cut UTF-8 character,
// an open escape sequence or a lone carriage return. In "ok \x1b[1;3" those are the five bytes
// from the escape on. The wait is bounded, so a title that never ends cannot hold output back for
// good.
TEST(UnfinishedTail, HoldsBackWhatTheNextReadCompletes) {
  const struct {
    std::string s;
    std::size_t held;
  } cases[] = {
      {"plain", 0},
      {"", 0},
      {"caf\xc3", 1},            // two-byte character cut after its lead
      {"caf\xc3\xa9", 0},        // whole
      {"x\xe2\x82", 2},          // three-byte character cut after two
      {"x\xf0\x9f\x98", 3},      // four-byte character cut after three
      {"x\xf0\x9f\x98\x80", 0},  // whole
      {"x\x80", 0},              // a stray continuation byte waits for nothing
      {"ok \x1b", 1},
      {"ok \x1b[", 2},
      {"ok \x1b[32", 4},
      {"ok \x1b[1;3", 5},
      {"ok \x1b[32m", 0},
      {"ok \x1b]0;title", 9},
      {"ok \x1b]0;title\x07", 0},
      {"ok \x1b=", 0},
      {"ok \x1bx", 0},  // matches nothing the cleaning knows: it stays text at once
      {"line\r", 1},    // a line end may follow
      {"line\r\n", 0},
      {"\x1b[32mgreen\x1b[0m \xc3", 1},
      {"ok \x1b]" + std::string(600, 't'), 0},  // too long to be a title: let it through
  };
  for (const auto& c : cases) EXPECT_EQ(unfinishedTail(c.s), c.held) << testing::PrintToString(c.s);
}

namespace {

// A program whose output arrives in the pieces given, then fails to be read with `failure`, or
// ends when there is none.
class ScriptedProc final : public term::Proc {
 public:
  ScriptedProc(std::vector<std::string> pieces, std::optional<Error> failure)
      : reader_(std::move(pieces), std::move(failure)) {}
  term::ReadStream& Reader() override { return reader_; }
  // There is no stream to return, so a reader that tried to write to the program would end the
  // test at once.
  term::WriteStream& Writer() override { std::abort(); }
  int Pid() const override { return 0; }
  std::int64_t Wait() override { return 0; }
  std::size_t LeftRunning() override { return 0; }

 private:
  struct Pieces final : term::ReadStream {
    Pieces(std::vector<std::string> p, std::optional<Error> f) : pieces(std::move(p)), failure(std::move(f)) {}
    Result<std::size_t> Read(char* buf, std::size_t n) override {
      // After the last piece, a Read gives the failure or 0, which means the end of the output.
      // next stays where it is, so a further Read would answer the same.
      if (next == pieces.size()) return failure ? Result<std::size_t>(std::unexpected(*failure)) : 0;
      // One piece for each Read, so the test decides where the output is cut, even inside a
      // character.
      const std::string& p = pieces[next++];
      EXPECT_LE(p.size(), n);
      std::copy(p.begin(), p.end(), buf);
      return p.size();
    }
    void close() override {}
    std::vector<std::string> pieces;
    std::optional<Error> failure;
    std::size_t next = 0;
  } reader_;
};

}  // namespace

// A read that fails ends the output, and is told: what came before it is handed on whole, the
// character cut by it among it.
TEST(ReadOutput, AFailedReadEndsTheOutputAndIsTold) {
  for (const bool fails : {false, true}) {
    // The first \xc3 is completed by the \xa9 that opens the next piece; the last one is never
    // completed. It must come out in both runs, since at the end nothing more can complete it.
    ScriptedProc proc({"Setup stopped: no ", "compiler caf\xc3", "\xa9\n", "last caf\xc3"},
                      fails ? std::optional<Error>(Error{"Input/output error"}) : std::nullopt);
    std::string got;
    Failure e = readOutput(proc, [&](std::string_view piece) { got += piece; });
    EXPECT_EQ(got, "Setup stopped: no compiler caf\xc3\xa9\nlast caf\xc3") << fails;
    EXPECT_EQ(e.has_value(), fails);
    if (e) {
      EXPECT_EQ(e->text, "Input/output error");
    }
  }
}

// A reason set directly wins over a stop line already seen in the output. It is shown with its
// first letter in upper case.
TEST_F(Output, SetReasonIsKeptAndNotSearched) {
  run->out("Setup stopped: from the lines\n");
  run->setReason("could not download it");
  run->finish(-1);
  EXPECT_EQ(app->shared.lock()->reason, "Could not download it");
}

// The outcome table: code, reason, screen, the build log's last line and the application log.
TEST_F(Output, FinishOutcomes) {
  const struct {
    const char* name;
    std::int64_t code;
    std::string output;
    std::string setReason;
    bool launcher, cancelled;
    // The code written to both logs. It is the code given to finish, except after a cancel, when
    // it is -2: a process that ended with 143 is logged as -2.
    std::int64_t logged;
    std::string reason;
    // The screen once the queued functions have run. An exit code of 0 is not enough for
    // doneScreen: a launcher must exist as well.
    screen after;
  } cases[] = {
      {"success with a launcher", 0, "[3/3] Done\n", "", true, false, 0, "", doneScreen},
      {"success without a launcher", 0, "[3/3] Done\n", "", false, false, 0,
       "The setup finished, but left no launcher matching the manifest's play pattern \"" + app->m.Play + "\".",
       failScreen},
      {"success, yet a stop line", 0, "Setup stopped: odd\n", "", false, false, 0, "Odd", failScreen},
      {"failure with a stop line", 1, "x\nERROR Setup stopped:  no disk space  \nmore\n", "", false, false, 1,
       "No disk space", failScreen},
      {"the later stop line wins", 1, "Setup stopped: first\nSetup stopped: second\n", "", false, false, 1, "Second",
       failScreen},
      {"an empty stop text", 1, "Setup stopped:   \n", "", false, false, 1, "The setup ended with exit code 1.",
       failScreen},
      {"failure without a stop line", 1, "boom\n", "", false, false, 1, "The setup ended with exit code 1.",
       failScreen},
      {"large unsigned code", 3221225477, "", "", false, false, 3221225477,
       "The setup ended with exit code 3221225477.", failScreen},
      {"stopped early with a reason", -1, "", "Could not download a/b. Check the internet connection and try again.",
       false, false, -1, "Could not download a/b. Check the internet connection and try again.", failScreen},
      {"a reason in lower case, not ASCII", -1, "", "\u00e9chec total", false, false, -1, "\u00c9chec total",
       failScreen},
      {"a reason from a stop line, Greek", 2, "Setup stopped: \u03c9 missing\n", "", false, false, 2,
       "\u03a9 missing", failScreen},
      {"a reason starting with a digit", -1, "", "3 files missing", false, false, -1, "3 files missing", failScreen},
      {"cancelled", 143, "", "", true, true, -2, "The setup ended with exit code -2.", startScreen},
      {"cancelled with a stop line", 1, "Setup stopped: killed\n", "", false, true, -2, "Killed", startScreen},
      {"cancelled after a reason", -1, "", "Could not start the setup: x", false, true, -2,
       "Could not start the setup: x", startScreen},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or the launcher made by an earlier case would be found again.
    fs::remove_all(app->repoDir());
    fs::create_directories(app->repoDir());
    if (c.launcher)
      std::ofstream(pathOf(app->repoDir()) / (windows ? "Test Verge (recomp).cmd" : "Test Verge (recomp).sh"));
    app->st.Built.clear();
    app->shared.lock()->lines = {""};
    app->shared.lock()->reason.clear();
    app->show(workScreen);
    run.emplace(*app);  // each case a build of its own
    run->repoDir = app->repoDir();
    // 125.9 seconds ago, to show that the fraction is cut off: the log must say 2m5s and not 2m6s.
    // The case has about a tenth of a second to reach finish before that changes.
    app->shared.lock()->start = run->start = std::chrono::steady_clock::now() - std::chrono::seconds(125) -
                                             std::chrono::milliseconds(900);
    app->logPath = run->logPath = (dir / ("build-" + std::to_string(n++) + ".log")).string();
    run->log = BuildLog(openFile(app->logPath, "w+b"));
    ASSERT_TRUE(run->log);
    run->out(c.output);
    if (!c.setReason.empty()) run->setReason(c.setReason);
    if (c.cancelled) app->cancel();
    app->shared.lock()->pid = 4242;  // set after cancel, which would stop it
    std::size_t before = appLog().size();

    run->finish(c.code);

    EXPECT_EQ(app->shared.lock()->pid, 0);
    EXPECT_EQ(app->shared.lock()->reason, c.reason);
    // The test does not close the log itself, so the last line must have reached the file by the
    // time finish returns.
    std::string text = readFile(app->logPath);
    std::string last = "\n== exit code " + std::to_string(c.logged) + " after 2m5s\n";
    EXPECT_TRUE(text.ends_with(last)) << text;
    std::string entry = appLog().substr(before);
    EXPECT_TRUE(entry.ends_with(" setup exit " + std::to_string(c.logged) + ": " + c.reason +
                                " (its output: " + app->logPath + ")\n"))
        << entry;
    // The screen, the launchers and the built commit are checked only after this, since finish may
    // leave work queued for the frame loop.
    runLater();
    EXPECT_EQ(app->shared.lock()->scr, c.after);
    EXPECT_EQ(app->launchers.size(), c.launcher ? 1u : 0u);
    if (c.after == doneScreen) {
      // A finished build is recorded both in memory and in the saved state file. Every other
      // outcome must leave Built empty, including exit code 0 without a launcher.
      EXPECT_EQ(app->st.Built, commit);
      EXPECT_NE(readFile(app->stPath).find(std::string(commit)), std::string::npos);
    } else {
      EXPECT_EQ(app->st.Built, "");
    }
  }
}

// The reason is searched in each line whole, though a screen line keeps only its first 16 KiB.
TEST_F(Output, StopLineFoundWhereverItStands) {
  using P = std::vector<std::string>;
  // Longer than the 16384 bytes a screen line keeps, so a mark placed after it never appears on
  // the screen.
  const std::string wide(20000, 'x');
  // In the case across the cap, 16379 filler bytes stand before this text, so the screen line
  // keeps just "Setup" of it.
  const std::string cut = "Setup stopped: the disk is full";
  const struct {
    const char* name;
    P pieces;
    std::string reason;
  } cases[] = {
      {"after 16 KiB on one line", {wide + " Setup stopped: the disk is full\n"}, "The disk is full"},
      {"after 16 KiB, the line still being written", {wide, "Setup stopped: no disk"}, "No disk"},
      {"the mark across the cap", {std::string(16 * 1024 - 5, 'x') + cut + "\n"}, "The disk is full"},
      {"the mark split between pieces", {"x Setup st", "opped: split\n"}, "Split"},
      {"the mark split byte by byte",
       {"S", "e", "t", "u", "p", " ", "s", "t", "o", "p", "p", "e", "d", ":", " a\n"},
       "A"},
      {"a tab after the mark", {wide + "Setup stopped:\tx\ty\n"}, "X    y"},
      {"a later line wins", {wide + "Setup stopped: first\n", "Setup stopped: second\nmore\n"}, "Second"},
      {"a line overwritten after its mark",
       {wide + "Setup stopped: gone\rover\n"},
       "The setup ended with exit code 1."},
      {"a mark split by a carriage return", {"Setup sto\rpped: no\n"}, "The setup ended with exit code 1."},
      {"the first mark of a line counts", {wide + "Setup stopped: a Setup stopped: b\n"}, "A Setup stopped: b"},
      {"a long reason is cut at 16 KiB", {"Setup stopped:" + wide + "\n"}, "X" + std::string(16 * 1024 - 1, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new run for each case, so that a stop line found in the last one cannot carry over.
    run.emplace(*app);
    app->shared.lock()->lines = {""};
    app->shared.lock()->reason.clear();
    app->show(workScreen);
    for (const std::string& p : c.pieces) run->out(p);
    // Some cases end without a newline, so a stop line still open at this point has to count too.
    run->finish(1);
    EXPECT_EQ(app->shared.lock()->reason, c.reason);
  }
}

// A stop line stays the reason however much output follows it, long after the screen dropped it.
TEST_F(Output, StopLineFollowedByManyLines) {
  // The stop line, 4998 others and the open last line are exactly 5000 entries, so it is still on
  // the screen. With 4999 it is the one dropped. Its reason must be the same either way.
  for (int more : {4998, 4999, 20000}) {
    SCOPED_TRACE(more);
    run.emplace(*app);
    app->shared.lock()->lines = {""};
    app->shared.lock()->reason.clear();
    run->out("Setup stopped: long ago\n");
    std::string after;
    for (int i = 0; i < more; ++i) after += "line " + std::to_string(i) + "\n";
    run->out(after);
    ASSERT_EQ(app->shared.lock()->lines.front() == "Setup stopped: long ago", more == 4998);
    run->finish(1);
    EXPECT_EQ(app->shared.lock()->reason, "Long ago");
  }
  // A later stop line, also one that scrolled away, still wins over an earlier one.
  run.emplace(*app);
  app->shared.lock()->lines = {""};
  app->shared.lock()->reason.clear();
  // 6000 empty lines push the first stop line off the screen, and the next 6000 do the same to the
  // second, so neither can be found there when finish runs.
  run->out("Setup stopped: first\n" + std::string(6000, '\n') + "Setup stopped: second\n");
  run->out(std::string(6000, '\n'));
  run->finish(1);
  EXPECT_EQ(app->shared.lock()->reason, "Second");
}

// The fixture opens no build log, so the entry in the application log must leave out the part that
// names one; the reason from the output is still given.
TEST_F(Output, FinishWithoutABuildLog) {
  run->out("Setup stopped: no log here\n");
  std::size_t before = appLog().size();
  run->finish(4);
  std::string entry = appLog().substr(before);
  EXPECT_TRUE(entry.ends_with(" setup exit 4: No log here\n")) << entry;
  EXPECT_EQ(entry.find("its output"), std::string::npos);
}

// runLater is not called: cancel changes the screen and the message itself, at once.
TEST_F(Output, CancelShowsTheStartScreenWithTheMessage) {
  app->msg.clear();
  app->cancel();
  EXPECT_EQ(app->shared.lock()->scr, startScreen);
  EXPECT_EQ(app->msg, "Stopped. Build again to carry on: finished steps are kept.");
}

// A task that a newer build replaced writes only to its own log.
TEST_F(Output, StaleTaskTouchesNothingOfTheNewBuild) {
  BuildRun old(*app);
  // The shared state moves on to generation 2 below, which is what makes this run the stale one.
  old.gen = 1;
  // Its own flag, already set, is why finish(1) logs -2 below.
  old.cancel = std::make_shared<CancelFlag>(true);
  old.logPath = (dir / "old.log").string();
  old.start = std::chrono::steady_clock::now() - std::chrono::seconds(45);
  app->shared.lock()->gen = 2;
  app->shared.lock()->lines = {"new build", ""};
  // Stands for the new build's process. A current run's finish sets pid to 0, so finding 77
  // afterwards shows that the stale one left it alone.
  app->shared.lock()->pid = 77;
  app->shared.lock()->stepText = "new";
  old.log = BuildLog(openFile(old.logPath, "w+b"));
  ASSERT_TRUE(old.log);
  std::size_t before = appLog().size();
  old.out("[1/2] old output\nSetup stopped: old\n");
  old.setReason("old reason");
  old.finish(1);

  EXPECT_EQ(lines(), (std::vector<std::string>{"new build", ""}));
  EXPECT_EQ(app->shared.lock()->stepText, "new");
  EXPECT_EQ(app->shared.lock()->reason, "");
  EXPECT_EQ(app->shared.lock()->pid, 77);
  EXPECT_EQ(app->shared.lock()->scr, workScreen);
  // Nothing may be queued either, as it would run later on the frame loop and change the new
  // build's screen.
  EXPECT_TRUE(app->shared.lock()->later.empty());
  EXPECT_EQ(readFile(old.logPath), "[1/2] old output\nSetup stopped: old\n\n== exit code -2 after 45s\n");
  // The application log does get an entry for the old run, with its own reason and log path. The
  // reason set directly again wins over the stop line in its output.
  std::string entry = appLog().substr(before);
  EXPECT_TRUE(entry.ends_with(" setup exit -2: Old reason (its output: " + old.logPath + ")\n")) << entry;
}

}  // namespace
