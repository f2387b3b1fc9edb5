// The start and choose screens of the test game: what they register (rectangles, actions,
// enabled or not) and what they draw (texts at their points, pixel probes).
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "drawn_text.h"
#include "env_var.h"
#include "fake_dialog.h"
#include "gfx/contrast.h"
#include "app_test.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void PrintTo(const Rect& r, std::ostream* o) {
  *o << "(" << r.minX << "," << r.minY << ")-(" << r.maxX << "," << r.maxY << ")";
}

namespace {

struct Screens : GameAppTest {
  EnvVar web{"QUORVANE_WEB", "http://127.0.0.1:9/"};  // a build started here fails at once

  void SetUp() override {
    GameAppTest::SetUp();
    a->st.Root = (home / "builds").string();
    a->kit.armDelay = {};  // pressed as soon as drawn; the arming has its own test
  }

  void show(screen s) { a->show(s); }
  screen shown() { return a->shared.lock()->scr; }
  void found() {
    a->st.Game = game.string();
    a->found = "Found in your Steam library";
  }
  gfx::Color at(const gfx::Image& img, double x, double y) { return img.at(int(x * a->kit.k), int(y * a->kit.k)); }
  std::vector<Rect> rects() {
    std::vector<Rect> r;
    for (const hit& h : a->kit.nextHits) r.push_back(h.r);
    return r;
  }
  // A press at logical (x, y) on the last frame, through the frame loop; the pointer then leaves.
  void press(double x, double y) {
    a->Update();  // the last frame's hits
    gfx::input().x = x * a->kit.k;
    gfx::input().y = y * a->kit.k;
    gfx::input().leftHeld = 1;
    a->Update();
    gfx::input().leftHeld = 0;
    a->Update();
    gfx::input().x = gfx::input().y = 0;
  }
  // The label of a button drawn by the kit, centred in its rectangle.
  // `fg`: the label's colour when not the enabled button's.
  testing::AssertionResult label(const gfx::Image& img, std::string_view s, double x, double y, double w, double h,
                                 bool primary, gfx::Color face, std::optional<gfx::Color> fg = {}) {
    const double size = h >= 50 ? 18 : 15;
    const int kind = primary ? bold : regular;
    return drawnText(*a, img, s, x + (w - a->kit.width(s, size, kind)) / 2, y + (h - 1.25 * size) / 2, size, kind,
                     fg.value_or(primary ? gfx::textOn(face) : ink), face);
  }
  void choices(int n) {
    a->m.Choices.clear();
    for (int i = 0; i < n; ++i)
      a->m.Choices.push_back({"c" + std::to_string(i), "Choice " + std::to_string(i), i % 2 ? "" : "a note"});
  }
};

const Rect chooseFolder{674, 162, 844, 202}, change{674, 288, 844, 328}, primary{634, 478, 864, 532};

}  // namespace

TEST_F(Screens, StartWithTheGameFound) {
  found();
  for (double scale : {1.0, 2.0}) {
    auto img = draw(scale);
    EXPECT_EQ(rects(), (std::vector<Rect>{chooseFolder, change, primary})) << scale;
    EXPECT_EQ(at(*img, 62, 167), good) << scale;
    EXPECT_EQ(at(*img, 40, 124), panel) << scale;  // the card
    EXPECT_TRUE(drawnText(*a, *img, "YOUR GAME", 56, 136, 12, bold, dim, panel));
    EXPECT_TRUE(drawnText(*a, *img, "Found in your Steam library", 76, 156, 17, bold, ink, panel));
    EXPECT_TRUE(drawnText(*a, *img, game.string(), 56, 190, 13, mono, dim, panel));
    EXPECT_TRUE(label(*img, "Choose folder…", 674, 162, 170, 40, false, edge));
    EXPECT_TRUE(drawnText(*a, *img, "WHERE TO BUILD IT", 56, 272, 12, bold, dim, panel));
    EXPECT_TRUE(drawnText(*a, *img, a->repoDir(), 56, 296, 13, mono, ink, panel));
    EXPECT_TRUE(drawnText(*a, *img, "The build stays here; your game folder is not changed.", 56, 320, 14, regular,
                          dim, panel));
    EXPECT_TRUE(label(*img, "Change…", 674, 288, 170, 40, false, edge));
    EXPECT_TRUE(drawnText(*a, *img, "The test game: its setup is a shell script.", 36, 376, 15, regular, dim, bg));
    EXPECT_TRUE(drawnText(*a, *img, "Nothing from the game is downloaded or shared.", 36, 506, 13, regular, dim, bg));
    EXPECT_EQ(at(*img, 640, 484), a->kit.accent) << scale;
    EXPECT_TRUE(label(*img, "Choose what to build", 634, 478, 230, 54, true, a->kit.accent));
  }
  press(700, 500);
  EXPECT_EQ(shown(), chooseScreen);
}

TEST_F(Screens, StartWithoutTheGame) {
  for (std::string folder : {std::string(), (home / "Games").string()}) {
    a->st.Game = folder;
    gfx::input().x = 700;  // over the primary button, which does not light up
    gfx::input().y = 500;
    auto img = draw();
    EXPECT_EQ(rects(), (std::vector<Rect>{chooseFolder, change})) << folder;
    EXPECT_FALSE(a->kit.hover);
    EXPECT_EQ(at(*img, 62, 167), warn);
    EXPECT_TRUE(drawnText(*a, *img, "The test game files was not found yet", 76, 156, 17, bold, ink, panel));
    EXPECT_TRUE(drawnText(*a, *img, "Choose the folder it is installed in: the one with *.iso and patch.exe.", 56,
                          190, 14, regular, dim, panel));
    EXPECT_EQ(at(*img, 640, 484), bg);  // a disabled button has no face
    EXPECT_TRUE(drawnText(*a, *img, "Choose what to build",
                          634 + (230 - a->kit.width("Choose what to build", 18, bold)) / 2, 478 + (54 - 22.5) / 2, 18,
                          bold, dim, bg));
    press(700, 500);
    EXPECT_EQ(shown(), startScreen);
  }
}

TEST_F(Screens, WithoutChoicesThePrimaryButtonBuilds) {
  found();
  a->m.Choices.clear();
  auto img = draw();
  EXPECT_TRUE(label(*img, "Build my recomp", 634, 478, 230, 54, true, a->kit.accent));
  press(700, 500);
  EXPECT_EQ(shown(), workScreen);
  a->builder->wait();
  EXPECT_TRUE(fs::exists(a->logPath));
}

TEST_F(Screens, FolderButtonsOpenTheirDialogs) {
  const struct {
    double x, y;
    std::string title;
  } cases[] = {{680, 170, "The folder The test game files is installed in"}, {843, 327, "Where to build it"}};
  for (const auto& c : cases) {
    fakeDialog(bin, "zenity", "", 1);
    draw();
    press(c.x, c.y);
    // While the dialog is open both folder buttons are disabled.
    auto img = draw();
    EXPECT_EQ(rects(), (std::vector<Rect>{})) << c.title;
    EXPECT_TRUE(label(*img, "Choose folder…", 674, 162, 170, 40, false, panel, dim));  // on its card
    for (int i = 0; i < 2000 && a->dialogOpen; ++i) {
      a->Update();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(readFile(bin / "zenity.title"), c.title);
    draw();
    EXPECT_EQ(rects(), (std::vector<Rect>{chooseFolder, change})) << c.title;
  }
}

TEST_F(Screens, PointerOverAButtonLightsIt) {
  found();
  gfx::input().x = 680;
  gfx::input().y = 170;
  auto img = draw();
  EXPECT_TRUE(a->kit.hover);
  EXPECT_EQ(at(*img, 678, 166), lighten(edge, 24));
  EXPECT_EQ(at(*img, 678, 292), edge);
}

TEST_F(Screens, NoteLinesAndLongFolders) {
  found();
  a->m.Note = {{"default", "First paragraph\n\nThird, after an empty line"}};
  a->st.Game = game.string();
  a->st.Root = "/srv/" + std::string(300, 'r');
  home.write(std::string("Games/") + std::string(200, 'g') + "/disc.iso");
  home.write(std::string("Games/") + std::string(200, 'g') + "/patch.exe");
  a->st.Game = (home / "Games" / std::string(200, 'g')).string();
  auto img = draw();
  EXPECT_TRUE(drawnText(*a, *img, "First paragraph", 36, 376, 15, regular, dim, bg));
  EXPECT_TRUE(drawnText(*a, *img, "Third, after an empty line", 36, 420, 15, regular, dim, bg));
  for (double y = 398; y < 418; y += 0.5) ASSERT_EQ(at(*img, 40, y), bg) << y;  // the empty line
  const std::string gameFit = a->kit.fit(a->st.Game, 13, mono, 600),
                    rootFit = a->kit.fit(a->repoDir(), 13, mono, 600);
  EXPECT_NE(gameFit, a->st.Game);
  EXPECT_LE(a->kit.width(gameFit, 13, mono), 600);
  EXPECT_TRUE(drawnText(*a, *img, gameFit, 56, 190, 13, mono, dim, panel));
  EXPECT_TRUE(drawnText(*a, *img, rootFit, 56, 296, 13, mono, ink, panel));

  // A note for other systems only leaves the note area empty.
  a->m.Note = {{"windows", "Only on Windows"}};
  img = draw();
  for (double y = 370; y < 470; y += 2)
    for (double x = 36; x < 630; x += 2) ASSERT_EQ(at(*img, x, y), bg) << x << "," << y;
}

TEST_F(Screens, FolderPathsThatAreNotText) {
  found();
  a->st.Root = "/srv/caf\xe9\xff\n/b";
  auto img = draw();
  EXPECT_TRUE(drawnText(*a, *img, a->kit.fit(a->repoDir(), 13, mono, 600), 56, 296, 13, mono, ink, panel));
}

TEST_F(Screens, SevenChoicesInThreeRows) {
  choices(7);
  a->st.Picked = {"c1", "c6"};
  show(chooseScreen);
  for (double scale : {1.0, 2.0}) {
    auto img = draw(scale);
    std::vector<Rect> want{{36, 518, 196, 558}, {208, 518, 368, 558}, {664, 510, 864, 564}};
    for (auto [x, y] : {std::pair{36, 180}, {313, 180}, {590, 180}, {36, 244}, {313, 244}, {590, 244}, {36, 308}})
      want.push_back({x, y, x + 266, y + 56});
    EXPECT_EQ(rects(), want) << scale;
    EXPECT_TRUE(drawnText(*a, *img, "What to build", 36, 116, 24, bold, ink, bg));
    EXPECT_TRUE(drawnText(*a, *img,
                          "Tick what you want. Each downloads its own toolchain the first time, so fewer is faster.",
                          36, 150, 14, regular, dim, bg));
    for (int i = 0; i < 7; ++i) {
      const double x = 36 + 277 * (i % 3), y = 180 + 64 * (i / 3), bx = x + 14, by = y + 17;
      const bool ticked = i == 1 || i == 6;
      EXPECT_EQ(at(*img, x + 4, y + 28), panel) << i;
      EXPECT_EQ(at(*img, bx + 1, by + 11), dim) << i;  // the ring, ticked or not
      EXPECT_EQ(at(*img, bx + 5, by + 5), ticked ? a->kit.accent : edge) << i;
      // The tick's long stroke crosses the box's middle; at its centre it is the accent's label colour.
      EXPECT_EQ(at(*img, bx + 13.5, by + 11.2) == gfx::textOn(a->kit.accent), ticked) << i;
      if (i % 2) {
        EXPECT_TRUE(drawnText(*a, *img, "Choice " + std::to_string(i), x + 48, y + 18, 16, bold, ink, panel)) << i;
      } else {
        EXPECT_TRUE(drawnText(*a, *img, "Choice " + std::to_string(i), x + 48, y + 10, 16, bold, ink, panel)) << i;
        EXPECT_TRUE(drawnText(*a, *img, "a note", x + 48, y + 32, 12, regular, dim, panel)) << i;
      }
    }
    EXPECT_TRUE(label(*img, "Back", 36, 518, 160, 40, false, edge));
    EXPECT_TRUE(label(*img, "Select all", 208, 518, 160, 40, false, edge));
    EXPECT_TRUE(label(*img, "Build 2", 664, 510, 200, 54, true, a->kit.accent));
  }
}

TEST_F(Screens, TicksCountAndTheButtonsFollowThem) {
  const struct {
    std::vector<std::string> picked;
    std::string select, build;
    std::vector<std::string> afterSelect;
  } cases[] = {
      {{}, "Select all", "Build", {"main", "extra"}},
      {{"gone"}, "Select all", "Build", {"main", "extra"}},
      {{"extra", "gone"}, "Select all", "Build 1", {"main", "extra"}},
      {{"extra", "main", "extra"}, "Select none", "Build 2", {}},
      {{"main", "extra", "gone"}, "Select none", "Build 2", {}},
  };
  show(chooseScreen);
  for (const auto& c : cases) {
    a->st.Picked = c.picked;
    auto img = draw();
    const bool on = c.build != "Build";
    EXPECT_EQ(a->kit.nextHits.size(), on ? 5u : 4u) << c.build;
    EXPECT_TRUE(label(*img, c.select, 208, 518, 160, 40, false, edge));
    EXPECT_TRUE(drawnText(*a, *img, c.build, 664 + (200 - a->kit.width(c.build, 18, bold)) / 2, 510 + (54 - 22.5) / 2,
                          18, bold, on ? gfx::textOn(a->kit.accent) : dim, on ? a->kit.accent : bg));
    press(300, 530);
    EXPECT_EQ(a->st.Picked, c.afterSelect);
  }
}

TEST_F(Screens, TilesTickAndLightUp) {
  show(chooseScreen);
  a->st.Picked = {};
  gfx::input().x = 313 + 200;
  gfx::input().y = 180 + 50;
  auto img = draw();
  EXPECT_TRUE(a->kit.hover);
  EXPECT_EQ(at(*img, 313 + 200, 180 + 50), lighten(panel, 12));
  EXPECT_EQ(at(*img, 36 + 200, 180 + 50), panel);
  press(313 + 200, 180 + 50);
  EXPECT_EQ(a->st.Picked, std::vector<std::string>{"extra"});
  press(36, 180);
  EXPECT_EQ(a->st.Picked, (std::vector<std::string>{"extra", "main"}));
  press(36 + 266, 180 + 20);  // the right edge is outside
  EXPECT_EQ(a->st.Picked, (std::vector<std::string>{"extra", "main"}));
  press(313, 180 + 55);
  EXPECT_EQ(a->st.Picked, std::vector<std::string>{"main"});
}

// A message goes with the screen that made it; on the choose screen it sits between the buttons.
TEST_F(Screens, MessageBelongsToItsScreen) {
  found();
  show(chooseScreen);
  a->msg = "That folder has no disc.iso.";
  auto img = draw();
  EXPECT_TRUE(drawnText(*a, *img, a->msg, 374, 529, 14, regular, warn, bg));
  EXPECT_EQ(at(*img, 100, 552), edge);  // Back, where the message line used to cross it
  show(chooseScreen);
  EXPECT_FALSE(a->msg.empty());
  show(startScreen);
  EXPECT_TRUE(a->msg.empty());
}

TEST_F(Screens, BackAndBuild) {
  found();
  a->st.Picked = {"main"};
  show(chooseScreen);
  draw();
  press(40, 520);
  EXPECT_EQ(shown(), startScreen);
  show(chooseScreen);
  draw();
  press(860, 560);
  EXPECT_EQ(shown(), workScreen);
}

// Past the fifteenth, tiles run under the buttons; a press on a button is the button's.
TEST_F(Screens, TwentyChoicesLeaveTheButtonsPressable) {
  choices(20);
  show(chooseScreen);
  a->st.Picked = {};
  gfx::input().x = 100;  // on Back, over the sixteenth tile
  gfx::input().y = 530;
  auto img = draw();
  EXPECT_EQ(at(*img, 250, 504), panel);  // that tile is not lit
  EXPECT_TRUE(a->kit.hover);

  press(300, 530);  // Select all, over the sixteenth tile
  EXPECT_EQ(a->st.Picked.size(), 20u);
  draw();
  press(300, 530);  // Select none
  EXPECT_TRUE(a->st.Picked.empty());
  // Between the buttons the seventeenth tile takes the press, and with nothing ticked so does
  // the one under the disabled Build button.
  draw();
  press(400, 530);
  EXPECT_EQ(a->st.Picked, std::vector<std::string>{"c16"});
  a->st.Picked.clear();
  draw();
  press(700, 530);
  EXPECT_EQ(a->st.Picked, std::vector<std::string>{"c17"});
  draw();
  press(100, 520);  // Back
  EXPECT_EQ(shown(), startScreen);
  EXPECT_EQ(a->st.Picked, std::vector<std::string>{"c17"});
}
