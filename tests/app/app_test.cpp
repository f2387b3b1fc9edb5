/*
 * Runs the launcher's App from start-up to save inside a throwaway home folder, and checks what it
 * reads, which game folder it settles on, which launchers it lists and what it leaves on disk. The
 * tests plant files, call newApp, mostly through start, and then look at the App's fields and at
 * the files themselves. Order matters: what start-up should find is written before that call,
 * while an obstacle meant for save alone is planted after it. The state file is the shared thread,
 * read by newApp and replaced by save.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <future>

#include "base/env.h"
#include "env_var.h"
#include "start.h"
#include "temp_home.h"

// The test game's manifest: files "*.iso" and "patch.exe|PATCH.EXE", play "* (recomp).sh".
namespace {

// Two empty files are enough to pass as the game: one for "*.iso" and one spelling of
// "patch.exe|PATCH.EXE".
std::filesystem::path makeGame(const TempHome& h, const std::string& rel) {
  h.write(rel + "/disc1.iso");
  return h.write(rel + "/patch.exe").parent_path();
}

// EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
// void. A failed start therefore comes back as null, and the caller must ASSERT_TRUE to stop
// there.
std::unique_ptr<App> start() {
  auto a = newApp();
  EXPECT_TRUE(a.has_value()) << (a ? "" : a.error().text);
  return a ? std::move(*a) : nullptr;
}

std::string stateFile(const TempHome& h) { return (h.path() / ".config/quorvane/test-verge-recomp.json").string(); }

}  // namespace

TEST(Accent, ReadsHexadecimal) {
  const gfx::Color fallback{208, 52, 44, 255};
  // The text is one hexadecimal number after at most one "#", and its low three bytes are the
  // colour: "abc" is 0x000abc, so 0, 10, 188. A fourth byte is dropped and alpha stays 255. The
  // value is bounded, not the digit count: "#00000000ff" passes as 255, while "#1ffffffff" needs
  // 33 bits and falls back.
  const struct {
    const char* text;
    gfx::Color want;
  } cases[] = {
      {"#ff8000", {255, 128, 0, 255}},
      {"abc", {0, 10, 188, 255}},
      {"#80ff8000", {255, 128, 0, 255}},
      {"#", fallback},
      {"##ff0000", fallback},
      {"#1ffffffff", fallback},
      {"ff80zz", fallback},
      {"", fallback},
      {"0x10", fallback},
      {"#00000000ff", {0, 0, 255, 255}},
      {"#FFD700", {255, 215, 0, 255}},
      {"-1", fallback},
      {" ff", fallback},
  };
  for (const auto& c : cases) EXPECT_EQ(accentOf(c.text), c.want) << c.text;
}

TEST(NewApp, DefaultsWithNothingSaved) {
  TempHome h;
  // Unset first, so that the "1" found below can only come from start-up.
  EnvVar quorvane("QUORVANE", std::nullopt);
  auto a = start();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->m.Title, "Test Verge");
  EXPECT_EQ(a->stPath, stateFile(h));
  EXPECT_EQ(a->st.Root, (h.path() / "recomp").string());
  EXPECT_EQ(a->repoDir(), (h.path() / "recomp" / "test-verge-recomp").string());
  EXPECT_EQ(a->st.Game, "");
  EXPECT_EQ(a->found, "");
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
  // The output starts as one empty line, not as an empty list.
  EXPECT_EQ(a->shared.lock()->lines, std::deque<std::string>{""});
  EXPECT_EQ(a->kit.accent, (gfx::Color{0x30, 0x80, 0xff, 255}));
  EXPECT_EQ(getEnv("QUORVANE"), "1");
  for (const auto& s : a->kit.srcs) EXPECT_TRUE(s);
  EXPECT_FALSE(std::filesystem::exists(stateFile(h)));  // start-up writes nothing
}

TEST(NewApp, RememberedFolderWinsOverTheBuildFolder) {
  TempHome h;
  auto chosen = makeGame(h, "games/chosen");
  // A second complete copy under the default root, so that only the order of preference decides
  // between the two.
  makeGame(h, "recomp/test-verge-recomp/game");
  h.write(".config/quorvane/test-verge-recomp.json", R"({"game": ")" + chosen.string() + R"("})");
  auto a = start();
  EXPECT_EQ(a->st.Game, chosen.string());
  EXPECT_EQ(a->found, "The folder you chose before");
}

TEST(NewApp, BuildFolderCopyWhenTheRememberedOneIsGone) {
  TempHome h;
  auto inBuild = makeGame(h, "root/test-verge-recomp/game");
  // The saved root is not the default one, so the copy is found only if the search follows the
  // saved root.
  h.write(".config/quorvane/test-verge-recomp.json",
          R"({"root": ")" + (h.path() / "root").string() + R"(", "game": "/gone"})");
  auto a = start();
  EXPECT_EQ(a->st.Game, inBuild.string());
  EXPECT_EQ(a->found, "Already in the build folder");
}

TEST(NewApp, NothingFoundDropsTheFolderFromMemoryOnly) {
  TempHome h;
  std::string saved = R"({"root": "/r", "game": "/gone", "built": "x", "picked": ["main"]})";
  h.write(".config/quorvane/test-verge-recomp.json", saved);
  auto a = start();
  EXPECT_EQ(a->st.Game, "");
  EXPECT_EQ(a->found, "");
  EXPECT_EQ(a->st.Root, "/r");
  EXPECT_EQ(a->st.Built, "x");
  EXPECT_EQ(a->st.Picked, std::vector<std::string>{"main"});
  // Compared byte for byte: save writes indented JSON, so even a rewrite with equal values would
  // show here.
  EXPECT_EQ(readFile(stateFile(h)), saved);
}

// A folder where the state file should be is an unreadable state file: ignored, not a stop.
TEST(NewApp, StateFileThatIsAFolderIsIgnored) {
  TempHome h;
  std::filesystem::create_directories(stateFile(h));
  auto a = start();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->st.Root, (h.path() / "recomp").string());
  EXPECT_EQ(a->st.Game, "");
  EXPECT_EQ(a->shared.lock()->scr, startScreen);
}

// A state file that is no regular file or is far too large is unreadable: the defaults stand,
// and start-up neither waits nor reads without end.
TEST(NewApp, StateFileThatCannotBeSoundIsIgnored) {
  namespace fs = std::filesystem;
  // Valid JSON of exactly `size` bytes naming the root "/r".
  auto padded = [](std::size_t size) {
    std::string json = R"({"root": "/r"})";
    // Pads with spaces after the opening brace, where JSON ignores them. The text itself has 14
    // bytes, so padded(20) adds 6; a size below 14 would wrap the unsigned subtraction.
    return json.insert(1, size - json.size(), ' ');
  };
  // The first two cases pin the limit as inclusive: 1048576 bytes are read, 1048577 are not.
  // Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends.
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    bool read;
  } cases[] = {
      {"1 MiB", [&](const std::string& p) { writeFile(p, padded(1 << 20)); }, true},
      {"a byte more than 1 MiB", [&](const std::string& p) { writeFile(p, padded((1 << 20) + 1)); }, false},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false},
      {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, false},
      {"a folder", [](const std::string& p) { fs::create_directories(p); }, false},
      {"a link to a sound file",
       [&](const std::string& p) {
         // A link is judged by what it points to, so one to a regular file of fair size is still
         // read.
         writeFile(p + ".real", padded(20));
         fs::create_symlink(p + ".real", p);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome h;
    // mkfifo and create_symlink make no parent folders, so this one has to exist first.
    fs::create_directories(h.path() / ".config/quorvane");
    c.make(stateFile(h));
    // Bounded: a start-up that blocks fails here instead of hanging the suite.
    auto made = std::async(std::launch::async, [] { return newApp(); });
    if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      std::ofstream(stateFile(h)) << "{}";  // a writer lets the blocked open go on
      ADD_FAILURE() << "start-up waits on the state file";
    }
    // This waits without a bound, which is why a blocked start-up has to be released above.
    auto a = made.get();
    ASSERT_TRUE(a.has_value()) << a.error().text;
    EXPECT_EQ((*a)->st.Root, c.read ? "/r" : (h.path() / "recomp").string());
  }
}

// The XDG rules: a relative XDG_CONFIG_HOME is invalid and ignored.
TEST(NewApp, RelativeConfigHomeIsIgnored) {
  TempHome h;
  for (const char* x : {"relative/config", "", "./.config"}) {
    EnvVar config("XDG_CONFIG_HOME", x);
    auto a = start();
    EXPECT_EQ(a->stPath, (h.path() / ".config/quorvane/test-verge-recomp.json").string()) << x;
  }
}

TEST(NewApp, LaunchersInTheBuildFolderShowTheDoneScreen) {
  TempHome h;
  // The file alone decides: no build has run and no state is saved, yet start-up goes past the
  // start screen.
  h.write("recomp/test-verge-recomp/Test Verge (recomp).sh");
  auto a = start();
  EXPECT_EQ(a->shared.lock()->scr, doneScreen);
  EXPECT_EQ(a->launchers,
            std::vector<std::string>{(h.path() / "recomp/test-verge-recomp/Test Verge (recomp).sh").string()});
}

TEST(FindLaunchers, KeepsAcceptedExtensionsSorted) {
  TempHome h;
  auto a = start();
  // Wider than the manifest's own pattern, so that the extension check has to do the sorting out.
  a->m.Play = "*(recomp)*";
  std::string dir = a->repoDir();
  // The .txt, .bak and .cmd names fall to the extension check, which takes .SH as well as .sh. "x
  // (RECOMP).sh" falls to the pattern, which minds case.
  for (const char* f : {"b (recomp).sh", "A (recomp).SH", "c (recomp).txt", "d (recomp).command", "e (recomp).sh.bak",
                        "x (RECOMP).sh", "f (recomp).cmd"})
    h.write("recomp/test-verge-recomp/" + std::string(f));
  std::filesystem::create_directories(dir + "/Folder (recomp).sh");  // folders count too
  a->findLaunchers();
  // Sorted by byte value, so capitals come before small letters: A, Folder, b, d.
  EXPECT_EQ(a->launchers, (std::vector<std::string>{dir + "/A (recomp).SH", dir + "/Folder (recomp).sh",
                                                    dir + "/b (recomp).sh", dir + "/d (recomp).command"}));
  // A planted entry shows that the list is emptied even when there is no folder to look through.
  a->launchers = {"stale"};
  std::filesystem::remove_all(dir);
  a->findLaunchers();
  EXPECT_TRUE(a->launchers.empty());
}

TEST(FindLaunchers, BuildRootIsTakenLiterally) {
  TempHome h;
  auto a = start();
  // Read as a glob, "[root]" would stand for a single letter r, o or t, and the folder really
  // named with brackets would be missed.
  a->st.Root = (h.path() / "odd [root]*").string();
  h.write("odd [root]*/test-verge-recomp/Game (recomp).sh");
  a->findLaunchers();
  EXPECT_EQ(a->launchers.size(), 1u);
}

TEST(Save, WritesTheStateFile) {
  TempHome h;
  auto a = start();
  a->st.Game = "/g";
  a->save();
  // The keys keep this order, no line end follows the last brace, and an empty Picked is written
  // as null, not as [].
  std::string want = "{\n  \"root\": \"" + (h.path() / "recomp").string() +
                     "\",\n  \"game\": \"/g\",\n  \"built\": \"\",\n  \"picked\": null\n}";
  EXPECT_EQ(readFile(stateFile(h)), want);
  EXPECT_EQ(std::filesystem::status(stateFile(h)).permissions(), std::filesystem::perms(0644));
  a->st.Picked = {"extra"};
  a->save();
  EXPECT_THAT(readFile(stateFile(h)), testing::HasSubstr("\"picked\": [\n    \"extra\"\n  ]\n}"));
}

TEST(Save, FailureIsIgnored) {
  TempHome h;
  auto a = start();
  // The log belongs in the same folder, so this failure cannot be noted either; save just has to
  // return.
  h.write(".config/quorvane");  // a file where the folder should be
  a->save();
  EXPECT_FALSE(std::filesystem::is_directory(h.path() / ".config/quorvane"));
}

// A state file that cannot be written or put in place leaves the old one and says why in the log.
TEST(Save, FailureIsLogged) {
  const struct {
    const char* name;
    const char* blocked;  // made a folder with something in it
  } cases[] = {
      {"the temporary file cannot be made", ".config/quorvane/test-verge-recomp.json.new"},
      {"the file cannot be replaced", ".config/quorvane/test-verge-recomp.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome h;
    auto a = start();
    // The content matters: an empty folder could simply be removed out of the way, a filled one
    // cannot. Only this one name is blocked, so the log beside it can still be written.
    h.write(std::string(c.blocked) + "/kept", "x");
    a->save();
    EXPECT_EQ(readFile(h.path() / c.blocked / "kept"), "x");
    EXPECT_THAT(readFile(h.path() / ".config/quorvane/launcher.log"), testing::HasSubstr(" save: "));
  }
}

// The temporary file is made afresh: a link planted there is replaced, never written through.
TEST(Save, NeverWritesThroughWhatStandsAtTheTemporaryFile) {
  TempHome h;
  auto a = start();
  a->st.Game = "/g";
  // Has to be the very name save uses, or the plants below would stand in nobody's way.
  std::string tmp = stateFile(h) + ".new";
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a link to another file", [&] { std::filesystem::create_symlink(h.write("victim", "mine"), tmp); }},
      {"a dangling link", [&] { std::filesystem::create_symlink(h.path() / "nowhere", tmp); }},
      {"a stale file", [&] { h.write(".config/quorvane/test-verge-recomp.json.new", "stale"); }},
  };
  // The link to "victim" has to be the first case, since it makes the file that each round checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(h.path() / ".config/quorvane");
    c.plant();
    a->save();
    EXPECT_THAT(readFile(stateFile(h)), testing::HasSubstr("\"game\": \"/g\""));
    // symlink_status does not follow links; a plain exists would report a dangling link as absent
    // and hide a leftover.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tmp)));
    EXPECT_EQ(readFile(h.path() / "victim"), "mine");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists(h.path() / "nowhere"));
    // Without this, the next round could pass on the file saved in this one.
    std::filesystem::remove(stateFile(h));
  }
}

// A folder name that is not UTF-8 cannot be saved: the rest is, with a line in the log.
TEST(Save, FolderThatIsNotUtf8) {
  TempHome h;
  auto a = start();
  a->st.Root = "/r";
  // In UTF-8 the byte 0xe9 opens a three-byte sequence, and here nothing follows it.
  a->st.Game = (h.path() / "caf\xe9").string();
  a->save();
  // The key is left out altogether, so the file differs from one saved with an empty game folder.
  EXPECT_EQ(readFile(stateFile(h)), "{\n  \"root\": \"/r\",\n  \"built\": \"\",\n  \"picked\": null\n}");
  EXPECT_THAT(readFile(h.path() / ".config/quorvane/launcher.log"),
              testing::HasSubstr(" save: \"game\" left out of the state file: its text is not UTF-8\n"));
}
