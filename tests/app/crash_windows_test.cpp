// An access violation in a child with the guard in place: a minidump beside the application log,
// the crash and the stop noted, and the fatal stop's status.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/fatal.h"
#include "base/paths.h"
#include "base/win32.h"
#include "scratch.h"

namespace {

std::filesystem::path besideMe(const wchar_t* name) {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
  return std::filesystem::path(self).parent_path() / name;
}

DWORD runToEnd(const std::filesystem::path& program) {
  std::wstring line = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return DWORD(-1);
  Handle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

TEST(Crash, AccessViolationWritesADumpBesideTheLog) {
  std::string log = logPath();
  std::size_t from = readFile(pathOf(log)).size();
  EXPECT_EQ(runToEnd(besideMe(L"crash_child.exe")), 1u);

  std::string added = readFile(pathOf(log)).substr(from);
  EXPECT_THAT(added, testing::HasSubstr(" crash: exception 0xc0000005 at "));
  EXPECT_THAT(added, testing::HasSubstr(" stopped: crash: exception 0xc0000005 at "));
  // The stack names the program's own frames by module and offset.
  EXPECT_THAT(added, testing::HasSubstr("crash_child.exe+0x"));
  std::size_t at = added.find(", dump ");
  ASSERT_NE(at, std::string::npos) << added;
  std::string dump = added.substr(at + 7, added.find('\n', at) - at - 7);
  EXPECT_EQ(pathOf(dump).parent_path(), pathOf(log).parent_path());
  EXPECT_EQ(readFile(pathOf(dump)).substr(0, 4), "MDMP") << dump;
  std::filesystem::remove(pathOf(dump));
}

}  // namespace
