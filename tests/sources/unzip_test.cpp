// Unpacking: the top folder dropped, entries kept inside the folder (links in it not followed),
// kinds and permission bits, sizes checked, the ZIP reader's failures, and cancel.
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <csignal>
#include <optional>
#include <thread>

#include "fake_host.h"
#include "hand_zip.h"
#include "scratch.h"
#include "sources/download.h"
#include "sources/entry_path.h"
#include "sources/fetch.h"

using fake::Entry;
using namespace std::chrono_literals;

namespace {

CancelFlag never{false};

std::filesystem::path writeZip(const Scratch& s, const std::vector<Entry>& entries) {
  std::filesystem::path p = s / "in.zip";
  writeFile(p, fake::zipOf(entries));
  return p;
}

}  // namespace

TEST(CleanPath, Table) {
  const struct {
    const char* in;
    bool win;
    const char* out;
  } cases[] = {
      {"/a//b/./c/", false, "/a/b/c"},
      {"/a/b/../c", false, "/a/c"},
      {"/../a", false, "/a"},
      {"a/../../b", false, "../b"},
      {"", false, "."},
      {"./", false, "."},
      {"/", false, "/"},
      {"a\\..\\b", false, "a\\..\\b"},
      {"C:\\a\\..\\b\\", true, "C:\\b"},
      {"C:/a//b/./c", true, "C:\\a\\b\\c"},
      {"C:\\..\\x", true, "C:\\x"},
      {"\\\\host\\share\\a\\..\\..", true, "\\\\host\\share\\"},
      {"a/b\\..\\..\\..\\c", true, "..\\c"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.in, c.win), c.out) << c.in << (c.win ? " (windows)" : "");
}

TEST(Landing, Table) {
  using K = Landing::Kind;
  const struct {
    const char* dest;
    const char* name;
    bool win;
    K kind;
    const char* path;
  } cases[] = {
      {"/d", "top/a/b.txt", false, K::inside, "/d/a/b.txt"},
      {"/d/./", "top/a/../b.txt", false, K::inside, "/d/b.txt"},
      {"/d", "README", false, K::skipped, ""},
      {"/d", "top/", false, K::skipped, ""},
      {"/d", "top/../evil", false, K::outside, ""},
      {"/d", "top/a/../../evil", false, K::outside, ""},
      {"/d", "top/..", false, K::outside, ""},
      {"/d", "top/.", false, K::outside, ""},
      {"/d", "top/../d2/evil", false, K::outside, ""},
      {"/d", "top/../d/x", false, K::inside, "/d/x"},
      // An absolute name's top folder is empty, and dropped like any other.
      {"/d", "/etc/evil", false, K::inside, "/d/etc/evil"},
      {"/d", "top//etc/evil", false, K::inside, "/d/etc/evil"},
      // Elsewhere a backslash is a character of the name.
      {"/d", "top/..\\..\\x", false, K::inside, "/d/..\\..\\x"},
      {"C:\\b\\d", "top/..\\..\\x", true, K::outside, ""},
      {"C:\\b\\d", "top/a\\..\\..\\x", true, K::outside, ""},
      {"C:\\b\\d", "top/C:/evil", true, K::outside, ""},
      {"C:\\b\\d", "top/C:\\evil", true, K::outside, ""},
      {"C:\\b\\d", "top/a.txt:stream", true, K::outside, ""},
      {"C:\\b\\d", "top/a/b.txt", true, K::inside, "C:\\b\\d\\a\\b.txt"},
      {"C:\\b\\d\\", "top/a\\b.txt", true, K::inside, "C:\\b\\d\\a\\b.txt"},
      {"C:\\b\\d", "top/..\\d\\x", true, K::inside, "C:\\b\\d\\x"},
      // Windows drops a trailing dot or space of an element: ".. " would climb out.
      {"C:\\b\\d", "top/.. /evil", true, K::outside, ""},
      {"C:\\b\\d", "top/... /evil", true, K::outside, ""},
      {"C:\\b\\d", "top/a./x", true, K::outside, ""},
      {"C:\\b\\d", "top/a/x ", true, K::outside, ""},
      {"C:\\b\\d", "top/.a/x.txt", true, K::inside, "C:\\b\\d\\.a\\x.txt"},
      {"/d", "top/.. /x", false, K::inside, "/d/.. /x"},
      {"/d", "top/a./x ", false, K::inside, "/d/a./x "},
  };
  for (const auto& c : cases) {
    Landing l = landing(c.dest, c.name, c.win);
    EXPECT_EQ(l.kind, c.kind) << c.name << (c.win ? " (windows)" : "");
    if (c.kind == K::inside) {
      EXPECT_EQ(l.path, c.path) << c.name;
    }
  }
}

TEST(Unzip, KindsAndPermissionBits) {
  Scratch s;
  mode_t old = umask(077);  // created folders and files get their bits whatever the umask
  auto zip = writeZip(s, {
                             {"proj-abc/", "", 040755},
                             {"README", "top level"},
                             {"proj-abc/src/", "", 040700},
                             {"proj-abc/src/deep/er/x.c", "int x;"},
                             {"proj-abc/run.sh", "#!/bin/sh\n", 0100700},
                             {"proj-abc/tool", "bin", 0100755},
                             {"proj-abc/secret", "s", 0100600},
                             {"proj-abc/group", "g", 0100710},
                             {"proj-abc/dos.txt", "d", 0x20, fake::dosMade},
                             {"proj-abc/dos-ro.txt", "r", 0x21, fake::dosMade},
                             {"proj-abc/dosdir/", "", 0x10, fake::dosMade},
                             {"proj-abc/link", "../../outside", 0120777},
                             {"proj-abc/nomode", "n", 0},
                         });
  std::filesystem::path dest = s / "out";
  Failure e = unzip(zip, dest, never);
  umask(old);
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(treeOf(dest),
            (std::set<std::string>{"src/", "src/deep/", "src/deep/er/", "src/deep/er/x.c", "run.sh", "tool", "secret",
                                   "group", "dos.txt", "dos-ro.txt", "dosdir/", "nomode"}));
  EXPECT_EQ(readFile(dest / "src/deep/er/x.c"), "int x;");
  const struct {
    const char* path;
    unsigned mode;
  } modes[] = {
      {"", 0755},        {"src", 0755},        {"src/deep", 0755}, {"dosdir", 0755},
      {"run.sh", 0744},  {"tool", 0755},       {"secret", 0644},   {"group", 0754},
      {"dos.txt", 0644}, {"dos-ro.txt", 0644}, {"nomode", 0644},   {"src/deep/er/x.c", 0644},
  };
  for (const auto& m : modes) EXPECT_EQ(modeOf(dest / m.path), m.mode) << m.path;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dest / "link")));
}

TEST(Unzip, ReplacesFilesOfTheArchiveAndLeavesOthers) {
  Scratch s;
  std::filesystem::path dest = s / "out";
  writeFile(dest / "a.txt", "an older and longer content");
  std::filesystem::permissions(dest / "a.txt", std::filesystem::perms(0600));
  writeFile(dest / "mine.txt", "the user's");
  auto zip = writeZip(s, {{"t/a.txt", "new", 0100755}, {"t/a/../b.txt", "b"}});
  ASSERT_FALSE(unzip(zip, dest, never));
  EXPECT_EQ(readFile(dest / "a.txt"), "new");
  EXPECT_EQ(modeOf(dest / "a.txt"), 0755u);
  EXPECT_EQ(readFile(dest / "mine.txt"), "the user's");
  EXPECT_EQ(readFile(dest / "b.txt"), "b");
  EXPECT_EQ(treeOf(dest), (std::set<std::string>{"a.txt", "b.txt", "mine.txt"}));
}

TEST(Unzip, RefusesEntriesOutsideTheFolder) {
  const char* hostile[] = {"top/../evil",  "top/../../evil", "top/a/../../evil",
                           "top/../evil/", "top/..",         "top/../out2/evil"};
  for (const char* name : hostile) {
    Scratch s;
    std::filesystem::path dest = s / "out";
    auto zip = writeZip(s, {{"top/first.txt", "1"},
                            {name, "x", std::string(name).ends_with("/") ? 040755u : 0100644u},
                            {"top/after.txt", "2"}});
    Failure e = unzip(zip, dest, never);
    ASSERT_TRUE(e) << name;
    EXPECT_EQ(e->text, std::string(name) + ": a path outside the folder");
    // The entries before it are unpacked, nothing after it, nothing beside the folder.
    EXPECT_EQ(treeOf(s.path()), (std::set<std::string>{"in.zip", "out/", "out/first.txt"})) << name;
  }
}

TEST(Unzip, AbsoluteNamesStayInside) {
  Scratch s;
  std::string outside = (s / "elsewhere/evil").string();  // an absolute name
  auto zip = writeZip(s, {{outside, "x"}, {"top//abs/evil", "y"}});
  ASSERT_FALSE(unzip(zip, s / "out", never));
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_EQ(readFile(s / "out" / outside.substr(1)), "x");
  EXPECT_EQ(readFile(s / "out/abs/evil"), "y");
}

TEST(Unzip, ReaderFailures) {
  Scratch s;
  writeFile(s / "junk.zip", "this is not an archive at all");
  Failure e = unzip(s / "junk.zip", s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "Not a zip archive");

  std::string whole = fake::zipOf({{"t/a.txt", std::string(100000, 'a')}});
  writeFile(s / "cut.zip", whole.substr(0, whole.size() / 2));
  e = unzip(s / "cut.zip", s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "Not a zip archive");

  e = unzip(s / "missing.zip", s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "No such file");
  EXPECT_FALSE(std::filesystem::exists(s / "out"));
}

TEST(Unzip, DamagedDataGivesTheReadersErrorAndLeavesThePartlyWrittenFile) {
  Scratch s;
  const std::string content(200000, 'q');
  std::string bytes = fake::zipOf(
      {{"t/ok.txt", "fine"}, {"t/big.bin", content, 0100644, fake::unixMade, true}, {"t/later.txt", "never"}});
  size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  bytes[at + content.size() - 1] = 'X';  // in the last chunk, after most of it was written
  writeFile(s / "in.zip", bytes);
  Failure e = unzip(s / "in.zip", s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "CRC error");
  EXPECT_EQ(readFile(s / "out/ok.txt"), "fine");
  EXPECT_TRUE(std::filesystem::exists(s / "out/big.bin"));
  EXPECT_FALSE(std::filesystem::exists(s / "out/later.txt"));
}

TEST(Unzip, FolderThatCannotBeMade) {
  Scratch s;
  writeFile(s / "out/a", "a file where a folder is needed");
  auto zip = writeZip(s, {{"t/a/b.txt", "b"}});
  Failure e = unzip(zip, s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text.find((s / "out/a").string() + ": "), 0u) << e->text;
}

namespace {

// `n` small files ahead of the entries under test: enough of them and the files are written on
// several threads.
std::vector<Entry> filler(size_t n) {
  std::vector<Entry> out;
  for (size_t i = 0; i < n; ++i) out.push_back({"t/fill/" + std::to_string(i) + ".txt", std::to_string(i)});
  return out;
}

}  // namespace

TEST(Unzip, ArchiveOrderHoldsOnOneThreadOrSeveral) {
  for (size_t fill : {size_t(0), size_t(300)}) {
    SCOPED_TRACE(fill);
    Scratch s;
    std::filesystem::path dest = s / "out";
    // The same name twice: the later entry wins.
    std::vector<Entry> twice = filler(fill);
    twice.push_back({"t/same.txt", "first"});
    twice.push_back({"t/other.txt", "other"});
    twice.push_back({"t/./same.txt", "second"});
    auto zip = writeZip(s, twice);
    ASSERT_FALSE(unzip(zip, dest, never));
    EXPECT_EQ(readFile(dest / "same.txt"), "second");
    if (fill) {
      EXPECT_EQ(readFile(dest / "fill" / (std::to_string(fill - 1) + ".txt")), std::to_string(fill - 1));
    }

    // A file, then a folder of the same name: the file is written first, the folder then fails.
    for (const char* folderEntry : {"t/x/", "t/x/inner.txt"}) {
      std::filesystem::remove_all(dest);
      std::vector<Entry> clash = filler(fill);
      clash.push_back({"t/x", "a file"});
      clash.push_back({folderEntry, "", std::string(folderEntry).ends_with("/") ? 040755u : 0100644u});
      clash.push_back({"t/after.txt", "never"});
      writeFile(zip, fake::zipOf(clash));
      Failure e = unzip(zip, dest, never);
      ASSERT_TRUE(e) << folderEntry;
      EXPECT_EQ(e->text.find((dest / "x").string() + ": "), 0u) << e->text;
      EXPECT_EQ(readFile(dest / "x"), "a file");
      EXPECT_FALSE(std::filesystem::exists(dest / "after.txt"));
    }

    // Damaged data: the reader's error, and every entry before it unpacked.
    const std::string content(100000, 'q');
    std::vector<Entry> damaged = filler(fill);
    damaged.push_back({"t/big.bin", content, 0100644, fake::unixMade, true});
    std::string bytes = fake::zipOf(damaged);
    bytes[bytes.find(content) + 10] = 'X';
    std::filesystem::remove_all(dest);
    writeFile(zip, bytes);
    Failure e = unzip(zip, dest, never);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "CRC error");
    for (size_t i = 0; i < fill; ++i)
      ASSERT_TRUE(std::filesystem::exists(dest / "fill" / (std::to_string(i) + ".txt")));
  }
}

TEST(Unzip, ManyFilesOnSeveralThreads) {
  Scratch s;
  std::vector<fake::File> files;
  for (int i = 0; i < 5000; ++i)
    files.push_back({"d" + std::to_string(i % 37) + "/f" + std::to_string(i),
                     std::string(size_t(i % 300), char('a' + i % 26)), i % 3 ? 0644u : 0755u});
  writeFile(s / "in.zip", fake::archiveOf("p-ref", files));
  ASSERT_FALSE(unzip(s / "in.zip", s / "out", never));
  for (const fake::File& f : files) {
    ASSERT_EQ(readFile(s / "out" / f.path), f.data) << f.path;
    ASSERT_EQ(modeOf(s / "out" / f.path), f.mode) << f.path;
  }
}

namespace {

std::filesystem::path writeRecords(const Scratch& s, const std::vector<handzip::Record>& records) {
  std::filesystem::path p = s / "in.zip";
  writeFile(p, handzip::archive(records));
  return p;
}

uint64_t sizeOf(const std::filesystem::path& p) {
  std::error_code ec;
  auto n = std::filesystem::file_size(p, ec);
  return ec ? 0 : n;
}

}  // namespace

// Folders are made one element at a time: a name as deep as the system's paths allow is
// unpacked; a deeper one is that entry's error, reached at once and with flat memory.
TEST(Unzip, DeepNames) {
  std::string fits = "top/", deep = "top/";
  for (int i = 0; i < 1000; ++i) fits += "a/";
  for (int i = 0; i < 16000; ++i) deep += "a/";
  fits += "f", deep += "f";
  Scratch s;
  auto zip = writeZip(s, {{"top/first.txt", "1"}, {fits, "deep"}, {deep, "deeper"}, {"top/after.txt", "2"}});
  Failure e = unzip(zip, s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, deep + ": a path longer than the system allows");
  EXPECT_EQ(readFile(s / "out" / fits.substr(4)), "deep");
  EXPECT_EQ(readFile(s / "out/first.txt"), "1");
  EXPECT_FALSE(std::filesystem::exists(s / "out/after.txt"));
}

// A link already in the folder (left by a setup or the user) that leads outside is not followed:
// the entry whose path passes it is refused with the link named, and nothing outside changes.
TEST(Unzip, LinksThatLeadOutsideAreRefused) {
  const struct {
    const char* what;
    const char* link;    // below out/
    const char* target;  // relative to the link's folder; "/" makes it absolute below the scratch
    const char* entry;
    bool folderEntry;
    const char* named;  // the link the reason names, below out/
    const char* reason;
  } cases[] = {
      {"a file's place", "README.md", "../outside/victim.txt", "top/README.md", false, "README.md", "outside"},
      {"a folder on the way", "sub", "../outside", "top/sub/new.txt", false, "sub", "outside"},
      {"a folder entry", "sub", "../outside", "top/sub/", true, "sub", "outside"},
      {"a folder below the way", "sub", "../outside", "top/sub/deeper/new.txt", false, "sub", "outside"},
      {"deeper down", "a/b", "../../outside", "top/a/b/c/new.txt", false, "a/b", "outside"},
      {"a link to nothing yet", "new.txt", "../outside/created.txt", "top/new.txt", false, "new.txt", "outside"},
      {"an absolute link", "sub", "/outside", "top/sub/new.txt", false, "sub", "outside"},
      {"inside, then outside", "hop", "real/away", "top/hop/new.txt", false, "real/away", "outside"},
      {"a loop", "loop", "loop", "top/loop/new.txt", false, "loop", "loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    writeFile(s / "outside/victim.txt", "the user's own");
    std::filesystem::permissions(s / "outside/victim.txt", std::filesystem::perms(0600));
    std::filesystem::create_directories(s / "out/real");
    std::filesystem::create_symlink("../../outside", s / "out/real/away");
    std::filesystem::path link = s / "out" / c.link;
    std::filesystem::create_directories(link.parent_path());
    std::string target = c.target;
    if (target.starts_with("/")) target = (s / target.substr(1)).string();
    std::filesystem::create_symlink(target, link);
    auto zip = writeZip(s, {{"top/first.txt", "1"},
                            {c.entry, "archive", c.folderEntry ? 040755u : 0100644u},
                            {"top/after.txt", "2"}});
    Failure e = unzip(zip, s / "out", never);
    ASSERT_TRUE(e);
    std::string named = (s / "out" / c.named).string();
    EXPECT_EQ(e->text, std::string(c.entry) + (c.reason == std::string("loop")
                                                   ? ": too many links at " + named
                                                   : ": a path outside the folder, through the link " + named));
    EXPECT_EQ(treeOf(s / "outside"), std::set<std::string>{"victim.txt"});
    EXPECT_EQ(readFile(s / "outside/victim.txt"), "the user's own");
    EXPECT_EQ(modeOf(s / "outside/victim.txt"), 0600u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(s / "out/first.txt"), "1");
    EXPECT_FALSE(std::filesystem::exists(s / "out/after.txt"));
  }
}

// A link that a port's setup made inside the folder (`lib -> lib64`) is followed where it leads
// inside: a second build of that port unpacks through it, and the link stays.
TEST(Unzip, LinksThatLeadInsideAreFollowed) {
  const struct {
    const char* what;
    const char* link;    // below out/
    const char* target;  // relative to the link's folder; "/" makes it absolute below the scratch
    const char* entry;
    const char* lands;  // below out/
  } cases[] = {
      {"a folder beside it", "lib", "lib64", "top/lib/a.so", "lib64/a.so"},
      {"a folder not made yet", "bin", "bin64", "top/bin/a.out", "bin64/a.out"},
      {"a folder entry", "lib", "lib64", "top/lib/sub/", "lib64/sub"},
      {"up and down again", "a/up", "../lib64", "top/a/up/x/y.txt", "lib64/x/y.txt"},
      {"an absolute link", "abs", "/out/lib64", "top/abs/b.txt", "lib64/b.txt"},
      {"a link to a link", "l2", "lib", "top/l2/c.txt", "lib64/c.txt"},
      {"a file's place", "alias.txt", "lib64/real.txt", "top/alias.txt", "lib64/real.txt"},
      {"a file's place, through a folder link", "lib64/alias.txt", "../lib/real.txt", "top/lib64/alias.txt",
       "lib64/real.txt"},
      {"the folder itself", "here", ".", "top/here/d.txt", "d.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    writeFile(s / "out/lib64/real.txt", "old");
    std::filesystem::create_symlink("lib64", s / "out/lib");
    std::filesystem::path link = s / "out" / c.link;
    std::filesystem::create_directories(link.parent_path());
    std::string target = c.target;
    if (target.starts_with("/")) target = (s / target.substr(1)).string();
    if (!std::filesystem::is_symlink(link)) std::filesystem::create_symlink(target, link);
    bool folder = std::string_view(c.entry).ends_with("/");
    auto zip = writeZip(s, {{c.entry, folder ? "" : "archive", folder ? 040755u : 0100644u}});
    Failure e = unzip(zip, s / "out", never);
    ASSERT_FALSE(e) << e->text;
    std::filesystem::path landed = s / "out" / c.lands;
    if (folder) EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(landed)));
    else
      EXPECT_EQ(readFile(landed), "archive");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(s / "out/lib"));
  }
}

// A file already in the folder is replaced by a new file, never written into: a hard link to a
// file elsewhere keeps that file's content and mode, on one thread or several. A replacement
// that fails leaves the old file as it was and nothing of the new one.
// A folder on another file system than the scratch folders, when the machine has one.
std::optional<std::filesystem::path> otherFileSystem(const Scratch& s) {
  struct stat here {
  }, there{};
  if (::stat(s.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
    return std::nullopt;
  return std::filesystem::path("/dev/shm") /
         ("unzip-test-" + std::to_string(::getpid()) + "-" + s.path().filename().string());
}

TEST(Unzip, HardLinksAreNotWrittenThrough) {
  for (std::string staged : {"", "stage", "other file system"})
    for (size_t fill : {size_t(0), size_t(300)}) {
      SCOPED_TRACE(staged + " " + std::to_string(fill));
      Scratch s;
      std::filesystem::path staging = staged.empty() ? "" : s / "stage";
      if (staged == "other file system") {
        auto other = otherFileSystem(s);
        if (!other) continue;
        staging = *other;
      }
      writeFile(s / "outside/private.txt", "the user's own");
      std::filesystem::permissions(s / "outside/private.txt", std::filesystem::perms(0600));
      std::filesystem::create_directories(s / "out");
      std::filesystem::create_hard_link(s / "outside/private.txt", s / "out/README.md");
      auto entries = filler(fill);
      entries.push_back({"top/README.md", "archive", 0100755});
      Failure e = unzip(writeZip(s, entries), s / "out", never, {}, staging);
      std::error_code ec;
      std::set<std::string> left = staging.empty() ? std::set<std::string>{} : treeOf(staging);
      if (staged == "other file system") std::filesystem::remove_all(staging, ec);
      ASSERT_FALSE(e) << e->text;
      EXPECT_EQ(readFile(s / "outside/private.txt"), "the user's own");
      EXPECT_EQ(modeOf(s / "outside/private.txt"), 0600u);
      EXPECT_EQ(std::filesystem::hard_link_count(s / "outside/private.txt"), 1u);
      EXPECT_EQ(readFile(s / "out/README.md"), "archive");
      EXPECT_EQ(modeOf(s / "out/README.md"), 0755u);
      for (const std::string& name : treeOf(s / "out")) EXPECT_EQ(name.find(".recomp-"), std::string::npos) << name;
      EXPECT_TRUE(left.empty());
    }
  Scratch s;
  writeFile(s / "out/big.bin", "the old one");
  const std::string content(200000, 'q');
  std::string bytes = fake::zipOf({{"t/big.bin", content, 0100644, fake::unixMade, true}});
  bytes[bytes.find(content) + content.size() - 1] = 'X';
  writeFile(s / "in.zip", bytes);
  Failure e = unzip(s / "in.zip", s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "CRC error");
  EXPECT_EQ(readFile(s / "out/big.bin"), "the old one");
  EXPECT_EQ(treeOf(s / "out"), std::set<std::string>{"big.bin"});
}

// The destination itself may lie behind a link: where the build root is, is the user's choice.
TEST(Unzip, TheDestinationMayBeALink) {
  Scratch s;
  std::filesystem::create_directories(s / "big/disk");
  std::filesystem::create_symlink(s / "big/disk", s / "out");
  ASSERT_FALSE(unzip(writeZip(s, {{"top/a/b.txt", "b"}}), s / "out", never));
  EXPECT_EQ(readFile(s / "big/disk/a/b.txt"), "b");
}

// Something other than a plain file at a file's place: refused without waiting on it.
TEST(Unzip, OnlyPlainFilesAreReplaced) {
  Scratch s;
  std::filesystem::create_directories(s / "out");
  ASSERT_EQ(mkfifo((s / "out/pipe").c_str(), 0644), 0);
  Failure e = unzip(writeZip(s, {{"top/pipe", "x"}}), s / "out", never);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, (s / "out/pipe").string() + ": not a plain file");
}

// The data of an entry is as long as the archive declares, or the entry fails at the first byte
// past it (or at its short end); what the declared size allows is written.
TEST(Unzip, DataLongerOrShorterThanDeclared) {
  const std::string mib(1 << 20, 'm');
  auto declaring = [](handzip::Record r, uint64_t size) {
    r.size = size;
    return r;
  };
  const struct {
    const char* what;
    handzip::Record record;
    const char* error;
    uint64_t written;
  } cases[] = {
      {"as declared", handzip::deflated("t/big.bin", mib), "", mib.size()},
      {"inflates past its size", declaring(handzip::deflated("t/big.bin", mib), 10),
       "t/big.bin: more data than the archive declares", 10},
      {"stored past its size", declaring(handzip::stored("t/big.bin", "0123456789"), 3),
       "t/big.bin: more data than the archive declares", 3},
      {"ends short of its size", declaring(handzip::deflated("t/big.bin", "short"), 1 << 20),
       "t/big.bin: less data than the archive declares", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    Failure e = unzip(writeRecords(s, {handzip::stored("t/first.txt", "1"), c.record,
                                       handzip::stored("t/after.txt", "2")}),
                      s / "out", never);
    if (*c.error) {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->text, c.error);
      EXPECT_FALSE(std::filesystem::exists(s / "out/after.txt"));
    } else {
      EXPECT_FALSE(e) << e->text;
    }
    EXPECT_EQ(sizeOf(s / "out/big.bin"), c.written);
    EXPECT_EQ(readFile(s / "out/first.txt"), "1");
  }
}

// Before anything is written, the archive as a whole: entries over one stream of data, and files
// that need more room than the folder's disk has, refuse it. Built small, declaring gigabytes.
TEST(Unzip, ArchivesThatCannotFit) {
  Scratch s;
  const uint64_t gib = uint64_t(1) << 30;
  const uint64_t free = std::filesystem::space(s.path()).available;

  // 1,001 entries over one 100 MB stream.
  std::vector<handzip::Record> overlap{handzip::zeros("t/0.bin", 100 << 20)};
  for (int i = 1; i <= 1000; ++i) {
    handzip::Record r = overlap[0];
    r.name = "t/" + std::to_string(i) + ".bin";
    r.sharesWith = 0;
    overlap.push_back(r);
  }
  // One entry of 20 GB, or more than this disk has free.
  const uint64_t huge = std::max(20 * gib, free + gib);
  handzip::Record one = handzip::zeros("t/huge.bin", 1 << 20);
  one.size = huge;
  // 1,001 entries of 20 GB each, every one with data of its own.
  std::vector<handzip::Record> many;
  for (int i = 0; i <= 1000; ++i) {
    handzip::Record r = handzip::stored("t/" + std::to_string(i) + ".bin", "x");
    r.size = 20 * gib;
    many.push_back(r);
  }

  const struct {
    const char* what;
    std::vector<handzip::Record> records;
    uint64_t needs;  // 0: the entries overlap
  } cases[] = {
      {"overlapping entries", overlap, 0},
      {"one entry larger than the free space", {handzip::stored("t/a.txt", "a"), one}, huge + 1},
      {"many entries larger together", many, 1001 * 20 * gib},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::path zip = writeRecords(s, c.records);
    EXPECT_LT(sizeOf(zip), 1u << 20);
    std::filesystem::path dest = s / "out/project";
    SourceFailure e = unzip(zip, dest, never);
    ASSERT_TRUE(e);
    EXPECT_FALSE(std::filesystem::exists(s / "out"));  // refused before anything was written
    if (c.needs == 0) {
      EXPECT_EQ(e->text, "the archive's entries overlap");
      EXPECT_EQ(e->cause, SourceError::unpack);
      continue;
    }
    EXPECT_EQ(e->cause, SourceError::space);
    // Tenths of 2^30 bytes: the need rounded up, the free space down.
    double needs = 0, frees = 0;
    ASSERT_TRUE(RE2::FullMatch(e->text,
                               "Not enough free space in " + RE2::QuoteMeta(dest.string()) +
                                   R"(: the source needs (\d+\.\d) GB, (\d+\.\d) GB are free\.)",
                               &needs, &frees))
        << e->text;
    EXPECT_GE(needs * gib, double(c.needs) - 1);
    EXPECT_LT((needs - 0.1) * gib, double(c.needs));
    EXPECT_LE(frees * gib, double(free) * 1.01);
    EXPECT_GT(needs, frees);
  }
}

// A raised cancel ends the unpacking between entries and inside a long one, within a second.
TEST(Unzip, CancelEndsItSoon) {
  // Enough files that writing them all takes far longer than noticing the first.
  std::vector<handzip::Record> files;
  for (int i = 0; i < 20000; ++i)
    files.push_back(handzip::stored("t/f/" + std::to_string(i) + ".txt", std::string(100, 'f')));
  const struct {
    const char* what;
    std::string zip;
    std::filesystem::path watched;  // below out/: cancel once it has grown past 1 MiB, or appeared
  } cases[] = {
      {"inside a long entry", handzip::archive({handzip::zeros("t/long.bin", uint64_t(2) << 30)}), "long.bin"},
      {"between entries", handzip::archive(files), "f/0.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    writeFile(s / "in.zip", c.zip);
    CancelFlag cancel{false};
    std::atomic<bool> done{false};
    std::chrono::steady_clock::time_point raised;
    std::thread canceller([&] {
      const std::filesystem::path p = s / "out" / c.watched;
      while (!done && (c.watched == "long.bin" ? sizeOf(p) < (1u << 20) : !std::filesystem::exists(p)))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      raised = std::chrono::steady_clock::now();
      cancel = true;
    });
    Failure e = unzip(s / "in.zip", s / "out", cancel);
    auto returned = std::chrono::steady_clock::now();
    done = true;
    canceller.join();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "cancelled");
    EXPECT_LT(returned - raised, std::chrono::seconds(1));
    EXPECT_LT(sizeOf(s / "out/long.bin"), uint64_t(2) << 30);
    EXPECT_FALSE(std::filesystem::exists(s / "out/f/19999.txt"));
  }
  // Raised before: nothing is written.
  Scratch s;
  CancelFlag raised{true};
  Failure e = unzip(writeZip(s, {{"t/a.txt", "a"}}), s / "out", raised);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "cancelled");
  EXPECT_FALSE(std::filesystem::exists(s / "out"));
}

// Windows tells names apart without regard to letter case: there "top/README" and "top/readme"
// are one file, and are written one after the other, never on two threads at once.
int toParent = -1;

// Stops the child where a write first passes its file size limit, tells the parent, and waits
// for the kill.
void stopInTheWrite(int) {
  char c = 'x';
  (void)!::write(toParent, &c, 1);
  for (;;) ::pause();
}

// A kill in the middle of replacing a file leaves the old file whole and the new content only in
// the staging folder, which the start-up clean-up empties.
TEST(Unzip, AKillWhileReplacingLeavesNothingPartialAfterTheCleanUp) {
  Scratch s;
  writeFile(s / "root/src/deep/big.bin", "the old one");
  const std::filesystem::path zip = writeZip(s, {{"top/first.txt", "1"},
                                                 {"top/deep/big.bin", std::string(4 << 20, 'n')}});
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    toParent = pipeFds[1];
    std::signal(SIGXFSZ, stopInTheWrite);
    rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)unzip(zip, s / "root/src", never, {}, s / "root/.downloads");
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char c = 0;
  ssize_t got = ::read(pipeFds[0], &c, 1);
  ::close(pipeFds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child ended before it wrote past the limit";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(readFile(s / "root/src/deep/big.bin"), "the old one");
  EXPECT_EQ(treeOf(s / "root/src"), (std::set<std::string>{"deep/", "deep/big.bin", "first.txt"}));
  EXPECT_EQ(treeOf(s / "root/.downloads").size(), 1u);
  sweepDownloads(s / "root/.downloads", {});
  EXPECT_EQ(treeOf(s / "root"),
            (std::set<std::string>{".downloads/", "src/", "src/deep/", "src/deep/big.bin", "src/first.txt"}));
}

// A copy across file systems that a kill cut leaves a file beside the old one, named in a note in
// the staging folder: the clean-up removes it, and nothing else a note names.
namespace {

ino_t inodeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An archive unpacked once with a record, for a test to change what it left and unpack again.
struct Unpacked {
  Scratch s;
  std::filesystem::path dest = s / "out", stage = s / "stage", zip;
  UnpackRecord record{"src.unpacked", "sha-of-the-archive"};

  // `prepare` makes what stands in the folder before.
  explicit Unpacked(const std::vector<Entry>& entries,
                    const std::function<void(const std::filesystem::path&)>& prepare = {})
      : zip(writeZip(s, entries)) {
    if (prepare) prepare(dest);
    Failure e = again();
    EXPECT_FALSE(e) << e->text;
  }
  Failure again(const UnpackRecord& r) { return unzip(zip, dest, never, {}, stage, r); }
  Failure again() { return again(record); }
  // The record's own time set to `t`; by default a while after the files it names, as a record
  // written a tick later would be.
  void recordAt(std::filesystem::file_time_type t = std::filesystem::file_time_type::clock::now() + 2s) {
    std::filesystem::last_write_time(stage / record.name, t);
  }
};

const std::vector<Entry> sourceTree = {{"top/same.c", "int same;"},     {"top/edited.c", "int edit;"},
                                       {"top/gone.c", "int gone;"},     {"top/run.sh", "echo run", 0100755},
                                       {"top/sub/deep.c", "int deep;"}, {"top/relinked.c", "int link;"}};

}  // namespace

// Unpacking the same archive into the same folder again writes only what changed since: a file
// with other bytes, another mode, or gone is written again; one that stands as it was left keeps
// its inode, so it was not written.
TEST(Unzip, TheSameArchiveAgainWritesOnlyWhatChanged) {
  Unpacked u(sourceTree);
  u.recordAt();
  const ino_t same = inodeOf(u.dest / "same.c"), deep = inodeOf(u.dest / "sub/deep.c");
  writeFile(u.dest / "edited.c", "int EDIT;");
  std::filesystem::remove(u.dest / "gone.c");
  std::filesystem::permissions(u.dest / "run.sh", std::filesystem::perms(0644));
  // The setup put a link in a file's place that leads to another file of the folder.
  std::filesystem::remove(u.dest / "relinked.c");
  std::filesystem::create_symlink("same.c", u.dest / "relinked.c");
  Failure e = u.again();
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(inodeOf(u.dest / "sub/deep.c"), deep);
  for (const auto& entry : sourceTree) {
    if (entry.name != "top/relinked.c" && entry.name != "top/same.c") {
      EXPECT_EQ(readFile(u.dest / entry.name.substr(4)), entry.data) << entry.name;
    }
  }
  EXPECT_EQ(modeOf(u.dest / "run.sh"), 0755u);
  // The link is followed, as it is without a record: its target holds the last entry's bytes.
  EXPECT_EQ(readFile(u.dest / "same.c"), "int link;");
  EXPECT_NE(inodeOf(u.dest / "same.c"), same);
  EXPECT_EQ(treeOf(u.stage), std::set<std::string>{u.record.name});
}

// Among enough files to be written on several threads, half of them changed.
TEST(Unzip, TheSameArchiveAgainOnSeveralThreads) {
  std::vector<Entry> entries;
  for (int i = 0; i < 400; ++i)
    entries.push_back({"top/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "file " + std::to_string(i)});
  Unpacked u(entries);
  u.recordAt();
  std::vector<ino_t> inodes;
  for (int i = 0; i < 400; ++i) {
    const auto file = u.dest / ("d" + std::to_string(i % 7)) / ("f" + std::to_string(i));
    inodes.push_back(inodeOf(file));
    if (i % 2) writeFile(file, "changed");
  }
  Failure e = u.again();
  ASSERT_FALSE(e) << e->text;
  for (int i = 0; i < 400; ++i) {
    const auto file = u.dest / ("d" + std::to_string(i % 7)) / ("f" + std::to_string(i));
    EXPECT_EQ(readFile(file), "file " + std::to_string(i));
    EXPECT_EQ(inodeOf(file) == inodes[i], i % 2 == 0) << i;
  }
}

// A record counts only for the archive and the folder it names, and only for files it is
// younger than: a file changed in the same tick as its stamp was taken would look the same.
TEST(Unzip, ARecordTrustsNothingOfAnotherArchiveOrNotOlderThanItsFiles) {
  struct {
    const char* what;
    std::function<void(Unpacked&)> change;
    bool written;
  } cases[] = {
      {"as it was left", [](Unpacked& u) { u.recordAt(); }, false},
      {"another archive", [](Unpacked& u) { u.recordAt(), u.record.sha256 = "sha-of-another"; }, true},
      {"record as old as the file",
       [](Unpacked& u) {
         struct stat st {};
         ASSERT_EQ(::lstat((u.dest / "same.c").c_str(), &st), 0);
         const timespec times[2] = {st.st_ctim, st.st_ctim};
         ASSERT_EQ(::utimensat(AT_FDCWD, (u.stage / u.record.name).c_str(), times, 0), 0);
       },
       true},
      {"record cut short",
       [](Unpacked& u) {
         u.recordAt();
         std::string text = readFile(u.stage / u.record.name);
         writeFile(u.stage / u.record.name, text.substr(0, text.find('\n', text.find('\n') + 1) + 4));
         u.recordAt();
       },
       true},
      {"record of nonsense",
       [](Unpacked& u) {
         writeFile(u.stage / u.record.name, "recomp-installer unpacked 2 sha-of-the-archive\n" + u.dest.string() +
                                                "\nf 0 1 2 x\n\nf -4 5\nd 1\nl 99 a\n" + std::string(300, '7') +
                                                "\nend 6\nend 6\n");
         u.recordAt();
       },
       true},
  };
  for (auto& c : cases) {
    Unpacked u(sourceTree);
    const ino_t before = inodeOf(u.dest / "same.c");
    c.change(u);
    Failure e = u.again();
    ASSERT_FALSE(e) << c.what << ": " << e->text;
    EXPECT_EQ(inodeOf(u.dest / "same.c") != before, c.written) << c.what;
    EXPECT_EQ(readFile(u.dest / "same.c"), "int same;") << c.what;
  }
}

// Where everything the record names stands as it was left, the archive is not even opened: with
// it gone, unpacking still succeeds. Anything changed, and it is needed again.
TEST(Unzip, EverythingAsItWasLeftNeedsNotEvenTheArchive) {
  const struct {
    const char* what;
    std::function<void(Unpacked&)> change;
    bool stands;
  } cases[] = {
      {"as it was left", [](Unpacked&) {}, true},
      {"a file changed", [](Unpacked& u) { writeFile(u.dest / "sub/deep.c", "int DEEP;"); }, false},
      {"a file gone", [](Unpacked& u) { std::filesystem::remove(u.dest / "sub/deep.c"); }, false},
      {"a folder moved and linked back",
       [](Unpacked& u) {
         std::filesystem::rename(u.dest / "sub", u.dest / "moved");
         std::filesystem::create_directory_symlink("moved", u.dest / "sub");
       },
       false},
      {"a followed link that leads elsewhere now",
       [](Unpacked& u) {
         std::filesystem::copy(u.dest / "lib", u.dest / "lib2");
         std::filesystem::remove(u.dest / "lib64");
         std::filesystem::create_directory_symlink("lib2", u.dest / "lib64");
       },
       false},
      {"a record without its end",
       [](Unpacked& u) {
         std::string text = readFile(u.stage / u.record.name);
         writeFile(u.stage / u.record.name, text.substr(0, text.rfind("end ")));
         u.recordAt();
       },
       false},
  };
  std::vector<Entry> entries = sourceTree;
  entries.push_back({"top/lib64/so.c", "int so;"});
  for (const auto& c : cases) {
    // A folder link the setup made, followed on the way to a file.
    Unpacked u(entries, [](const std::filesystem::path& dest) {
      std::filesystem::create_directories(dest / "lib");
      std::filesystem::create_directory_symlink("lib", dest / "lib64");
    });
    u.recordAt();
    const ino_t deep = inodeOf(u.dest / "sub/deep.c");
    c.change(u);
    std::filesystem::remove(u.zip);
    Failure e = u.again();
    EXPECT_EQ(!e, c.stands) << c.what << ": " << (e ? e->text : "");
    if (c.stands) {
      EXPECT_EQ(inodeOf(u.dest / "sub/deep.c"), deep);
      EXPECT_EQ(readFile(u.dest / "lib/so.c"), "int so;");
    }
  }
}

// An unpacking that fails leaves the record as it was, and nothing of the new one.
TEST(Unzip, AFailedUnpackingKeepsTheOldRecord) {
  Unpacked u(sourceTree);
  const std::string record = readFile(u.stage / u.record.name);
  ASSERT_NE(record.find("\n"), std::string::npos);
  u.zip = writeZip(u.s, {{"top/same.c", "int same;"}, {"top/../evil", "x"}});
  ASSERT_TRUE(u.again({u.record.name, "sha-of-another"}));
  EXPECT_EQ(treeOf(u.stage), std::set<std::string>{u.record.name});
  EXPECT_EQ(readFile(u.stage / u.record.name), record);
}

TEST(SweepDownloads, RemovesWhatNotesNameWhenItIsAPartialCopy) {
  Scratch s;
  const std::string partial = ".recomp-0123456789abcdef.part";
  writeFile(s / "root/src" / partial, "half");
  writeFile(s / "root/src/keep.txt", "the user's");
  writeFile(s / "root/src/.recomp-0123456789abcdef.part.keep", "not ours");
  std::filesystem::create_directories(s / "root/src/folder/.recomp-fedcba9876543210.part");
  std::filesystem::create_symlink(s / "root/src/keep.txt", s / "root/src/.recomp-00000000000000aa.part");
  const std::vector<std::string> noted = {partial, "keep.txt", ".recomp-0123456789abcdef.part.keep",
                                          "folder/.recomp-fedcba9876543210.part", ".recomp-00000000000000aa.part"};
  for (size_t n = 0; n < noted.size(); ++n)
    writeFile(s / "root/.downloads" / (".recomp-" + std::to_string(n) + ".part.where"),
              pathText(s / "root/src" / noted[n]));
  writeFile(s / "root/.downloads/relative.part.where", "keep.txt");
  sweepDownloads(s / "root/.downloads", {});
  EXPECT_EQ(treeOf(s / "root/.downloads"), std::set<std::string>{});
  EXPECT_EQ(treeOf(s / "root/src"), (std::set<std::string>{".recomp-0123456789abcdef.part.keep", "folder/",
                                                           "folder/.recomp-fedcba9876543210.part/", "keep.txt"}));
  EXPECT_EQ(readFile(s / "root/src/keep.txt"), "the user's");
  EXPECT_TRUE(std::filesystem::is_symlink(s / "root/src/.recomp-00000000000000aa.part"));
}

TEST(PathHash, AsTheSystemComparesNames) {
  const struct {
    const char* a;
    const char* b;
    bool windowsRules;
    bool same;
  } cases[] = {
      {"C:\\d\\top\\README", "C:\\d\\top\\readme", true, true},
      {"/d/top/README", "/d/top/readme", false, false},
      {"C:\\d\\\xc3\x89T\xc3\x89", "C:\\d\\\xc3\xa9t\xc3\xa9", true, true},
      {"C:\\d\\stra\xc3\x9f"
       "e",
       "C:\\d\\STRASSE", true, false},              // NTFS folds no ß
      {"C:\\d\\\xc5\xbf", "C:\\d\\s", true, true},  // long s upper-cases to S
      {"C:\\d\\a", "C:\\d\\b", true, false},
      {"/d/\xff", "/d/\xff", false, true},
      {"C:\\d\\\xff", "C:\\d\\\xfe", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PathHash(c.windowsRules).add(c.a).value() == PathHash(c.windowsRules).add(c.b).value(), c.same)
        << c.a << " / " << c.b;
  // Pieces hash as their concatenation.
  EXPECT_EQ(PathHash(true).add("C:\\d").add("\\").add("\xc3\x89T").value(),
            PathHash(true).add("C:\\d\\\xc3\xa9t").value());
}
