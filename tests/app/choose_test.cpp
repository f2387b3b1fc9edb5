// Choosing the game folder and the build root through a stand-in zenity on PATH, and ticking
// targets, on the App the test game's manifest makes.
#include <gtest/gtest.h>

#include <thread>

#include "env_var.h"
#include "fake_dialog.h"
#include "fake_host.h"
#include "base/build_info.h"
#include "app_test.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string wrongFolder = "That folder has no *.iso and patch.exe. Pick the one the game is installed in.";

struct Choose : GameAppTest {
  // Runs updates until `done` holds; false after a generous bound.
  template <class F>
  bool until(F done) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      a->Update();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  bool queued() { return !a->shared.lock()->later.empty(); }
  // Waits, without updates, until a task has queued something.
  bool waitQueued() {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (queued()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Runs the dialog of `choose` with zenity printing `out`, and updates until it has ended.
  void pick(void (App::*choose)(), const std::string& out, int code = 0) {
    fakeDialog(bin, "zenity", out, code);
    (a.get()->*choose)();
    ASSERT_TRUE(until([&] { return fs::exists(bin / "zenity.done") && !a->dialogOpen; }));
  }
  // A dialog that hands a folder over: waits until its answer is queued, then runs it.
  void answer(void (App::*choose)(), const std::string& out) {
    fakeDialog(bin, "zenity", out);
    (a.get()->*choose)();
    ASSERT_TRUE(waitQueued());
    a->Update();
  }
};

}  // namespace

TEST_F(Choose, GameFolderThatHoldsTheGame) {
  a->msg = "an old message";
  answer(&App::chooseGame, "  " + game.string() + "/\n");
  EXPECT_EQ(a->st.Game, game.string());
  EXPECT_EQ(a->found, "Chosen by you");
  EXPECT_EQ(a->msg, "");
  EXPECT_EQ(readFile(bin / "zenity.title"), "The folder The test game files is installed in");
  EXPECT_EQ(fakeDialogArgs(bin, "zenity")[2], "--title=The folder The test game files is installed in");
}

// A dialog opens in the folder chosen before while it is there, else in the home folder.
TEST_F(Choose, DialogOpensInTheFolderChosenBefore) {
  const struct {
    std::string game, root, gameFrom, rootFrom;
  } cases[] = {
      {"", "", home.path().string(), home.path().string()},
      {game.string(), (home / "Games").string(), game.string(), (home / "Games").string()},
      {(home / "gone").string(), (home / "gone too").string(), home.path().string(), home.path().string()},
  };
  for (const auto& c : cases) {
    a->st.Game = c.game;
    a->st.Root = c.root;
    pick(&App::chooseGame, "", 1);
    EXPECT_EQ(fakeDialogArgs(bin, "zenity").back(), "--filename=" + c.gameFrom + "/") << c.game;
    pick(&App::chooseRoot, "", 1);
    EXPECT_EQ(fakeDialogArgs(bin, "zenity").back(), "--filename=" + c.rootFrom + "/") << c.root;
  }
}

// While a dialog is open no second one opens, from either button; once it has ended one does.
TEST_F(Choose, OneDialogAtATime) {
  writeFile(bin / "zenity",
            "#!/bin/sh\n"
            "echo run >> \"$0.runs\"\n"
            "while [ ! -e \"$0.go\" ]; do sleep 0.02; done\n");
  fs::permissions(bin / "zenity", fs::perms(0755));
  a->chooseGame();
  ASSERT_TRUE(until([&] { return fs::exists(bin / "zenity.runs"); }));
  EXPECT_TRUE(a->dialogOpen);
  a->chooseGame();
  a->chooseRoot();
  for (int i = 0; i < 20; ++i) a->Update();
  EXPECT_EQ(readFile(bin / "zenity.runs"), "run\n");

  writeFile(bin / "zenity.go", "");
  ASSERT_TRUE(until([&] { return !a->dialogOpen; }));
  a->chooseRoot();
  ASSERT_TRUE(until([&] { return !a->dialogOpen; }));
  EXPECT_EQ(readFile(bin / "zenity.runs"), "run\nrun\n");
}

TEST_F(Choose, WrongGameFolderTellsWhyAndASecondPickMendsIt) {
  const std::string before = a->st.Game, foundBefore = a->found;
  const std::string wrong[] = {
      (home / "Games").string(),
      game.string() + "\n" + game.string(),  // several lines
      game.string() + "\xff\xfe",            // not UTF-8
  };
  for (const std::string& out : wrong) {
    a->msg.clear();
    answer(&App::chooseGame, out + "\n");
    EXPECT_EQ(a->msg, wrongFolder) << out;
    EXPECT_EQ(a->st.Game, before);
    EXPECT_EQ(a->found, foundBefore);
  }
  answer(&App::chooseGame, game.string() + "\n");
  EXPECT_EQ(a->msg, "");
  EXPECT_EQ(a->found, "Chosen by you");
  EXPECT_EQ(a->st.Game, game.string());
}

TEST_F(Choose, CancelledOrFailedDialogChangesNothing) {
  a->msg = "kept";
  const std::string game0 = a->st.Game, root0 = a->st.Root, found0 = a->found;
  pick(&App::chooseGame, "", 1);                    // cancelled
  pick(&App::chooseGame, game.string() + "\n", 1);  // failed after printing
  pick(&App::chooseRoot, "\n", 0);                  // printed nothing
  // A dialog that hands over a root afterwards shows that the queue has been run meanwhile.
  answer(&App::chooseRoot, (home / "root").string());
  EXPECT_EQ(a->st.Root, (home / "root").string());
  EXPECT_EQ(a->st.Game, game0);
  EXPECT_EQ(a->found, found0);
  EXPECT_EQ(a->msg, "kept");
}

TEST_F(Choose, RootIsTakenUntestedAndItsLaunchersListedAtOnce) {
  home.write("Builds/test-verge-recomp/Test Verge (recomp).sh");
  a->msg = "kept";
  answer(&App::chooseRoot, (home / "Builds").string() + "//\n");
  EXPECT_EQ(a->st.Root, (home / "Builds").string());
  EXPECT_EQ(a->repoDir(), (home / "Builds" / "test-verge-recomp").string());
  EXPECT_EQ(a->launchers,
            std::vector<std::string>{(home / "Builds/test-verge-recomp/Test Verge (recomp).sh").string()});
  EXPECT_EQ(a->msg, "kept");
  EXPECT_EQ(readFile(bin / "zenity.title"), "Where to build it");

  answer(&App::chooseRoot, (home / "nothing here").string());
  EXPECT_EQ(a->st.Root, (home / "nothing here").string());
  EXPECT_TRUE(a->launchers.empty());
}

TEST_F(Choose, NoDialogProgramSaysWhatToInstall) {
  EnvVar none{"PATH", bin.string()};
  const std::string game0 = a->st.Game, root0 = a->st.Root;
  for (void (App::*choose)() : {&App::chooseGame, &App::chooseRoot}) {
    a->msg.clear();
    (a.get()->*choose)();
    ASSERT_TRUE(until([&] { return !a->dialogOpen; }));
    EXPECT_EQ(a->msg,
              "No folder dialog could be opened: install zenity or kdialog, or drop the game's folder on "
              "this window.");
    EXPECT_EQ(a->st.Game, game0);
    EXPECT_EQ(a->st.Root, root0);
  }
}

// A folder dropped on the window is taken on the start screen as a folder chosen in the dialog,
// and nowhere else. (A pasted path goes the same way: the window test pastes one.)
TEST_F(Choose, DroppedFolderIsTakenOnTheStartScreen) {
  const std::string game0 = a->st.Game;
  gfx::input().dropped = {(home / "Games").string()};
  a->Update();
  EXPECT_EQ(a->msg, wrongFolder);
  EXPECT_EQ(a->st.Game, game0);

  for (screen elsewhere : {chooseScreen, workScreen, doneScreen, failScreen}) {
    a->shared.lock()->scr = elsewhere;
    gfx::input().dropped = {game.string()};
    a->Update();
    EXPECT_EQ(a->st.Game, game0) << elsewhere;
    EXPECT_TRUE(gfx::input().dropped.empty()) << elsewhere;  // not kept for later either
  }
  a->shared.lock()->scr = startScreen;
  gfx::input().dropped = {" " + game.string() + "/\n"};  // read as the dialog's answer is
  a->Update();
  EXPECT_EQ(a->st.Game, game.string());
  EXPECT_EQ(a->found, "Chosen by you");
  EXPECT_EQ(a->msg, "");
}

// A folder picked while a build runs, or while its launchers show, waits for the next build.
TEST_F(Choose, FolderPickedDuringABuildWaitsUntilItsScreensAreLeft) {
  for (screen held : {workScreen, doneScreen}) {
    const std::string root0 = a->st.Root;
    a->show(held);
    answer(&App::chooseRoot, (home / "later").string());
    // Held, it is no action of the updates that follow: the frame has no more to repaint.
    const std::uint64_t acted = a->acted;
    for (int i = 0; i < 5; ++i) a->Update();
    EXPECT_EQ(a->acted, acted) << held;
    EXPECT_EQ(a->st.Root, root0) << held;
    EXPECT_FALSE(queued());
    a->show(held == workScreen ? failScreen : startScreen);
    EXPECT_EQ(a->st.Root, (home / "later").string()) << held;
    EXPECT_TRUE(a->heldFolders.empty()) << held;  // applied once
    a->st.Root = root0;
  }
}

TEST_F(Choose, ToggleAddsAtTheEndAndRemovesTheFirst) {
  const struct {
    std::vector<std::string> before;
    std::vector<std::string> ids;
    std::vector<std::string> after;
  } cases[] = {
      {{}, {"a", "b", "a"}, {"b"}}, {{}, {"b", "a"}, {"b", "a"}}, {{"a", "b", "a"}, {"a"}, {"b", "a"}},
      {{"x"}, {"a", "x"}, {"a"}},   {{"a"}, {"A"}, {"a", "A"}},  // ids match exactly
  };
  for (const auto& c : cases) {
    a->st.Picked = c.before;
    for (const auto& id : c.ids) a->toggle(id);
    EXPECT_EQ(a->st.Picked, c.after);
  }
}

// A whole build with a root picked while it runs: the build, its outcome and its launchers stay
// in the folder it started in; the pick shows once the start screen is back.
TEST_F(Choose, RootPickedDuringABuildCountsForTheNextBuild) {
  fake::Host host;
  host.point();
  const std::string setup = readFile(std::string(TEST_SOURCE_DIR) + "/fixtures/test-verge-setup.sh");
  host.archive("quorvane/test-verge-recomp", std::string(commit),
               fake::archiveOf("test-verge-recomp-" + std::string(commit), {{"setup.sh", setup}}));
  const std::string toolsRef = "0123456789abcdef0123456789abcdef01234567";
  host.archive("quorvane/test-tools", toolsRef, fake::archiveOf("test-tools-" + toolsRef, {{"bin/t.sh", "", 0755}}));
  const fs::path first = home / "first", second = home / "second";
  auto scr = [&] { return a->shared.lock()->scr; };

  a->st.Root = first.string();
  a->st.Game = game.string();
  fakeDialog(bin, "zenity", second.string());
  a->chooseRoot();
  a->build();
  ASSERT_TRUE(until([&] { return scr() == doneScreen && fs::exists(bin / "zenity.done"); }));
  EXPECT_EQ(a->st.Root, first.string());
  EXPECT_EQ(a->repoDir(), (first / "test-verge-recomp").string());
  EXPECT_EQ(a->launchers.size(), 2u);
  EXPECT_EQ(a->st.Built, std::string(commit));
  EXPECT_NE(readFile(a->stPath).find(first.string()), std::string::npos);

  {
    a->show(startScreen);  // "Rebuild"
  }
  ASSERT_TRUE(until([&] { return a->st.Root == second.string(); }));
  EXPECT_TRUE(a->launchers.empty());
  EXPECT_FALSE(fs::exists(second));
}
