// Registry values as Wine's reg.exe writes them, read back through regValue.
#include <windows.h>

#include <gtest/gtest.h>

#include "game/registry.h"
#include "base/win32.h"

namespace {

// Runs reg.exe with `args` and waits for it.
DWORD reg(const std::wstring& args) {
  std::wstring line = L"reg.exe " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return GetLastError();
  Handle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

// Each test runs in a process of its own, side by side with the others: a key for each.
const std::wstring key = L"Software\\Quorvane Recomp Test " + std::to_wstring(GetCurrentProcessId());
const std::string longValue(700, 'x');

class RegValue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring adds[] = {
        L"add \"HKCU\\" + key + L"\" /v Plain /t REG_SZ /d \"C:\\Games\\My Game\" /f",
        L"add \"HKCU\\" + key + L"\" /v Unicode /t REG_SZ /d \"C:\\Sp\x00e9l \x4e2d\" /f",
        L"add \"HKCU\\" + key + L"\" /v Expand /t REG_EXPAND_SZ /d \"%ProgramFiles%\\Game\" /f",
        L"add \"HKCU\\" + key + L"\" /v Number /t REG_DWORD /d 42 /f",
        L"add \"HKCU\\" + key + L"\" /v Multi /t REG_MULTI_SZ /d \"a\\0b\" /f",
        L"add \"HKCU\\" + key + L"\" /v Empty /t REG_SZ /d \"\" /f",
        L"add \"HKCU\\" + key + L"\" /v Long /t REG_SZ /d " + widen(longValue) + L" /f",
        L"add \"HKCU\\" + key + L"\" /ve /t REG_SZ /d \"the default\" /f",
        L"add \"HKCU\\" + key + L"\\Deeper\\Still\" /v InstallPath /t REG_SZ /d \"D:\\Steam\" /f",
        L"add \"HKLM\\" + key + L"\" /v InstallPath /t REG_SZ /d \"C:\\Machine Wide\" /f",
    };
    for (const auto& a : adds) ASSERT_EQ(reg(a), 0u) << narrow(a);
  }
  static void TearDownTestSuite() {
    reg(L"delete \"HKCU\\" + key + L"\" /f");
    reg(L"delete \"HKLM\\" + key + L"\" /f");
  }
};

TEST_F(RegValue, ReadsStringValuesAsStored) {
  const std::string k = narrow(key);
  const struct {
    std::string path, want;
  } cases[] = {
      {"HKCU\\" + k + "\\Plain", "C:\\Games\\My Game"},
      {"HKCU\\" + k + "\\Unicode", "C:\\Sp\xc3\xa9l \xe4\xb8\xad"},
      {"HKCU\\" + k + "\\Expand", "%ProgramFiles%\\Game"},  // not expanded
      {"HKCU\\" + k + "\\Long", longValue},
      {"HKCU\\" + k + "\\", "the default"},  // an empty value name is the key's default value
      {"HKCU\\" + k + "\\Deeper\\Still\\InstallPath", "D:\\Steam"},
      {"HKLM\\" + k + "\\InstallPath", "C:\\Machine Wide"},
      {"HKCU\\" + k + "\\Empty", ""},
      {"HKCU\\" + k + "\\Number", ""},  // not a string
      {"HKCU\\" + k + "\\Multi", ""},
      {"HKCU\\" + k + "\\Missing", ""},
      {"HKCU\\" + k + "\\No Such Key\\Plain", ""},
      {"HKLM\\" + k + "\\Plain", ""},
      {"hkcu\\" + k + "\\Plain", ""},  // roots are capitals only
      {"HKEY_CURRENT_USER\\" + k + "\\Plain", ""},
      {"HKCR\\" + k + "\\Plain", ""},
      {"Plain", ""},  // no backslash at all
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(regValue(c.path), c.want) << c.path;
}

// A value on the root key itself: the key path between root and value name is empty.
TEST_F(RegValue, ValueOnTheRootKey) {
  const std::wstring name = L"QuorvaneRecompTest" + std::to_wstring(GetCurrentProcessId());
  ASSERT_EQ(reg(L"add HKCU /v " + name + L" /t REG_SZ /d rooted /f"), 0u);
  EXPECT_EQ(regValue("HKCU\\" + narrow(name)), "rooted");
  reg(L"delete HKCU /v " + name + L" /f");
  EXPECT_EQ(regValue("HKCU\\" + narrow(name)), "");
}

}  // namespace
