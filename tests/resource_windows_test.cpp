// The executable's resource, built into this test: its manifest is there and the system takes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// Returns an empty string when the resource is not found, which the caller reports as a missing
// manifest.
std::string manifestText() {
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (!r) return {};
  HGLOBAL g = LoadResource(nullptr, r);
  // Resource data need not end in a zero byte, so the length comes from SizeofResource.
  return std::string(static_cast<const char*>(LockResource(g)), SizeofResource(nullptr, r));
}

TEST(Resource, ManifestAsksForNoElevationAndPerMonitorDpi) {
  std::string m = manifestText();
  ASSERT_FALSE(m.empty()) << "no manifest resource";
  EXPECT_NE(m.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(m.find(">PerMonitorV2, PerMonitor<"), std::string::npos);
  EXPECT_NE(m.find(">true/pm<"), std::string::npos);
}

TEST(Resource, SystemAppliesTheDpiAwareness) {
  using Get = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using Awareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  // Looked up at run time, so that the test still starts, and is skipped, where user32 lacks these
  // functions.
  auto get = std::bit_cast<Get>(GetProcAddress(user, "GetThreadDpiAwarenessContext"));
  auto awareness = std::bit_cast<Awareness>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext"));
  if (!get || !awareness) GTEST_SKIP() << "this system has no per-monitor DPI functions";
  // Both per-monitor contexts, V2 included, map to this one value.
  EXPECT_EQ(awareness(get()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
