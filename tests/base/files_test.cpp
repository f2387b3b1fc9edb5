// Reading whole files, what reads as nothing, appending entries, and files written afresh
// (files.h, open_file.h).
#include "base/files.h"
#include "base/open_file.h"
#include "base/os.h"

#include <gtest/gtest.h>

#include "scratch.h"

namespace {
std::string at(const Scratch& s, const std::string& rel) { return pathText(s / rel); }
}  // namespace

TEST(ReadFile, BytesOrNothing) {
  Scratch s("files test \xc3\xa9");  // a path that is not ASCII
  writeFile(s / "data.bin", std::string("a\0b\r\n\xff", 6));
  writeFile(s / "empty", "");
  std::string big(200000, 'x');  // more than one read's buffer
  big.back() = 'y';
  writeFile(s / "big", big);
  std::filesystem::create_directories(s / "folder");

  EXPECT_EQ(readFile(at(s, "data.bin")), std::string("a\0b\r\n\xff", 6));
  EXPECT_EQ(readFile(at(s, "empty")), "");
  EXPECT_EQ(readFile(at(s, "big")), big);
  EXPECT_EQ(readFile(at(s, "missing")), std::nullopt);
  // A folder opens as a stream on some systems; it must still read as nothing, not throw.
  EXPECT_EQ(readFile(at(s, "folder")), std::nullopt);
}

TEST(AppendFile, AddsToTheEndAndMakesTheFile) {
  Scratch s("files test \xc3\xa9");
  const std::string log = at(s, "app.log");
  ASSERT_TRUE(appendFile(log, "first\n"));
  ASSERT_TRUE(appendFile(log, "second\n"));
  EXPECT_EQ(readFile(log), "first\nsecond\n");
  EXPECT_FALSE(appendFile(at(s, "missing folder/app.log"), "lost\n"));
  std::filesystem::create_directories(s / "folder");
  EXPECT_FALSE(appendFile(at(s, "folder"), "lost\n"));
}

// A file made afresh where nothing, a stale file or a link stood; never written through a link.
TEST(WriteNewFile, WhateverStoodThere) {
  Scratch s("files test \xc3\xa9");
  const std::string file = at(s, "state.json.new");
  writeFile(s / "victim", "mine");
  const struct {
    const char* name;
    bool link;
    const char* before;
  } cases[] = {{"nothing", false, nullptr},
               {"a longer stale file", false, "stale stale stale"},
               {"a link to another file", true, nullptr}};
  for (const auto& c : cases) {
    if (c.link && windows) continue;  // links need rights a Windows user may not have
    SCOPED_TRACE(c.name);
    if (c.before) writeFile(s / "state.json.new", c.before);
    if (c.link) std::filesystem::create_symlink(s / "victim", s / "state.json.new");
    auto failed = writeNewFile(file, "{\"root\": \"/r\"}", 0644);
    ASSERT_FALSE(failed) << failed->text;
    EXPECT_FALSE(std::filesystem::is_symlink(s / "state.json.new"));
    EXPECT_EQ(readFile(file), "{\"root\": \"/r\"}");
    EXPECT_EQ(readFile(at(s, "victim")), "mine");
    if (!windows) {
      EXPECT_EQ(std::filesystem::status(s / "state.json.new").permissions(), std::filesystem::perms(0644));
    }
    std::filesystem::remove(s / "state.json.new");
  }
}

TEST(WriteNewFile, FolderThatIsNotThere) {
  Scratch s("files test");
  auto failed = writeNewFile(at(s, "missing/state.json.new"), "x", 0644);
  ASSERT_TRUE(failed.has_value());
  EXPECT_NE(failed->text.find("create "), std::string::npos) << failed->text;
}
