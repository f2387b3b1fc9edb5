// fake_powershell_windows.cpp: stands in for powershell.exe in the shortcut and folder dialog
// tests. Writes its arguments as the standard parsing splits them, one a line, then each variable
// that RECORD_VARIABLE names (TARGETS when unset; several apart by ",") as "NAME=value", all
// UTF-8, to the file that RECORD names; prints OUTPUT, when set; ends with the code in EXIT_CODE
// (default 0).
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  return n == 0 ? L"<unset>" : std::wstring(buf, n);
}

std::string utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string out;
  for (int i = 1; i < argc; ++i) out += utf8(argv[i]) + "\n";
  std::wstring names = variable(L"RECORD_VARIABLE");
  if (names == L"<unset>") names = L"TARGETS";
  for (std::size_t from = 0; from <= names.size();) {
    std::size_t to = std::min(names.find(L',', from), names.size());
    const std::wstring name = names.substr(from, to - from);
    out += utf8(name) + "=" + utf8(variable(name.c_str())) + "\n";
    from = to + 1;
  }
  if (FILE* f = _wfopen(variable(L"RECORD").c_str(), L"wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  if (const std::wstring said = variable(L"OUTPUT"); said != L"<unset>") std::fputs(utf8(said).c_str(), stdout);
  return std::wcstol(variable(L"EXIT_CODE").c_str(), nullptr, 10);
}
