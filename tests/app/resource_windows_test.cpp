// The executable's resource, built into this test: its manifest is there and the system takes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string manifestText() {
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (!r) return {};
  HGLOBAL g = LoadResource(nullptr, r);
  return std::string(static_cast<const char*>(LockResource(g)), SizeofResource(nullptr, r));
}

TEST(Resource, ManifestAsksForNoElevationAndPerMonitorDpi) {
  std::string m = manifestText();
  ASSERT_FALSE(m.empty()) << "no manifest resource";
  EXPECT_NE(m.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(m.find(">PerMonitorV2, PerMonitor<"), std::string::npos);
  EXPECT_NE(m.find(">true/pm<"), std::string::npos);
}

// The system's own manifest reader finds the settings: a wrong namespace or a broken document
// would leave them unread.
TEST(Resource, SystemReadsTheSettings) {
  const struct {
    const wchar_t *ns, *name, *want;
  } cases[] = {
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
       L"PerMonitorV2, PerMonitor"},
      {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
  };
  for (const auto& c : cases) {
    wchar_t value[256] = {};
    SIZE_T size = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, c.ns, c.name, value, 256, &size))
        << "no " << std::wstring_view(c.name).size() << "-letter setting, error " << GetLastError();
    EXPECT_EQ(std::wstring(value), c.want);
  }
}

}  // namespace
