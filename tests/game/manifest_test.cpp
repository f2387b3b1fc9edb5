// Decoding launcher.json and the questions asked of the manifest.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/embedded.h"
#include "game/manifest.h"
#include "scratch.h"

namespace {

// Records a failure and carries on with an empty manifest when the text is refused, so later
// comparisons fail one by one instead of reading an absent value. It uses EXPECT because gtest's
// ASSERT macros return without a value, which a function returning a manifest cannot do.
manifest load(std::string_view text) {
  auto m = loadManifest(text);
  EXPECT_TRUE(m.has_value()) << text << ": " << (m ? "" : m.error().text);
  return m.value_or(manifest{});
}

// Takes a path relative to the tests' source folder. Empty text counts as a failure that names the
// file, so a file that cannot be found shows up here and not only as a parse error later.
std::string readSource(const std::string& rel) {
  std::string text = readFile(std::filesystem::path(TEST_SOURCE_DIR) / rel);
  EXPECT_FALSE(text.empty()) << rel;
  return text;
}

using strings = std::vector<std::string>;

}  // namespace

TEST(LoadManifest, KeysIgnoreLetterCase) {
  manifest m = load(R"({
    "TITLE": "Cobalt", "Repo": "o/p", "aCCent": "#102030",
    "NOTE": {"windows": "w"},
    "Game": {"NAME": "the discs", "Files": ["*.iso"], "STEAM": "Cobalt", "Registry": ["HKCU\\K\\V"]},
    "SOURCES": [{"REPO": "o/tools", "Ref": "abc", "DIR": "tools"}],
    "Setup": {"windows": ["ps", "{game}"]},
    "PLAY": "*.cmd",
    "Choices": [{"ID": "a", "Label": "A", "NOTE": "n"}]
  })");
  EXPECT_EQ(m.Title, "Cobalt");
  EXPECT_EQ(m.Repo, "o/p");
  EXPECT_EQ(m.Accent, "#102030");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas inside would split this into more macro arguments than EXPECT_EQ takes.
  EXPECT_EQ(m.Note, (std::map<std::string, std::string>{{"windows", "w"}}));
  EXPECT_EQ(m.Game.Name, "the discs");
  EXPECT_EQ(m.Game.Files, strings{"*.iso"});
  EXPECT_EQ(m.Game.Steam, "Cobalt");
  EXPECT_EQ(m.Game.Registry, strings{"HKCU\\K\\V"});
  // ASSERT rather than EXPECT wherever an index follows: going on with an empty list would read
  // past its end.
  ASSERT_EQ(m.Sources.size(), 1u);
  EXPECT_EQ(m.Sources[0].Repo, "o/tools");
  EXPECT_EQ(m.Sources[0].Ref, "abc");
  EXPECT_EQ(m.Sources[0].Dir, "tools");
  EXPECT_EQ(m.Setup.at("windows"), (strings{"ps", "{game}"}));
  EXPECT_EQ(m.Play, "*.cmd");
  ASSERT_EQ(m.Choices.size(), 1u);
  EXPECT_EQ(m.Choices[0].ID, "a");
  EXPECT_EQ(m.Choices[0].Label, "A");
  EXPECT_EQ(m.Choices[0].Note, "n");
}

// System names are data: kept as written, so "Windows" is not the Windows entry.
TEST(LoadManifest, SystemKeysKeepTheirCase) {
  manifest m = load(R"({"repo": "o/p", "note": {"Windows": "x", "default": "d"}, "setup": {"LINUX": ["a"]}})");
  EXPECT_EQ(m.Note.count("Windows"), 1u);
  EXPECT_EQ(perOS(m.Note, "windows"), "d");
  // Unlike the note above, this map has no "default" to fall back on, so a key that differs in
  // case leaves an empty command.
  EXPECT_EQ(perOS(m.Setup, "linux"), strings{});
}

TEST(LoadManifest, UnknownKeysAndNullLeaveFieldsEmpty) {
  manifest m = load(R"({
    "title": null, "repo": "o/p", "extra": {"deep": [1, {"x": null}]},
    "game": {"files": null, "name": "n", "other": 5},
    "sources": [null, {"repo": "r", "ref": null}],
    "note": {"windows": null},
    "setup": {"default": ["sh", null]},
    "choices": null
  })");
  EXPECT_EQ(m.Title, "");
  EXPECT_EQ(m.Repo, "o/p");
  EXPECT_EQ(m.Game.Name, "n");
  EXPECT_TRUE(m.Game.Files.empty());
  // A null element keeps its place as an empty entry instead of being dropped, so the source after
  // it stays at index 1. The same holds for the null argument in setup, which becomes "".
  ASSERT_EQ(m.Sources.size(), 2u);
  EXPECT_EQ(m.Sources[0].Repo, "");
  EXPECT_EQ(m.Sources[1].Repo, "r");
  EXPECT_EQ(m.Sources[1].Ref, "");
  // A system key with a null value stays in the map with an empty text. It is not the same as a
  // missing key: an empty entry still hides "default" (see PerOS).
  EXPECT_EQ(m.Note, (std::map<std::string, std::string>{{"windows", ""}}));
  EXPECT_EQ(m.Setup.at("default"), (strings{"sh", ""}));
  EXPECT_TRUE(m.Choices.empty());

  // The repository is the one key a manifest must have; everything else may be left out.
  for (const char* empty : {R"({"repo": "o/p"})", R"({"repo": "o/p", "title": null})", R"( { "REPO" : "o/p" } )"}) {
    manifest e = load(empty);
    EXPECT_EQ(e.Title, "") << empty;
    EXPECT_TRUE(e.Game.Files.empty()) << empty;
    EXPECT_TRUE(e.Setup.empty()) << empty;
  }
  // Without a repository there is no build folder: its name would be "." (below).
  for (const char* empty : {"{}", "null", " { } "}) {
    // A bare null is read like {}, as a manifest with nothing set, so the complaint is about the
    // repository's name and not about the type.
    auto e = loadManifest(empty);
    ASSERT_FALSE(e.has_value()) << empty;
    EXPECT_EQ(e.error().text, "repo: its name \".\" is not a folder inside the build root") << empty;
  }
}

// The build fills the folder named for the repository and each source's dir under the build root:
// a manifest that would lead a build anywhere else is refused, on every system alike.
TEST(LoadManifest, FoldersStayInsideTheBuildRoot) {
  // Both slashes separate elements here, and ".." is refused only as a whole element: "..tools"
  // passes, "a\\.." does not. A leading separator or a drive such as "c:" is refused too. For the
  // repository only the last element counts, after trailing slashes are dropped, so "o/../" is
  // judged as "..".
  const struct {
    const char* repo;
    const char* dir;
    const char* error;  // empty: accepted
  } cases[] = {
      {"o/p", "tools", ""},
      {"o/p", "a/b\\c", ""},
      {"o/p", "", ""},
      {"o/p", ".", ""},
      {"o/p", "..tools", ""},
      {"o/p", "tools..", ""},
      {"o/p.", "x", ""},
      {"o/p", "..", R"(sources[1].dir: ".." is not a folder inside the build root)"},
      {"o/p", "../x", R"(sources[1].dir: "../x" is not a folder inside the build root)"},
      {"o/p", "a/../../x", R"(sources[1].dir: "a/../../x" is not a folder inside the build root)"},
      {"o/p", "a\\..", R"(sources[1].dir: "a\.." is not a folder inside the build root)"},
      {"o/p", "/etc", R"(sources[1].dir: "/etc" is not a folder inside the build root)"},
      {"o/p", "\\\\host\\share", R"(sources[1].dir: "\\host\share" is not a folder inside the build root)"},
      {"o/p", "C:\\Windows", R"(sources[1].dir: "C:\Windows" is not a folder inside the build root)"},
      {"o/p", "c:tools", R"(sources[1].dir: "c:tools" is not a folder inside the build root)"},
      {"o/..", "x", R"(repo: its name ".." is not a folder inside the build root)"},
      {"o/../", "x", R"(repo: its name ".." is not a folder inside the build root)"},
      {"o/.", "x", R"(repo: its name "." is not a folder inside the build root)"},
      {".", "x", R"(repo: its name "." is not a folder inside the build root)"},
      {"", "x", R"(repo: its name "." is not a folder inside the build root)"},
      {"/", "x", R"(repo: its name "/" is not a folder inside the build root)"},
      {"//", "x", R"(repo: its name "/" is not a folder inside the build root)"},
      {"o/..\\..", "x", R"(repo: its name "..\.." is not a folder inside the build root)"},
      {"o/\\evil", "x", R"(repo: its name "\evil" is not a folder inside the build root)"},
      {"o/C:", "x", R"(repo: its name "C:" is not a folder inside the build root)"},
  };
  for (const auto& c : cases) {
    // nlohmann turns a list of pairs that each start with a string into an object, and other lists
    // into arrays. The folder under test sits in the second source, after a valid one, so the
    // expected index 1 shows that the message points at the right entry.
    nlohmann::json j = {{"repo", c.repo},
                        {"sources",
                         {{{"repo", "o/t"}, {"ref", "r"}, {"dir", "t"}}, {{"repo", "o/u"}, {"dir", c.dir}}}}};
    auto m = loadManifest(j.dump());
    if (*c.error == '\0') {
      EXPECT_TRUE(m.has_value()) << c.repo << " " << c.dir << ": " << (m ? "" : m.error().text);
    } else {
      // The error may be read only when there is no value, so this must stop the test first. It
      // also ends the loop, leaving the later cases unchecked.
      ASSERT_FALSE(m.has_value()) << c.repo << " " << c.dir;
      EXPECT_EQ(m.error().text, c.error);
    }
  }
}

TEST(LoadManifest, SourcePinsAreWholeSha256s) {
  const std::string sha(64, 'a');
  // The refused pins have 63 digits, 65 digits, and 64 characters of which the last is no hex
  // digit. The error column holds only the start of the message; the pin and the ending are joined
  // on below.
  const struct {
    std::string pin;
    const char* error;  // empty: accepted
  } cases[] = {
      {"", ""},
      {sha, ""},
      {std::string(32, 'A') + std::string(32, '0'), ""},
      {sha.substr(1), R"(sources[0].sha256: ")"},
      {sha + "0", R"(sources[0].sha256: ")"},
      {sha.substr(1) + "g", R"(sources[0].sha256: ")"},
  };
  for (const auto& c : cases) {
    nlohmann::json j = {{"repo", "o/p"},
                        {"sources", {{{"repo", "o/t"}, {"ref", "r"}, {"dir", "t"}, {"SHA256", c.pin}}}}};
    auto m = loadManifest(j.dump());
    if (*c.error == '\0') {
      ASSERT_TRUE(m.has_value()) << c.pin << ": " << m.error().text;
      // The pin is kept as written: upper-case digits are accepted and not folded, so code that
      // compares it with a computed hash must allow for either case.
      EXPECT_EQ(m->Sources[0].Sha256, c.pin);
    } else {
      ASSERT_FALSE(m.has_value()) << c.pin;
      EXPECT_EQ(m.error().text, c.error + c.pin + "\" is not 64 hex digits");
    }
  }
}

TEST(LoadManifest, WrongTypesNameTheKey) {
  // The message gives the path to the value, with keys in lower case however the text spells them
  // ("Accent" becomes accent) and indexes from zero. A wrong type at the top has no path, so its
  // message starts at "expected".
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"title": 5})", "title: expected a string, got number"},
      {R"({"Accent": true})", "accent: expected a string, got boolean"},
      {R"({"note": []})", "note: expected an object, got array"},
      {R"({"note": {"windows": 1}})", "note.windows: expected a string, got number"},
      {R"({"game": "x"})", "game: expected an object, got string"},
      {R"({"game": {"files": ["a", 3]}})", "game.files[1]: expected a string, got number"},
      {R"({"game": {"files": "*.iso"}})", "game.files: expected an array, got string"},
      {R"({"game": {"registry": [{}]}})", "game.registry[0]: expected a string, got object"},
      {R"({"sources": {}})", "sources: expected an array, got object"},
      {R"({"sources": [{"repo": "r"}, {"dir": 1.5}]})", "sources[1].dir: expected a string, got number"},
      {R"({"setup": {"windows": "powershell"}})", "setup.windows: expected an array, got string"},
      {R"({"setup": {"default": [["sh"]]}})", "setup.default[0]: expected a string, got array"},
      {R"({"play": ["*.cmd"]})", "play: expected a string, got array"},
      {R"({"choices": [{"id": false}]})", "choices[0].id: expected a string, got boolean"},
      {R"([])", "expected an object, got array"},
      {R"("launcher")", "expected an object, got string"},
  };
  for (const auto& c : cases) {
    auto m = loadManifest(c.text);
    ASSERT_FALSE(m.has_value()) << c.text;
    EXPECT_EQ(m.error().text, c.error) << c.text;
  }
}

TEST(LoadManifest, TextThatIsNotJSON) {
  // The parser is strict: a trailing comma, text after the value, single quotes, comments and a
  // byte that is not UTF-8 each refuse the whole text.
  for (const char* text : {"", "{", "not json", R"({"title": "a",})", R"({"title": "a"} x)", "{\"title\": \"\xff\"}",
                           "{'title': 'a'}", R"({"title": "a" /* c */})"}) {
    auto m = loadManifest(text);
    ASSERT_FALSE(m.has_value()) << text;
    EXPECT_NE(m.error().text.find("parse error"), std::string::npos) << m.error().text;
  }
}

// The manifest compiled into the real installer.
TEST(LoadManifest, TheGamesManifest) {
  manifest m = load(readSource("../game/launcher.json"));
  EXPECT_EQ(m.Title, "Cobalt Verge");
  EXPECT_EQ(m.name(), "cobalt-verge-recomp");
  EXPECT_EQ(m.Accent, "#d4a72c");
  EXPECT_FALSE(perOS(m.Note, "windows").empty());
  EXPECT_NE(perOS(m.Note, "linux"), perOS(m.Note, "windows"));
  EXPECT_FALSE(perOS(m.Note, "linux").empty());
  EXPECT_FALSE(m.Game.Name.empty());
  ASSERT_EQ(m.Game.Files.size(), 2u);
  // The first entry must be a wildcard pattern and the second one plain name without alternatives,
  // which is looked up in the file system's own case.
  EXPECT_NE(m.Game.Files[0].find_first_of("*?["), std::string::npos);
  EXPECT_EQ(m.Game.Files[1].find_first_of("*?[|"), std::string::npos);
  EXPECT_TRUE(m.Game.Steam.empty());
  EXPECT_TRUE(m.Game.Registry.empty());
  // With no Steam folder name and no registry values there is nowhere to search, so the result
  // does not depend on the machine running the test.
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{}));
  ASSERT_EQ(m.Sources.size(), 1u);
  EXPECT_FALSE(m.Sources[0].Repo.empty());
  EXPECT_FALSE(m.Sources[0].Ref.empty());
  EXPECT_FALSE(m.Sources[0].Dir.empty());
  strings setup = perOS(m.Setup, "windows");
  ASSERT_FALSE(setup.empty());
  EXPECT_EQ(setup[0], "powershell");
  // The placeholder must be an argument by itself; one embedded in a longer argument would not be
  // found here.
  EXPECT_NE(std::find(setup.begin(), setup.end(), "{game}"), setup.end());
  EXPECT_TRUE(perOS(m.Setup, "linux").empty());
  EXPECT_EQ(m.Play, "* (recomp).cmd");
  EXPECT_TRUE(m.Choices.empty());
}

// The test game's manifest, as the test executables have it compiled in.
TEST(LoadManifest, TheCompiledInTestManifest) {
  auto text = gameFS("game/launcher.json");
  ASSERT_TRUE(text.has_value());
  manifest m = load(*text);
  EXPECT_EQ(m.name(), "test-verge-recomp");
  // The answer follows the order of the manifest's choices, not the order asked for.
  EXPECT_EQ(m.picked({"extra", "main"}), (strings{"main", "extra"}));
  EXPECT_FALSE(perOS(m.Setup).empty());
}

// Trailing slashes go first, then the text after the last slash is the name. Nothing at all gives
// "." and slashes alone give "/". A backslash does not separate, so "owner\\project" stays whole.
TEST(Manifest, Name) {
  const struct {
    const char* repo;
    const char* name;
  } cases[] = {
      {"owner/project", "project"},
      {"owner/project/", "project"},
      {"owner/project///", "project"},
      {"project", "project"},
      {"", "."},
      {"/", "/"},
      {"///", "/"},
      {"owner\\project", "owner\\project"},
      {"/project", "project"},
  };
  for (const auto& c : cases) {
    // Built by hand, the manifest skips the checks of loadManifest, which would refuse names such
    // as "." and "/".
    manifest m;
    m.Repo = c.repo;
    EXPECT_EQ(m.name(), c.name) << c.repo;
  }
}

TEST(Manifest, PerOS) {
  std::map<std::string, strings> setup{{"windows", {}}, {"default", {"sh", "setup.sh"}}};
  // An entry that is present but empty wins over "default", which lets a manifest switch setup off
  // for one system.
  EXPECT_EQ(perOS(setup, "windows"), strings{});
  EXPECT_EQ(perOS(setup, "linux"), (strings{"sh", "setup.sh"}));
  EXPECT_EQ(perOS(std::map<std::string, strings>{{"windows", {"ps"}}}, "linux"), strings{});
  std::map<std::string, std::string> note{{"Linux", "no"}, {"default", "d"}};
  EXPECT_EQ(perOS(note, "linux"), "d");
  EXPECT_EQ(perOS(note), "d");
}

TEST(Manifest, Picked) {
  manifest m;
  m.Choices = {{"a", "A", ""}, {"b", "B", ""}, {"c", "C", ""}};
  // Walks through as: "a" and "b" are known and come out in the manifest's order, the second "a"
  // adds nothing, and "zz" is dropped without an error. Ids are compared with their case, so "A"
  // below picks nothing.
  EXPECT_EQ(m.picked({"b", "a", "a", "zz"}), (strings{"a", "b"}));
  EXPECT_EQ(m.picked({"A", "c"}), strings{"c"});
  EXPECT_EQ(m.picked({}), strings{});
  // Two choices sharing an id still yield that id once.
  m.Choices.push_back({"a", "A again", ""});
  EXPECT_EQ(m.picked({"a"}), strings{"a"});
  EXPECT_EQ(manifest{}.picked({"a"}), strings{});
}

TEST(Manifest, FilesText) {
  // Entries are joined by "and", the alternatives within one by "or". Alternatives that differ
  // only in case, accented letters included, are shown once in their first spelling:
  // "A.exe|a.EXE|b.exe" gives "A.exe or b.exe". Separate entries are not merged, and an empty
  // alternative keeps its place.
  const struct {
    strings files;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"*.iso"}, "*.iso"},
      {{"*.iso", "Setup.exe|SETUP.EXE|install.exe"}, "*.iso and Setup.exe or install.exe"},
      {{"*.iso", "A.exe|a.EXE|b.exe"}, "*.iso and A.exe or b.exe"},
      {{"a.exe", "A.EXE"}, "a.exe and A.EXE"},
      {{"\xc3\x89T\xc3\x89.bin|\xc3\xa9t\xc3\xa9.BIN"}, "\xc3\x89T\xc3\x89.bin"},
      {{"|a"}, " or a"},
  };
  for (const auto& c : cases) {
    manifest m;
    m.Game.Files = c.files;
    EXPECT_EQ(m.filesText(), c.text) << c.text;
  }
}
