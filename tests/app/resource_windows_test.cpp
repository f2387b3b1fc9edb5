// The executable's resource, built into this test: its manifest is there and the system takes it,
// its icon loads, and its version resource carries the build's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The null module means the running executable itself. Resource data has no terminating NUL, so
// its length comes from SizeofResource; a missing manifest gives an empty string.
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
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2, PerMonitor"},
      {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware", L"true"},
  };
  for (const auto& c : cases) {
    // The size passed below counts wide characters, not bytes, and so matches the array's 256
    // elements.
    wchar_t value[256] = {};
    SIZE_T size = 0;
    // The null handle asks about the activation context in force for this thread. A narrow stream
    // does not print wide text, so the message tells the settings apart by name length: 12 for
    // dpiAwareness, 8 for dpiAware, 13 for longPathAware.
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, c.ns, c.name, value, 256, &size))
        << "no " << std::wstring_view(c.name).size() << "-letter setting, error " << GetLastError();
    EXPECT_EQ(std::wstring(value), c.want);
  }
}

// The common controls of the system's current style: comctl32 is redirected to version 6.
TEST(Resource, CommonControlsSix) {
  EXPECT_NE(manifestText().find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  // The structure's first field is its own size, which the system requires before the call. With
  // flags 0 the lookup hands back no context handle, so there is none to release.
  ACTCTX_SECTION_KEYED_DATA data{sizeof data};
  ASSERT_TRUE(
      FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &data))
      << "error " << GetLastError();
}

TEST(Resource, IconLoadsAtEverySize) {
  for (int size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
    BITMAP bm{};
    // GetIconInfo makes new bitmaps that the caller owns, and the icon was loaded without
    // LR_SHARED, so each pass frees all three.
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(static_cast<HICON>(icon));
  }
}

std::wstring versionString(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT size = 0;
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // The returned size counts characters including the final NUL, hence size - 1 below; testing for
  // 0 first keeps that subtraction from wrapping. The value points into info, so the text is
  // copied out.
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &size) || size == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), size - 1);
}

TEST(Resource, VersionOfTheBuild) {
  std::wstring self(32768, L'\0');
  // The call returns the length written without the NUL, and resizing to it trims the buffer to
  // the path.
  self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
  std::vector<char> info(GetFileVersionInfoSizeW(self.c_str(), nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, DWORD(info.size()), info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  const WORD want[] = {INSTALLER_VERSION_NUMBERS};
  EXPECT_EQ(fixed->dwFileVersionMS, DWORD(want[0]) << 16 | want[1]);
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD(want[2]) << 16 | want[3]);
  const std::string version = INSTALLER_VERSION;
  EXPECT_EQ(versionString(info, L"ProductVersion"), std::wstring(version.begin(), version.end()));
  EXPECT_EQ(versionString(info, L"FileVersion"), std::wstring(version.begin(), version.end()));
  EXPECT_EQ(versionString(info, L"ProductName"), L"recomp installer");
  EXPECT_EQ(versionString(info, L"LegalCopyright").substr(0, 11), L"Copyright \u00a9");
}

}  // namespace
