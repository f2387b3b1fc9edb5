// Reading whole files, what reads as nothing, and appending entries (files.h, open_file.h).
#include "base/files.h"
#include "base/open_file.h"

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
