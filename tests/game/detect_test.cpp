// Recognising a game folder on disk, and searching Steam libraries under a stand-in home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "game/manifest.h"
#include "game/registry.h"
#include "samples.h"
#include "temp_home.h"

namespace fs = std::filesystem;

// Registry values as a test sets them. Defined here, this regValue is linked in place of the
// system's reader, which reads nothing on this system.
std::map<std::string, std::string> registry;
std::string regValue(const std::string& p) {
  auto it = registry.find(p);
  return it == registry.end() ? "" : it->second;
}

namespace {

using strings = std::vector<std::string>;
using found = std::pair<std::string, std::string>;

manifest game(strings files, std::string steam = "", strings registry = {}) {
  manifest m;
  m.Game.Files = std::move(files);
  m.Game.Steam = std::move(steam);
  m.Game.Registry = std::move(registry);
  return m;
}

// A folder of game files: a disc image, the patch program, a file below a folder, links, and a
// folder whose name looks like a disc image.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    t.write("game/disc1.iso");
    t.write("game/PATCH.EXE");
    t.write("game/b.exe");
    t.write("game/data/x.bin");
    t.write("game/\xc3\x89T\xc3\x89.DAT");
    fs::create_directories(t.path() / "game/disc2.iso");
    fs::create_directories(t.path() / "folders/disc2.iso");
    t.write("links/real.bin");
    fs::create_symlink(t.path() / "links/real.bin", t.path() / "links/tofile.iso");
    fs::create_symlink(t.path() / "game", t.path() / "links/todir.img");
    fs::create_symlink(t.path() / "links/missing", t.path() / "links/dangling.raw");
    dir = (t.path() / "game").string();
  }
  std::string at(const char* rel) const { return (t.path() / rel).string(); }

  TempHome t;
  std::string dir;
};

}  // namespace

TEST_F(GameFolder, HasFile) {
  const struct {
    const char* folder;
    const char* entry;
    bool has;
  } cases[] = {
      {"game", "*.iso", true},          {"game", "*.ISO", true},
      {"game", "DISC?.Iso", true},      {"game", "disc[0-1].iso", true},
      {"game", "disc[^1].iso", false},  // disc2.iso is a folder
      {"game", "*.bin", false},         // only below data/
      {"game", "data/*.bin", false},    {"game", "*\xc3\xa9t\xc3\xa9.dat", true},
      {"game", "[.iso", false},         {"game", "PATCH.EXE", true},
      {"game", "patch.exe", false},  // literal names follow the file system's case
      {"game", "a.exe|b.exe", true},    {"game", "a.exe|c.exe", false},
      {"game", "a.exe|*.iso", true},    {"game", "data/x.bin", true},
      {"game", "/data/x.bin", true},    {"game", "data", false},
      {"game", "disc2.iso", false},     {"game", "missing.iso", false},
      {"folders", "*.iso", false},      {"links", "*.iso", true},  // a link to a file
      {"links", "*.img", false},                                   // a link to a folder
      {"links", "*.raw", false},                                   // a link to nothing
      {"links", "dangling.raw", false}, {"links", "tofile.iso", true},
      {"nowhere", "*.iso", false},      {"game/disc1.iso", "*", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasFile(at(c.folder), c.entry), c.has) << c.folder << " / " << c.entry;
}

TEST_F(GameFolder, IsGame) {
  EXPECT_TRUE(game({"*.iso", "PATCH.EXE|patch.exe"}).isGame(dir));
  EXPECT_TRUE(game({"*.iso", "patch.exe|PATCH.EXE", "data/x.bin"}).isGame(dir + "/"));
  EXPECT_FALSE(game({"*.iso", "cvpatch.exe"}).isGame(dir));
  EXPECT_FALSE(game({"cvpatch.exe", "*.iso"}).isGame(dir));
  EXPECT_FALSE(game({"*.iso"}).isGame(at("folders")));
  EXPECT_FALSE(game({"*.iso"}).isGame(""));

  // With nothing to look for, any folder named passes, even one that does not exist.
  EXPECT_TRUE(game({}).isGame(dir));
  EXPECT_TRUE(game({}).isGame(at("nowhere")));
  EXPECT_FALSE(game({}).isGame(""));
}

TEST_F(GameFolder, IsDirAndFileExistsFollowLinks) {
  const struct {
    const char* rel;
    bool dir, file;
  } cases[] = {
      {"game", true, false},
      {"game/disc1.iso", false, true},
      {"game/disc2.iso", true, false},
      {"links/tofile.iso", false, true},
      {"links/todir.img", true, false},
      {"links/dangling.raw", false, false},
      {"nowhere", false, false},
      {"game/disc1.iso/x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isDir(at(c.rel)), c.dir) << c.rel;
    EXPECT_EQ(fileExists(at(c.rel)), c.file) << c.rel;
  }
  EXPECT_FALSE(isDir(""));
  EXPECT_FALSE(fileExists(""));
}

// Steam under a stand-in home, laid out as on Linux: ~/.steam/steam links to ~/.local/share/Steam.
class SteamHome : public ::testing::Test {
 protected:
  SteamHome() : steam((t.path() / ".local/share/Steam").string()) {
    fs::create_directories(t.path() / ".local/share/Steam/steamapps");
    fs::create_directories(t.path() / ".steam");
    fs::create_symlink(t.path() / ".local/share/Steam", t.path() / ".steam/steam");
  }
  std::string at(const std::string& rel) const { return (t.path() / rel).string(); }
  void vdf(const std::string& text) const { t.write(".local/share/Steam/steamapps/libraryfolders.vdf", text); }
  // The libraries found with `file` as Steam's library file: the same Steam folder is reached
  // twice, through the link and at its real place.
  void expectLibraries(const fs::path& file, const strings& libraries) const {
    fs::remove(steam + "/steamapps/libraryfolders.vdf");
    fs::create_symlink(file, t.path() / ".local/share/Steam/steamapps/libraryfolders.vdf");
    strings want{link};
    want.insert(want.end(), libraries.begin(), libraries.end());
    want.push_back(steam);
    want.insert(want.end(), libraries.begin(), libraries.end());
    EXPECT_EQ(steamLibraries(), want) << file;
  }
  // Game files in `lib`'s steamapps/common/<folder>.
  std::string install(const std::string& lib, const std::string& folder) const {
    std::string g = lib + "/steamapps/common/" + folder;
    fs::create_directories(g);
    std::ofstream(g + "/disc1.iso") << "";
    return g;
  }

  TempHome t;
  std::string steam;
  std::string link = at(".steam/steam");
};

// Library files as each generation of Steam wrote them.
TEST_F(SteamHome, LibraryFilesOfEachGeneration) {
  const struct {
    const char* file;
    strings libraries;
  } cases[] = {
      // The numbered keys of the old format hold the folder itself, under no "path".
      {"libraryfolders-2019.vdf", {}},
      {"libraryfolders-2021.vdf", {"D:\\Games\\SteamLibrary"}},
      {"libraryfolders-late-2021.vdf", {"C:\\Program Files (x86)\\Steam", "D:\\Games\\SteamLibrary"}},
      {"libraryfolders-2023.vdf", {"/home/player/.local/share/Steam", "/media/player/Games Disk/SteamLibrary"}},
  };
  for (const auto& c : cases) expectLibraries(fixture(std::string("steam/") + c.file), c.libraries);
}

TEST_F(SteamHome, RealLibraryFiles) {
  const fs::path dir = peerFolder("vdf");
  if (dir.empty()) GTEST_SKIP() << peerMissing("vdf");
  const struct {
    const char* sample;
    strings libraries;
  } cases[] = {
      {"gamefinder_libraryfolders-new.vdf", {"F:\\SteamLibrary", "E:\\SteamLibrary"}},
      {"gamefinder_libraryfolders-old.vdf", {}},
      {"squadov_libraryfolders_contentstatsid.vdf", {"C:\\Program Files (x86)\\Steam", "E:\\SteamLibrary"}},
      {"artemismanager_libraryfolders_4libs.vdf",
       {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary", "E:\\SteamLibrary", "F:\\SteamLibrary"}},
      {"gamefinder_config.vdf", {}},
  };
  for (const auto& c : cases) expectLibraries(dir / c.sample, c.libraries);
}

TEST_F(SteamHome, PathValues) {
  vdf("\"libraryfolders\"\n{\n"
      "\t\"0\" { \"path\"\t\t\"/srv/steam\" }\n"
      "\t\"1\" { \"Path\"\t\t\"/not/taken\" \"PATH\" \"/nor/this\" }\n"
      "\t\"2\" { \"path\"\n\t\t\"/on/next/line\" }\n"
      "\t\"3\" { \"path\"\t\t\"\\\\\\\\server\\\\games\" }\n"
      "\t\"4\" { \"path\"\t\t\"\" }\n"
      "\t\"5\" { \"path\"\"/no/space\" }\n"
      "\t\"6\" { \"deep\" { \"deeper\" { \"path\" \"/nested\" } } }\n"
      "}\n");
  strings libs{"/srv/steam", "/on/next/line", "\\\\server\\games", "/nested"};
  strings want{link};
  want.insert(want.end(), libs.begin(), libs.end());
  want.push_back(steam);
  want.insert(want.end(), libs.begin(), libs.end());
  EXPECT_EQ(steamLibraries(), want);
}

// A Linux folder name is bytes: a library whose path is not UTF-8 is found all the same.
TEST_F(SteamHome, LibraryPathsThatAreNotUTF8) {
  const char* names[] = {
      "Spiele \xe9t\xe9",     // Latin-1
      "\xff\xfe lib",         // bytes UTF-8 never holds
      "cut \xc3",             // a character cut short
      "Biblioth\xc3\xa8que",  // UTF-8, for comparison
  };
  for (const char* name : names) {
    std::string lib = at(std::string("drive/") + name);
    std::string g = install(lib, "Cobalt Verge");
    vdf("\"libraryfolders\" { \"1\" { \"path\" \"" + lib + "\" \"label\" \"\" } }");
    EXPECT_EQ(libraryPaths("\"path\" \"" + lib + "\""), strings{lib}) << name;
    EXPECT_EQ(steamLibraries(), (strings{link, lib, steam, lib})) << name;
    EXPECT_EQ(game({"*.iso"}, "Cobalt Verge").findGame(), (found{g, "Found in your Steam library"})) << name;
    fs::remove_all(lib);
  }
  // Every byte but the quote belongs to the value, a NUL among them.
  EXPECT_EQ(libraryPaths(std::string("\"path\" \"a\0\x01\x80"
                                     "b\"",
                                     14)),
            strings{std::string("a\0\x01\x80"
                                "b",
                                5)});
}

TEST_F(SteamHome, CandidatesInOrder) {
  fs::remove(t.path() / ".steam/steam");
  const char* places[] = {
      ".steam/steam",
      ".steam/root",
      ".local/share/Steam",
      ".var/app/com.valvesoftware.Steam/.local/share/Steam",
      ".var/app/com.valvesoftware.Steam/data/Steam",
      "snap/steam/common/.local/share/Steam",
  };
  strings want;
  // Made in reverse, so that the order found is the search's and not the making's.
  for (int i = 5; i >= 0; --i) {
    std::string lib = "/lib/" + std::to_string(i);
    t.write(std::string(places[i]) + "/steamapps/libraryfolders.vdf", "\"0\" { \"path\" \"" + lib + "\" }");
  }
  for (int i = 0; i < 6; ++i) {
    want.push_back(at(places[i]));
    want.push_back("/lib/" + std::to_string(i));
  }
  EXPECT_EQ(steamLibraries(), want);
}

TEST_F(SteamHome, WhatIsNotThereCountsAsAbsent) {
  // No libraryfolders.vdf: the Steam folders alone.
  EXPECT_EQ(steamLibraries(), (strings{link, steam}));

  // A file where a Steam folder would be is no Steam folder; a link to nothing neither.
  fs::remove(t.path() / ".steam/steam");
  t.write(".steam/steam", "not a folder");
  fs::create_symlink(t.path() / "gone", t.path() / ".steam/root");
  EXPECT_EQ(steamLibraries(), strings{steam});

  // A libraryfolders.vdf that is a folder reads as nothing.
  fs::create_directories(steam + "/steamapps/libraryfolders.vdf");
  EXPECT_EQ(steamLibraries(), strings{steam});

  t.home.set(std::nullopt);
  EXPECT_EQ(steamLibraries(), strings{});
  t.home.set("");
  EXPECT_EQ(steamLibraries(), strings{});
}

TEST_F(SteamHome, FindGame) {
  std::string elsewhere = at("drive/SteamLibrary");
  vdf("\"libraryfolders\" { \"1\" { \"path\" \"" + elsewhere + "\" } }");
  std::string g = install(elsewhere, "Cobalt Verge");

  EXPECT_EQ(game({"*.iso"}, "Cobalt Verge").findGame(), (found{g, "Found in your Steam library"}));
  // Without a Steam folder name no library is consulted, even where the game lies.
  EXPECT_EQ(game({"*.iso"}).findGame(), found{});
  EXPECT_EQ(game({"*.iso", "cvpatch.exe"}, "Cobalt Verge").findGame(), found{});
  EXPECT_EQ(game({"*.iso"}, "Other Game").findGame(), found{});

  // The Steam folder itself is a library and comes first.
  std::string own = install(link, "Cobalt Verge");
  EXPECT_EQ(game({"*.iso"}, "Cobalt Verge").findGame(), (found{own, "Found in your Steam library"}));
}

// Registry values come first, tried in order, with trailing backslashes removed.
TEST_F(SteamHome, RegistryValues) {
  std::string a = at("a"), b = at("b");
  fs::create_directories(a);
  t.write("b/disc1.iso");
  install(steam, "Game");
  registry = {{"HKCU\\Software\\Game\\Path", a},
              {"HKLM\\SOFTWARE\\Game\\InstallDir", b + "\\\\"},
              {"HKLM\\SOFTWARE\\Other\\Dir", at("nowhere")}};
  const strings keys{"HKLM\\SOFTWARE\\Other\\Dir", "HKCU\\Software\\Game\\Path", "HKLM\\SOFTWARE\\Game\\InstallDir"};

  EXPECT_EQ(game({"*.iso"}, "Game", keys).findGame(), (found{b, "Found on this computer"}));
  // A folder that passes stops the search, even before a better one.
  EXPECT_EQ(game({}, "Game", keys).findGame(), (found{at("nowhere"), "Found on this computer"}));
  // None passes: on to Steam.
  EXPECT_EQ(game({"*.iso"}, "Game", {"HKCU\\Software\\Game\\Path", "HKCU\\Missing\\V"}).findGame(),
            (found{link + "/steamapps/common/Game", "Found in your Steam library"}));
  // A value that is absent is the empty folder, which is never the game.
  EXPECT_EQ(game({}, "", {"HKCU\\Missing\\V"}).findGame(), found{});
  registry.clear();
}
