// Desktop shortcuts on Linux: the entry files as written, read back the way the Desktop Entry
// Specification reads them and checked by desktop-file-validate; where they go, with the real
// xdg-user-dir and a stand-in for gio on PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "env_var.h"
#include "play/shortcuts.h"
#include "samples.h"
#include "temp_home.h"
#include "term/term.h"

namespace fs = std::filesystem;

namespace {

// A home folder with a PATH of its own: `bin` first, then the system's folders unless `bare`.
struct Desk : testing::Test {
  TempHome h;
  App a;
  // Built from the home's path, so it must stay declared after the home folder.
  fs::path bin = h.path() / "bin";
  std::optional<EnvVar> path;

  void SetUp() override {
    // Its last part, "proj", is what the tests expect at the front of an entry's file name,
    // whatever folder the launcher is in.
    a.m.Repo = "someone/proj";
    fs::create_directories(bin);
    usePath(true);
  }
  // With true, PATH is "<home>/bin:/usr/bin:/bin", so a program put in bin hides the system's one
  // of the same name. With false only bin is left, and a lookup of xdg-user-dir finds nothing.
  void usePath(bool system) {
    path.reset();
    path.emplace("PATH", bin.string() + (system ? ":/usr/bin:/bin" : ""));
  }
  // A gio that notes each call's arguments in "gio-calls", one a line, and fails.
  void fakeGio() {
    // "$@" in quotes keeps an argument with spaces on one line, and ">>" lets the calls of one
    // test add up in the same file.
    h.write("bin/gio", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> \"$HOME/gio-calls\"\nexit 1\n");
    // Without an execute bit a PATH lookup would pass this file over.
    fs::permissions(bin / "gio", fs::perms(0755));
  }
  // The desktop folder as xdg-user-dir finds it in the user's settings.
  fs::path desktopAt(const std::string& rel, bool make = true) {
    // "$HOME" goes into the file as it stands, for xdg-user-dir to expand. With make false the
    // setting names a folder that does not exist.
    h.write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/" + rel + "\"\n");
    if (make) fs::create_directories(h.path() / rel);
    return h.path() / rel;
  }
  fs::path apps() const { return h.path() / ".local/share/applications"; }
};

// A value of the file read back: the string escapes undone.
std::string unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    // Stepping past the escaped character here keeps it from being read again: two backslashes and
    // an "s" give one backslash and an "s", not a backslash and a space.
    switch (v[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // An unknown escape keeps its backslash, so an unexpected one shows up in the comparison.
      default: out += '\\', out += v[i];
    }
  }
  return out;
}

// The arguments of an Exec value (its string escapes already undone): words split at unquoted
// spaces; inside double quotes a backslash takes the '"', '`', '$' or '\' after it literally;
// "%%" is a "%".
std::vector<std::string> execArguments(std::string_view exec) {
  std::vector<std::string> args;
  std::string word;
  // "any" records that the current word had quotes, so that "" counts as an empty argument
  // although the word holds no characters.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    // Tested before the plain quote below, or the escaped quote in "q\"uote" would end the quoted
    // part early.
    if (quoted && c == '\\' && i + 1 < exec.size() &&
        std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
      word += exec[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      // "50%%off" gives "50%off". A single "%", as in the field code "%U", falls through to the
      // last branch and stays as written.
      word += exec[++i];
    } else if (c == ' ' && !quoted) {
      // Several spaces in a row add no empty arguments, because after the first one the word is
      // empty and "any" is false.
      if (any || !word.empty()) args.push_back(std::exchange(word, ""));
      any = false;
    } else {
      word += c;
    }
  }
  // Marks the test as failed but goes on, so the caller still gets the words read so far.
  if (quoted) ADD_FAILURE() << "unclosed quote in " << exec;
  // The last word has no space after it to push it in the loop.
  if (any || !word.empty()) args.push_back(word);
  return args;
}

// The value of `key` in an entry file, as written, without the white space after the "=" that
// readers drop.
std::string valueOf(const std::string& entry, const std::string& key) {
  // The line end before the key ties it to the start of a line: "Name" matches neither
  // "GenericName=" nor "Name[de]=". A key on the file's first line would not be found; entries
  // begin with their group header.
  const std::string head = "\n" + key + "=";
  auto at = entry.find(head);
  // A visible marker, so that a key left out cannot pass for one with an empty value.
  if (at == std::string::npos) return "<missing>";
  at = entry.find_first_not_of(" \t", at + head.size());
  return entry.substr(at, entry.find('\n', at) - at);
}

}  // namespace

// The reader above, on entries in the forms other tools write: Wine's menu entries (a quoted
// variable, doubled escapes, escaped spaces), quoted arguments with the characters that must be
// escaped in them, a Flatpak export.
TEST(EntryReader, ReadsEntriesOfOtherTools) {
  const std::string wine = readFile(fixture("desktop/wine-verge.desktop"));
  EXPECT_EQ(unescape(valueOf(wine, "Path")),
            "/home/player/.wine/dosdevices/c:/Program Files (x86)/Cobalt Verge (1998)");
  // at() throws when there are too few words, where [] would read past the end.
  EXPECT_EQ(execArguments(unescape(valueOf(wine, "Exec"))).at(1), "WINEPREFIX=/home/player/.wine");

  const std::string quoted = readFile(fixture("desktop/quoted-arguments.desktop"));
  EXPECT_EQ(unescape(valueOf(quoted, "Name")), "Verge Tools");
  EXPECT_EQ(execArguments(unescape(valueOf(quoted, "Exec"))),
            (std::vector<std::string>{"verge-tool", "--title=Cobalt \"Verge\"", "--cost=$5 and 100%", "--run=`uname`",
                                      "C:\\Games\\Verge", "plain"}));

  const std::string flatpak = readFile(fixture("desktop/flatpak-export.desktop"));
  const auto args = execArguments(unescape(valueOf(flatpak, "Exec")));
  // An ASSERT, because the indexes below rely on the size.
  ASSERT_EQ(args.size(), 10u);
  EXPECT_EQ(args[0], "/usr/bin/flatpak");
  EXPECT_EQ(args[7], "@@u");
  EXPECT_EQ(args[8], "%U");
}

TEST(EntryReader, ReadsRealEntries) {
  const fs::path dir = peerFolder("desktop");
  if (dir.empty()) GTEST_SKIP() << peerMissing("desktop");
  const std::string escapedEntry = readFile(dir / "j4dd_escaped.desktop");
  EXPECT_EQ(unescape(valueOf(escapedEntry, "Name")), "Escaped App");
  // Once C++ has read the literal, the word holds one backslash followed by one double quote, both
  // of which must be escaped in the entry.
  const std::string odd = "))(())``#\\\")(";
  EXPECT_EQ(execArguments(unescape(valueOf(escapedEntry, "Exec"))),
            (std::vector<std::string>{"prog", odd, odd, odd}));
  const std::string wine = readFile(dir / "j4dd_wine-#174.desktop");
  EXPECT_EQ(unescape(valueOf(wine, "Path")),
            "/home/baltazar/.wine/dosdevices/c:/Program Files (x86)/Line6/POD HD Pro X Edit");
  EXPECT_EQ(execArguments(unescape(valueOf(wine, "Exec"))).at(1), "WINEPREFIX=/home/baltazar/.wine");
}

// A run of other characters between letters or digits becomes one hyphen, and none is left at the
// ends: "--A__b--" gives "a-b". A name with no ASCII letter or digit gives an empty slug.
TEST(Slug, FromShortNames) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"Cobalt Verge (recomp)", "cobalt-verge-recomp"},
      {"--A__b--", "a-b"},
      {"Über", "ber"},
      {"!!!", ""},
      {"", ""},
      {"Ça va ÉTÉ 2", "a-va-t-2"},  // letters beyond ASCII are lower-cased, then dropped
      {"v1.2.3", "v1-2-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(slug(c.in), c.want) << c.in;
}

TEST_F(Desk, EntryAsWrittenWithoutADesktop) {
  usePath(false);  // no xdg-user-dir
  a.launchers = {"/home/u/recomp/proj/Cobalt Verge (recomp).sh"};
  desktop(a);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu; there is no desktop folder.");
  // A message counts as a success when "succeeded" holds the same text; the failure case further
  // down expects the two to differ.
  EXPECT_EQ(a.succeeded, a.msg) << "a success";
  // The whole tree is compared, so a leftover temporary file would fail the test too.
  EXPECT_EQ(treeOf(h.path() / ".local"),
            (std::set<std::string>{"share/", "share/applications/",
                                   "share/applications/proj-cobalt-verge-recomp.desktop"}));
  const fs::path file = apps() / "proj-cobalt-verge-recomp.desktop";
  EXPECT_EQ(readFile(file),
            "[Desktop Entry]\nType=Application\nName=Cobalt Verge (recomp)\n"
            "Exec=\"/home/u/recomp/proj/Cobalt Verge (recomp).sh\"\nPath=/home/u/recomp/proj\n"
            "Terminal=false\n");
  EXPECT_EQ(modeOf(file), 0755u);
}

TEST_F(Desk, DesktopCopyIsMarkedTrusted) {
  fakeGio();
  // The space in the name checks that the folder's path is taken whole from xdg-user-dir.
  const fs::path desk = desktopAt("My Desktop");
  a.launchers = {"/b/proj/One.sh", "/b/proj/Two (recomp).sh"};
  desktop(a);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu and on the desktop.");
  for (const char* name : {"proj-one.desktop", "proj-two-recomp.desktop"}) {
    EXPECT_EQ(modeOf(desk / name), 0755u) << name;
    EXPECT_EQ(readFile(desk / name), readFile(apps() / name)) << name;
  }
  // Only the desktop's copies, and a failing gio changes nothing.
  EXPECT_EQ(readFile(h.path() / "gio-calls"),
            "set\n" + (desk / "proj-one.desktop").string() + "\nmetadata::trusted\ntrue\n" + "set\n" +
                (desk / "proj-two-recomp.desktop").string() + "\nmetadata::trusted\ntrue\n");
}

TEST_F(Desk, DesktopFolderThatIsNotThere) {
  fakeGio();
  desktopAt("Gone", false);
  a.launchers = {"/b/proj/One.sh"};
  desktop(a);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu; there is no desktop folder.");
  EXPECT_TRUE(fs::exists(apps() / "proj-one.desktop"));
  // A desktop folder that is set but absent is not created.
  EXPECT_FALSE(fs::exists(h.path() / "Gone"));
  EXPECT_FALSE(fs::exists(h.path() / "gio-calls"));
}

TEST_F(Desk, AwkwardPathsGiveValidEntriesThatNameTheLauncher) {
  ASSERT_TRUE(fs::exists("/usr/bin/desktop-file-validate")) << "desktop-file-utils is not installed";
  // The validator is called by its full path below, so it runs without the system's folders on
  // PATH.
  usePath(false);
  // The names need slugs that differ, or a later entry would replace an earlier one. "50%%off %u"
  // gives "50-off-u", "${x} $(id)" gives "x-id" and "x" gives "x".
  const std::vector<std::string> launchers = {
      "/b/with spaces/Cobalt Verge (recomp).sh",
      "/b/100% done/50%%off %u.sh",
      "/b/$HOME/${x} $(id).sh",
      "/b/\"double\" and 'single'/q\"uote.sh",
      "/b/back\\slash\\/\\\\two.sh",
      "/b/back`tick`/x.sh",
      "/b/Ünïcødé ゲーム/Spiel für alle.sh",
      "/b/ends with space /  spaced out  .sh",
      "/b/tab\there/semi;colon=equals#hash.sh",
  };
  a.launchers = launchers;
  desktop(a);
  ASSERT_EQ(a.msg, "The shortcuts are in your applications menu; there is no desktop folder.");
  for (const auto& l : launchers) {
    const std::string shortName = fs::path(l).stem().string();
    const fs::path file = apps() / ("proj-" + slug(shortName) + ".desktop");
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string entry = readFile(file);
    auto check = term::Command("/usr/bin/desktop-file-validate", {file.string()}).output();
    // A missing value means the validator could not be run; its verdict is the exit code checked
    // next.
    ASSERT_TRUE(check.has_value()) << check.error().text;
    EXPECT_EQ(check->second, 0) << l << "\n" << check->first << entry;
    // The launcher must come back as one argument, byte for byte. The reader turns "%%" into "%",
    // so for "50%%off" to survive the entry has to hold "50%%%%off".
    EXPECT_EQ(execArguments(unescape(valueOf(entry, "Exec"))), std::vector<std::string>{l}) << entry;
    // valueOf drops plain spaces after the "=", so the name "  spaced out  " comes back whole only
    // if its leading spaces were written as escapes.
    EXPECT_EQ(unescape(valueOf(entry, "Name")), shortName) << entry;
    EXPECT_EQ(unescape(valueOf(entry, "Path")), fs::path(l).parent_path().string()) << entry;
  }
}

TEST_F(Desk, OneSlugOneFileTheLaterWins) {
  usePath(false);
  // "A b" and "a-b" both have the slug "a-b", so both launchers map to proj-a-b.desktop.
  a.launchers = {"/b/proj/A b.sh", "/b/proj/a-b.command"};
  desktop(a);
  EXPECT_EQ(treeOf(apps()), std::set<std::string>{"proj-a-b.desktop"});
  EXPECT_EQ(valueOf(readFile(apps() / "proj-a-b.desktop"), "Exec"), "\"/b/proj/a-b.command\"");
}

TEST_F(Desk, SecondPressReplacesTheFiles) {
  usePath(false);
  // Longer than the new entry, so that writing over it without cutting it would leave a tail for
  // the exact comparison below to catch.
  h.write(".local/share/applications/proj-one.desktop",
          "old and longer than the new entry, much longer than it\n"
          "[Desktop Entry]\nName=Old\n" +
              std::string(400, '#'));
  // The narrow mode must not carry over to the replacement, which is expected to be 0755.
  fs::permissions(apps() / "proj-one.desktop", fs::perms(0600));
  a.launchers = {"/b/proj/One.sh"};
  desktop(a);
  // The second call meets the entry that the first one made, not the old file.
  desktop(a);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu; there is no desktop folder.");
  EXPECT_EQ(readFile(apps() / "proj-one.desktop"),
            "[Desktop Entry]\nType=Application\nName=One\nExec=\"/b/proj/One.sh\"\nPath=/b/proj\nTerminal=false\n");
  EXPECT_EQ(modeOf(apps() / "proj-one.desktop"), 0755u);
}

TEST_F(Desk, OneLauncherFailingDoesNotStopTheOthers) {
  fakeGio();
  const fs::path desk = desktopAt("Desktop");
  // The desktop's entry for the second launcher is a folder: only that one copy fails.
  fs::create_directories(desk / "proj-two.desktop");
  a.launchers = {"/b/proj/One.sh", "/b/proj/Two.sh", "/b/proj/Three.sh"};
  desktop(a);
  // The error comes from a rename: the entry is written under another name first and then moved
  // into place, which a folder of that name prevents.
  EXPECT_EQ(a.msg,
            "Could not make the shortcuts: Two: rename " + (desk / "proj-two.desktop").string() + ": Is a directory");
  for (const char* name : {"proj-one.desktop", "proj-two.desktop", "proj-three.desktop"})
    EXPECT_TRUE(fs::is_regular_file(apps() / name)) << name;
  // The third launcher comes after the failing one, so its copy shows that the loop went on.
  EXPECT_TRUE(fs::is_regular_file(desk / "proj-three.desktop"));
  // Nothing half written is left beside the entries.
  EXPECT_EQ(treeOf(desk), (std::set<std::string>{"proj-one.desktop", "proj-two.desktop/", "proj-three.desktop"}));
  // gio marks only the desktop's copies that were made.
  EXPECT_EQ(readFile(h.path() / "gio-calls").find("proj-two"), std::string::npos);

  // A folder that cannot be made: every launcher fails; the message names the first three.
  fs::remove_all(h.path() / ".local");
  // A plain file where a folder is needed makes every path below it fail with "Not a directory".
  h.write(".local/share", "a file in the way");
  // Without xdg-user-dir there is no desktop copy, so the message holds the menu's failures alone.
  usePath(false);
  // A fourth failure, one more than the message spells out, brings in "and 1 more".
  a.launchers.push_back("/b/proj/Four.sh");
  desktop(a);
  EXPECT_EQ(a.msg, "Could not make the shortcuts: One: create " + (apps() / "proj-one.desktop").string() +
                       ": Not a directory; Two: create " + (apps() / "proj-two.desktop").string() +
                       ": Not a directory; Three: create " + (apps() / "proj-three.desktop").string() +
                       ": Not a directory; and 1 more");
  EXPECT_NE(a.succeeded, a.msg) << "a failure";
}

TEST_F(Desk, LinkAtTheEntrysNameIsReplacedNotFollowed) {
  usePath(false);
  fs::create_directories(apps());
  h.write("private/secret", "mine\n");
  fs::permissions(h.path() / "private/secret", fs::perms(0600));
  // Writing through this link would overwrite the secret, and setting the mode through it would
  // open the file to others.
  fs::create_symlink(h.path() / "private/secret", apps() / "proj-one.desktop");
  fs::create_symlink(h.path() / "private/made-by-the-link", apps() / "proj-two.desktop");  // dangling
  a.launchers = {"/b/proj/One.sh", "/b/proj/Two.sh"};
  desktop(a);
  EXPECT_EQ(a.msg, "The shortcuts are in your applications menu; there is no desktop folder.");
  EXPECT_EQ(readFile(h.path() / "private/secret"), "mine\n");
  EXPECT_EQ(modeOf(h.path() / "private/secret"), 0600u);
  // A write through the dangling link would have created "made-by-the-link" here.
  EXPECT_EQ(treeOf(h.path() / "private"), std::set<std::string>{"secret"});
  for (const char* name : {"proj-one.desktop", "proj-two.desktop"}) {
    // symlink_status looks at the entry itself; status would follow a link and report its target
    // as a regular file.
    EXPECT_EQ(fs::symlink_status(apps() / name).type(), fs::file_type::regular) << name;
    EXPECT_EQ(modeOf(apps() / name), 0755u) << name;
  }
  EXPECT_EQ(valueOf(readFile(apps() / "proj-one.desktop"), "Exec"), "\"/b/proj/One.sh\"");
}

TEST(FileStem, LongStemsAreCutAndStayApart) {
  // The two stems built on this share their first 200 bytes, so after the cut only the hash tells
  // them apart.
  const std::string base(200, 'x');
  // Up to 120 bytes a stem stays whole. From 121 on, 111 bytes, a hyphen and 8 hex digits make 120
  // again. The three bytes of the kana at 109 to 111 would straddle the cut, so that stem keeps
  // 109.
  const struct {
    std::string stem;
    std::size_t keep;  // bytes of the stem kept before the hash; all when it is not cut
  } cases[] = {
      {"proj-cobalt-verge-recomp", 24},
      {std::string(120, 'a'), 120},
      {std::string(121, 'a'), 111},
      {base + "-one", 111},
      {base + "-two", 111},
      // Cut before a character, never inside one: "é" takes bytes 110 and 111.
      {std::string(110, 'a') + "\u00e9" + base, 110},
      {std::string(109, 'a') + "\u30b2" + base, 109},
  };
  std::set<std::string> made;
  for (const auto& c : cases) {
    const std::string got = fileStem(c.stem);
    EXPECT_EQ(got.substr(0, c.keep), c.stem.substr(0, c.keep)) << c.stem;
    if (c.keep == c.stem.size()) {
      EXPECT_EQ(got, c.stem);
    } else {
      // The 9 are the hyphen and the 8 hex digits.
      EXPECT_EQ(got.size(), c.keep + 9) << got;
      EXPECT_EQ(got[c.keep], '-') << got;
      EXPECT_EQ(got.find_first_not_of("0123456789abcdef", c.keep + 1), std::string::npos) << got;
    }
    EXPECT_EQ(fileStem(c.stem), got) << "the same stem, the same file";
    made.insert(got);
  }
  // A set drops duplicates, so equal sizes mean that no two stems gave the same file.
  EXPECT_EQ(made.size(), std::size(cases));
}

TEST_F(Desk, LongLauncherNamesGiveShortUniqueFiles) {
  usePath(false);
  // Uncut, "proj-", 240 letters, "-one" and ".desktop" make 257 bytes, over the 255 that common
  // Linux file systems allow for a name.
  const std::string longName(240, 'L');
  a.launchers = {"/b/proj/" + longName + " one.sh", "/b/proj/" + longName + " two.sh", "/b/proj/Short.sh"};
  desktop(a);
  ASSERT_EQ(a.msg, "The shortcuts are in your applications menu; there is no desktop folder.");
  const std::set<std::string> files = treeOf(apps());
  EXPECT_EQ(files.size(), 3u);
  EXPECT_TRUE(files.contains("proj-short.desktop"));
  for (const auto& l : a.launchers) {
    const fs::path file = apps() / (fileStem("proj-" + slug(fs::path(l).stem().string())) + ".desktop");
    // The 8 is the length of ".desktop".
    EXPECT_LE(file.filename().string().size(), longestStem + 8);
    // The cut affects the file's name alone; Exec still holds the launcher's full path.
    EXPECT_EQ(execArguments(unescape(valueOf(readFile(file), "Exec"))), std::vector<std::string>{l});
  }
}
