// The screenshot mode driven through Update and Draw as the loop calls them: which scene is
// staged when, what each one sets, which frames become files, and the end of the loop.
#include <gtest/gtest.h>
#include <cairo.h>

#include <filesystem>

#include "app_test.h"
#include "ui/shots.h"
#include "base/paths.h"

namespace fs = std::filesystem;

namespace {

struct Shots : AppTest {
  EnvVar tmpdir{"TMPDIR", std::nullopt};
  std::string tmp;

  void SetUp() override {
    tmp = (home.path() / "tmp").string();
    fs::create_directories(tmp);
    tmpdir.set(tmp);
    AppTest::SetUp();
    a->shots.dir = (home.path() / "shots").string();
  }

  // Runs the loop at `scale` until Update ends it, drawing `draws(frame)` frames after each update;
  // the screen of every captured frame, in order.
  std::vector<screen> run(
      double scale, const std::function<int(std::int64_t)>& draws = [](std::int64_t) { return 1; }) {
    gfx::input().scale = scale;
    std::vector<screen> captured;
    for (int updates = 0; updates < 400; ++updates) {
      auto [w, h] = a->Layout(900, 580);
      if (a->Update()) return captured;
      for (int i = draws(a->frame); i > 0; --i) {
        gfx::Image img(w, h);
        const int before = a->shots.n;
        a->Draw(img);
        if (a->shots.n != before) captured.push_back(a->shared.lock()->scr);
      }
    }
    ADD_FAILURE() << "the loop did not end";
    return captured;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(a->shots.dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::pair<int, int> pngSize(const std::string& name) const {
    cairo_surface_t* s = cairo_image_surface_create_from_png(pathText(pathOf(a->shots.dir) / name).c_str());
    std::pair<int, int> size{-1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
      size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    cairo_surface_destroy(s);
    return size;
  }
  // Stages scene `n` as the update that sets `frame` to 8n + 1 does.
  void stage(int n) {
    a->shots.n = n;
    a->frame = 8 * n + 1;
    stageShot(*a);
  }
};

const std::vector<std::string> sevenFiles = {"screen-0.png", "screen-1.png", "screen-2.png", "screen-3.png",
                                             "screen-4.png", "screen-5.png", "screen-6.png"};

}  // namespace

TEST_F(Shots, EveryScreenOnceThenTheEnd) {
  for (double scale : {1.0, 2.0}) {
    fs::remove_all(a->shots.dir);
    a->shots.n = 0;
    a->frame = 0;
    a->quitting = false;
    auto captured = run(scale);
    EXPECT_EQ(captured, (std::vector<screen>{startScreen, startScreen, workScreen, workScreen, doneScreen, failScreen,
                                             chooseScreen}));
    EXPECT_EQ(files(), sevenFiles);
    for (const auto& f : files()) EXPECT_EQ(pngSize(f), (std::pair{int(900 * scale), int(580 * scale)})) << f;
    // Seven scenes of eight updates, one that sets quitting and one that ends the loop.
    EXPECT_EQ(a->frame, 7 * 8 + 2);
  }
  EXPECT_FALSE(fs::exists(a->stPath)) << "the saved state is left alone";
}

TEST_F(Shots, WithoutChoicesSixScenes) {
  a->m.Choices.clear();
  auto captured = run(1);
  EXPECT_EQ(captured.size(), 6u);
  EXPECT_EQ(files(), std::vector<std::string>(sevenFiles.begin(), sevenFiles.end() - 1));
}

TEST_F(Shots, OnlyTheFirstFrameOfTheCaptureUpdateIsTaken) {
  // Three frames after every update: still one file per scene, and file N shows scene N.
  auto captured = run(1, [](std::int64_t) { return 3; });
  EXPECT_EQ(captured.size(), 7u);
  EXPECT_EQ(files(), sevenFiles);
}

TEST_F(Shots, ASceneWhoseCaptureFrameIsNotDrawnIsStagedAgain) {
  bool skipped = false;
  // The first time scene 2 reaches its capture update, no frame is drawn.
  auto captured = run(1, [&](std::int64_t frame) {
    if (frame == 8 * 2 + 7 && !skipped) {
      skipped = true;
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(captured, (std::vector<screen>{startScreen, startScreen, workScreen, workScreen, doneScreen, failScreen,
                                           chooseScreen}));
  EXPECT_EQ(a->frame, 8 * 8 + 2);
}

TEST_F(Shots, AFolderThatCannotBeWrittenStillEndsTheLoop) {
  const fs::path blocker = home.write("blocker", "a file, not a folder");
  a->shots.dir = (blocker / "shots").string();
  auto captured = run(1);
  EXPECT_EQ(captured.size(), 7u);  // every scene passed, none was written
  EXPECT_FALSE(fs::exists(a->shots.dir));
  EXPECT_EQ(a->shots.n, 7);
}

TEST_F(Shots, OldFilesAreReplaced) {
  home.write("shots/screen-0.png", "not a picture");
  run(1);
  EXPECT_EQ(pngSize("screen-0.png"), (std::pair{900, 580}));
}

TEST_F(Shots, ScenesStageOnlyOnTheirUpdate) {
  a->details = true;
  for (std::int64_t f : {0, 2, 7, 8, 15}) {
    a->frame = f;
    stageShot(*a);
  }
  EXPECT_TRUE(a->details);
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
  EXPECT_TRUE(a->shared.lock()->stepText.empty());
}

TEST_F(Shots, EveryStagingSetsTheSampleBuild) {
  for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    a->msg = "left from before";
    a->shared.lock()->lines = {"old"};
    stage(n);
    EXPECT_EQ(a->shared.lock()->step, 4) << n;
    EXPECT_EQ(a->shared.lock()->steps, 11) << n;
    EXPECT_EQ(a->shared.lock()->stepText, "Undertow: finding every function (about 15 minutes, once)") << n;
    EXPECT_TRUE(a->msg.empty()) << n;
    auto ago = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                a->shared.lock()->start);
    EXPECT_EQ(ago.count(), 754) << n;
    ASSERT_GE(a->shared.lock()->lines.size(), 8u) << n;
    EXPECT_EQ(a->shared.lock()->lines[0], "[2/11] Copying your copy of Cobalt Verge into game\\");
    EXPECT_EQ(a->shared.lock()->lines[2], "");
    EXPECT_EQ(a->shared.lock()->lines[7], "  Disassembling...");
    EXPECT_EQ(a->shared.lock()->lines.size(), n == 5 ? 15u : 8u) << n;
    EXPECT_EQ(a->quitting, n >= 7) << n;
  }
}

TEST_F(Shots, EachSceneItsScreen) {
  // The test game is not looked for in Steam libraries: a folder under its title, chosen before.
  stage(0);
  const fs::path game = fs::path(tmp) / "Games" / "Test Verge";
  EXPECT_EQ(a->st.Game, game.string());
  EXPECT_EQ(a->found, "The folder you chose before");
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
  EXPECT_TRUE(a->m.isGame(a->st.Game));
  for (const char* f : {"game.iso", "patch.exe"}) {  // from "*.iso" and "patch.exe|PATCH.EXE"
    EXPECT_TRUE(fs::is_regular_file(game / f)) << f;
    EXPECT_EQ(fs::file_size(game / f), 0u);
    EXPECT_EQ(fs::status(game / f).permissions() & fs::perms::all, fs::perms(0644)) << f;
  }

  stage(1);
  EXPECT_TRUE(a->st.Game.empty());
  EXPECT_EQ(a->shared.lock()->scr, startScreen);

  stage(2);
  EXPECT_EQ(a->shared.lock()->scr, workScreen);
  EXPECT_FALSE(a->details);
  stage(3);
  EXPECT_EQ(a->shared.lock()->scr, workScreen);
  EXPECT_TRUE(a->details);

  stage(4);
  EXPECT_EQ(a->shared.lock()->scr, doneScreen);
  EXPECT_EQ(a->launchers,
            (std::vector<std::string>{(fs::path(a->repoDir()) / "Undertow (recomp).cmd").string(),
                                      (fs::path(a->repoDir()) / "Cobalt Verge (recomp).cmd").string()}));

  stage(5);
  EXPECT_EQ(a->shared.lock()->scr, failScreen);
  EXPECT_EQ(a->logPath, "x");
  EXPECT_EQ(a->shared.lock()->reason,
            "the Visual Studio Build Tools did not install. Install them with 'Desktop development with C++', then "
            "run Setup.cmd again.");
  EXPECT_EQ(a->shared.lock()->lines[8], "");
  EXPECT_EQ(a->shared.lock()->lines[9], "[1/11] Checking the tools the pipeline needs");
  {
    auto s = a->shared.lock();
    EXPECT_EQ(s->lines[14], "Setup stopped: " + s->reason);
  }

  a->st.Picked = {"extra", "gone"};
  stage(6);
  EXPECT_EQ(a->shared.lock()->scr, chooseScreen);
  EXPECT_EQ(a->st.Picked, (std::vector<std::string>{"main"}));  // indexes 0, 4, 8...
  EXPECT_FALSE(a->quitting);
}

TEST_F(Shots, PatternsBecomeFileNames) {
  a->m.Game.Steam = "Some Game";
  a->m.Game.Files = {"*.iso", "data?.bin|DATA?.BIN", "*-*.pak", "sub/setup.pak"};
  stage(0);
  const fs::path game = fs::path(tmp) / "SteamLibrary" / "steamapps" / "common" / "Some Game";
  EXPECT_EQ(a->st.Game, game.string());
  EXPECT_EQ(a->found, "Found in your Steam library");
  EXPECT_EQ(treeOf(game), (std::set<std::string>{"game.iso", "datax.bin", "game-game.pak", "sub/", "sub/setup.pak"}));
  EXPECT_TRUE(a->m.isGame(a->st.Game));
}

// In this mode the pointer is nowhere: a button under it is drawn as it is, not lit.
TEST_F(Shots, NoButtonLitUnderThePointer) {
  stage(4);
  gfx::input().x = 100;
  gfx::input().y = 225;
  const auto pixel = [&] {
    auto [w, h] = a->Layout(900, 580);
    gfx::Image img(w, h);
    a->Draw(img);
    return img.at(40, 225);
  };
  EXPECT_EQ(pixel(), a->kit.accent);
  a->shots.dir.clear();
  EXPECT_NE(pixel(), a->kit.accent) << "the probe is not on the Play button";
}

// A title is one folder's name, whatever it holds; no title still names one.
TEST_F(Shots, NoSteamFolderFromTheTitle) {
  const struct {
    const char* title;
    const char* folder;
  } cases[] = {{"Cobalt Verge", "Cobalt Verge"}, {"AC/DC \\ Live", "AC-DC - Live"}, {"", "Game"}};
  for (const auto& c : cases) {
    a->m.Title = c.title;
    stage(0);
    EXPECT_EQ(a->st.Game, (fs::path(tmp) / "Games" / c.folder).string()) << c.title;
    EXPECT_TRUE(a->m.isGame(a->st.Game)) << c.title;
  }
}
