// The build folder's lock: one holder at a time, let go with its holder.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/folder_lock.h"
#include "base/paths.h"
#include "scratch.h"

namespace {

TEST(FolderLock, OneHolderAtATime) {
  Scratch dir("folder lock \u00e9");  // a space and an accent in the path
  const std::string folder = pathText(dir.path());
  {
    FolderLock first = lockFolder(folder);
    ASSERT_EQ(first.state(), FolderLock::held);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / folderLockName));
    // Another holder, even in this process, finds it taken.
    EXPECT_EQ(lockFolder(folder).state(), FolderLock::busy);
    FolderLock moved = std::move(first);
    EXPECT_EQ(lockFolder(folder).state(), FolderLock::busy);
  }
  // Let go with the last holder; the file stays.
  EXPECT_EQ(lockFolder(folder).state(), FolderLock::held);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / folderLockName));
  FolderLock again = lockFolder(folder);
  EXPECT_EQ(again.state(), FolderLock::held);
  again = {};
  EXPECT_EQ(lockFolder(folder).state(), FolderLock::held);
}

TEST(FolderLock, NoFolderNoLock) {
  Scratch dir;
  EXPECT_EQ(lockFolder(pathText(dir.path() / "missing")).state(), FolderLock::failed);
}

}  // namespace
