// Reading whole files, and what reads as nothing.
#include "base/files.h"

#include <gtest/gtest.h>

#include "scratch.h"

TEST(ReadFile, BytesOrNothing) {
  Scratch s;
  writeFile(s / "data.bin", std::string("a\0b\r\n\xff", 6));
  writeFile(s / "empty", "");
  std::string big(200000, 'x');  // more than one read's buffer
  big.back() = 'y';
  writeFile(s / "big", big);
  std::filesystem::create_directories(s / "folder");

  EXPECT_EQ(readFile((s / "data.bin").string()), std::string("a\0b\r\n\xff", 6));
  EXPECT_EQ(readFile((s / "empty").string()), "");
  EXPECT_EQ(readFile((s / "big").string()), big);
  EXPECT_EQ(readFile((s / "missing").string()), std::nullopt);
  // A folder opens as a stream on some systems; it must still read as nothing, not throw.
  EXPECT_EQ(readFile((s / "folder").string()), std::nullopt);
}
