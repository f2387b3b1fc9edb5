// Unpacking: the top folder dropped, entries kept inside the folder, kinds and permission bits,
// and the ZIP reader's failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sources/entry_path.h"
#include "fake_host.h"
#include "sources/fetch.h"
#include "scratch.h"

using fake::Entry;

namespace {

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
  Failure e = unzip(zip, dest);
  umask(old);
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(treeOf(dest), (std::set<std::string>{"src/", "src/deep/", "src/deep/er/", "src/deep/er/x.c", "run.sh",
                                                 "tool", "secret", "group", "dos.txt", "dos-ro.txt", "dosdir/",
                                                 "nomode"}));
  EXPECT_EQ(readFile(dest / "src/deep/er/x.c"), "int x;");
  const struct {
    const char* path;
    unsigned mode;
  } modes[] = {
      {"", 0755},         {"src", 0755},       {"src/deep", 0755}, {"dosdir", 0755},   {"run.sh", 0744},
      {"tool", 0755},     {"secret", 0644},    {"group", 0754},    {"dos.txt", 0644},  {"dos-ro.txt", 0644},
      {"nomode", 0644},   {"src/deep/er/x.c", 0644},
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
  ASSERT_FALSE(unzip(zip, dest));
  EXPECT_EQ(readFile(dest / "a.txt"), "new");
  EXPECT_EQ(modeOf(dest / "a.txt"), 0755u);
  EXPECT_EQ(readFile(dest / "mine.txt"), "the user's");
  EXPECT_EQ(readFile(dest / "b.txt"), "b");
  EXPECT_EQ(treeOf(dest), (std::set<std::string>{"a.txt", "b.txt", "mine.txt"}));
}

TEST(Unzip, RefusesEntriesOutsideTheFolder) {
  const char* hostile[] = {"top/../evil", "top/../../evil", "top/a/../../evil", "top/../evil/", "top/..",
                           "top/../out2/evil"};
  for (const char* name : hostile) {
    Scratch s;
    std::filesystem::path dest = s / "out";
    auto zip = writeZip(s, {{"top/first.txt", "1"}, {name, "x", std::string(name).ends_with("/") ? 040755u : 0100644u},
                            {"top/after.txt", "2"}});
    Failure e = unzip(zip, dest);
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
  ASSERT_FALSE(unzip(zip, s / "out"));
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_EQ(readFile(s / "out" / outside.substr(1)), "x");
  EXPECT_EQ(readFile(s / "out/abs/evil"), "y");
}

TEST(Unzip, ReaderFailures) {
  Scratch s;
  writeFile(s / "junk.zip", "this is not an archive at all");
  Failure e = unzip(s / "junk.zip", s / "out");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "Not a zip archive");

  std::string whole = fake::zipOf({{"t/a.txt", std::string(100000, 'a')}});
  writeFile(s / "cut.zip", whole.substr(0, whole.size() / 2));
  e = unzip(s / "cut.zip", s / "out");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "Not a zip archive");

  e = unzip(s / "missing.zip", s / "out");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "No such file");
  EXPECT_FALSE(std::filesystem::exists(s / "out"));
}

TEST(Unzip, DamagedDataGivesTheReadersErrorAndLeavesThePartlyWrittenFile) {
  Scratch s;
  const std::string content(200000, 'q');
  std::string bytes = fake::zipOf({{"t/ok.txt", "fine"}, {"t/big.bin", content, 0100644, fake::unixMade, true},
                                   {"t/later.txt", "never"}});
  size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  bytes[at + content.size() - 1] = 'X';  // in the last chunk, after most of it was written
  writeFile(s / "in.zip", bytes);
  Failure e = unzip(s / "in.zip", s / "out");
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
  Failure e = unzip(zip, s / "out");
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
    ASSERT_FALSE(unzip(zip, dest));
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
      Failure e = unzip(zip, dest);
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
    Failure e = unzip(zip, dest);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "CRC error");
    for (size_t i = 0; i < fill; ++i) ASSERT_TRUE(std::filesystem::exists(dest / "fill" / (std::to_string(i) + ".txt")));
  }
}

TEST(Unzip, ManyFilesOnSeveralThreads) {
  Scratch s;
  std::vector<fake::File> files;
  for (int i = 0; i < 5000; ++i)
    files.push_back({"d" + std::to_string(i % 37) + "/f" + std::to_string(i), std::string(size_t(i % 300), char('a' + i % 26)),
                     i % 3 ? 0644u : 0755u});
  writeFile(s / "in.zip", fake::archiveOf("p-ref", files));
  ASSERT_FALSE(unzip(s / "in.zip", s / "out"));
  for (const fake::File& f : files) {
    ASSERT_EQ(readFile(s / "out" / f.path), f.data) << f.path;
    ASSERT_EQ(modeOf(s / "out" / f.path), f.mode) << f.path;
  }
}
