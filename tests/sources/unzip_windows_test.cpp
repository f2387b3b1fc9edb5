// Unpacking through the Win32 half (under Wine): folders and files written through wide calls,
// names that differ only in letter case as one file, names Windows would rewrite, and links
// (reparse points) already in the folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "hand_zip.h"
#include "base/win32.h"
#include "scratch.h"
#include "sources/fetch.h"

namespace fs = std::filesystem;

namespace {

CancelFlag never{false};

SourceFailure unpack(const Scratch& s, const std::vector<handzip::Record>& records, const fs::path& dest,
                     const fs::path& staging = {}) {
  writeFile(s / "in.zip", handzip::archive(records));
  return unzip(s / "in.zip", dest, never, {}, staging);
}

}  // namespace

TEST(UnzipWindows, FoldersAndFiles) {
  Scratch s("unzip test \xc3\xa9");
  const fs::path dest = s / "build" / "proj\xc3\xa9";
  ASSERT_FALSE(unpack(s,
                      {handzip::stored("top/src/a.c", "int a;\n"), handzip::deflated("top/README.md", "# hi\n"),
                       handzip::stored("top/\xc3\xa9t\xc3\xa9/x.txt", "x")},
                      dest));
  EXPECT_EQ(readFile(dest / "src" / "a.c"), "int a;\n");
  EXPECT_EQ(readFile(dest / "README.md"), "# hi\n");
  EXPECT_EQ(readFile(dest / pathOf("\xc3\xa9t\xc3\xa9") / "x.txt"), "x");
  // Replaced, and writable afterwards.
  ASSERT_FALSE(unpack(s, {handzip::stored("top/README.md", "new")}, dest));
  EXPECT_EQ(readFile(dest / "README.md"), "new");
  EXPECT_EQ(GetFileAttributesW((dest / "README.md").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// "top/README" and "top/readme" are one file here: written one after the other, in the archive's
// order, even among enough files to be written on several threads.
TEST(UnzipWindows, NamesThatDifferInCaseAreOneFile) {
  for (int round = 0; round < 5; ++round) {
    Scratch s;
    std::vector<handzip::Record> records;
    for (int i = 0; i < 100; ++i) records.push_back(handzip::stored("top/f/" + std::to_string(i), "f"));
    // Side by side: on two threads the short one would end while the long one is still written.
    records.push_back(handzip::stored("top/README", std::string(8 << 20, '1')));
    records.push_back(handzip::stored("top/readme", "second"));
    for (int i = 100; i < 200; ++i) records.push_back(handzip::stored("top/f/" + std::to_string(i), "f"));
    ASSERT_FALSE(unpack(s, records, s / "out"));
    std::string got = readFile(s / "out" / "README");
    EXPECT_TRUE(got == "second") << round << ": " << got.size() << " bytes";
  }
}

// Windows drops dots and spaces at the end of a name: ".. " would climb out of the folder.
TEST(UnzipWindows, NamesWindowsWouldRewriteAreRefused) {
  for (const char* name : {"top/.. /evil.txt", "top/a./b.txt", "top/x/y "}) {
    Scratch s;
    SourceFailure e = unpack(s, {handzip::stored(name, "x")}, s / "a" / "out");
    ASSERT_TRUE(e) << name;
    EXPECT_EQ(e->text, std::string(name) + ": a path outside the folder");
    EXPECT_EQ(treeOf(s / "a"), std::set<std::string>{}) << name;
  }
}

// A link already in the folder is never followed. Skipped where links cannot be made: Wine 8
// reports success and makes nothing.
TEST(UnzipWindows, ReparsePointsAreNotFollowed) {
  Scratch s;
  fs::create_directories(s / "outside");
  fs::create_directories(s / "out");
  writeFile(s / "outside" / "victim.txt", "the user's own");
  auto link = [](const fs::path& at, const fs::path& to, DWORD flags) {
    CreateSymbolicLinkW(at.c_str(), to.c_str(), flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    DWORD a = GetFileAttributesW(at.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  if (!link(s / "out" / "sub", s / "outside", SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      !link(s / "out" / "victim.txt", s / "outside" / "victim.txt", 0))
    GTEST_SKIP() << "no symbolic links here";
  for (const char* name : {"top/sub/new.txt", "top/victim.txt"}) {
    SourceFailure e = unpack(s, {handzip::stored(name, "archive")}, s / "out");
    ASSERT_TRUE(e) << name;
    std::string_view n = name;
    std::string named = pathText(s / "out" / pathOf(n.substr(4, n.find('/', 4) - 4)));
    EXPECT_EQ(e->text, std::string(name) + ": a path outside the folder, through the link " + named);
  }
  EXPECT_EQ(treeOf(s / "outside"), std::set<std::string>{"victim.txt"});
  EXPECT_EQ(readFile(s / "outside" / "victim.txt"), "the user's own");
}

// A file already in the folder is replaced, never written into: a hard link to a file elsewhere
// keeps that file's content and attributes. A read-only one is replaced too, unless another name
// shares it and Windows would have its bit cleared first: that would change the file elsewhere.
TEST(UnzipWindows, HardLinksAreNotWrittenThrough) {
  for (bool staged : {false, true}) {
    SCOPED_TRACE(staged);
    Scratch s;
    const fs::path staging = staged ? s / ".downloads" : fs::path();
    const fs::path dest = s / "out";
    fs::create_directories(dest);
    writeFile(s / "outside" / "private.txt", "the user's own");
    writeFile(s / "outside" / "locked.txt", "read-only");
    SetFileAttributesW((s / "outside" / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateHardLinkW((dest / "README.md").c_str(), (s / "outside" / "private.txt").c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkW((dest / "locked.txt").c_str(), (s / "outside" / "locked.txt").c_str(), nullptr));
    writeFile(dest / "mine.txt", "first");
    SetFileAttributesW((dest / "mine.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_FALSE(unpack(s, {handzip::stored("top/README.md", "archive")}, dest, staging));
    EXPECT_EQ(readFile(s / "outside" / "private.txt"), "the user's own");
    EXPECT_EQ(readFile(dest / "README.md"), "archive");
    ASSERT_FALSE(unpack(s, {handzip::stored("top/mine.txt", "second")}, dest, staging));
    EXPECT_EQ(readFile(dest / "mine.txt"), "second");
    // Wine replaces a read-only name as a plain rename does; Windows refuses, and then so do we.
    if (SourceFailure e = unpack(s, {handzip::stored("top/locked.txt", "archive")}, dest, staging))
      EXPECT_EQ(e->text, pathText(dest / "locked.txt") + ": read-only and linked elsewhere, so not replaced");
    else
      EXPECT_EQ(readFile(dest / "locked.txt"), "archive");
    EXPECT_EQ(readFile(s / "outside" / "locked.txt"), "read-only");
    EXPECT_NE(GetFileAttributesW((s / "outside" / "locked.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(treeOf(dest), (std::set<std::string>{"README.md", "locked.txt", "mine.txt"}));
    if (staged) {
      EXPECT_EQ(treeOf(staging), std::set<std::string>{});
    }
  }
}

// The same archive again with its record: a file changed since is written again, one that stands
// as it was left keeps its file index, so it was not written.
TEST(UnzipWindows, TheSameArchiveAgainWritesOnlyWhatChanged) {
  Scratch s;
  const fs::path dest = s / "out", staging = s / ".downloads";
  writeFile(s / "in.zip", handzip::archive({handzip::stored("top/same.c", "int same;"),
                                            handzip::stored("top/edited.c", "int edit;")}));
  const UnpackRecord record{"src.unpacked", "sha-of-the-archive"};
  ASSERT_FALSE(unzip(s / "in.zip", dest, never, {}, staging, record));
  // As a record written a tick after the files it names.
  fs::last_write_time(staging / "src.unpacked", fs::file_time_type::clock::now() + std::chrono::seconds(2));
  auto indexOf = [](const fs::path& p) {
    Handle h(CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(h.get(), &info));
    return (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  };
  const std::uint64_t same = indexOf(dest / "same.c"), edited = indexOf(dest / "edited.c");
  writeFile(dest / "edited.c", "int EDIT;");
  ASSERT_FALSE(unzip(s / "in.zip", dest, never, {}, staging, record));
  EXPECT_EQ(readFile(dest / "edited.c"), "int edit;");
  EXPECT_NE(indexOf(dest / "edited.c"), edited);
  EXPECT_EQ(indexOf(dest / "same.c"), same);
  EXPECT_EQ(treeOf(staging), std::set<std::string>{"src.unpacked"});
  // All as it was left: the archive is not needed.
  fs::last_write_time(staging / "src.unpacked", fs::file_time_type::clock::now() + std::chrono::seconds(2));
  fs::remove(s / "in.zip");
  EXPECT_FALSE(unzip(s / "in.zip", dest, never, {}, staging, record));
}
