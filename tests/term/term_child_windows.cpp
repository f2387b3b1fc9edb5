// term_child_windows.cpp: the program that the runner's tests start; the first word says what
// to do.
//   exit N       ends with exit code N (decimal or 0x...)
//   print TEXT   writes TEXT and a line end
//   silent       prints nothing
//   lines N      writes "line 1" to "line N", one a line, then "done"
//   args         writes "arg:" and the hex of each parsed word (UTF-8), then "cwd:" and the hex
//                of the working folder
//   env NAME     writes the variable's value, or "<unset>"
//   startup      writes how it was asked to show its window
//   tree         starts "middle", waits for it, writes "ready" and sleeps
//   middle       starts "sleep", writes "grandchild PID" and ends at once
//   leave        the same, with "sleep" away from the console, as a server or a window would be
//   sleep        sleeps for a minute
//   touch FILE   creates FILE
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Windows hands a program in a pseudo console whose standard handles were left null the
// console's own; Wine leaves them null, so the program opens its console itself then.
HANDLE output() {
  static HANDLE out = [] {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!h || h == INVALID_HANDLE_VALUE)
      h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    return h;
  }();
  return out;
}

void put(const std::string& s) {
  DWORD n = 0;
  WriteFile(output(), s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
}

std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

// Starts this program again with `word`, on the same console unless `flags` say otherwise.
PROCESS_INFORMATION again(const wchar_t* word, DWORD flags = 0) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + word;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
    ExitProcess(90);
  CloseHandle(pi.hThread);
  return pi;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"exit" && argc > 2) ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0)));
  if (mode == L"print" && argc > 2) put(utf8(argv[2]) + "\n");
  if (mode == L"lines" && argc > 2) {
    for (unsigned long i = 1, n = std::wcstoul(argv[2], nullptr, 10); i <= n; ++i)
      put("line " + std::to_string(i) + "\n");
    put("done\n");
  }
  if (mode == L"args") {
    for (int i = 0; i < argc; ++i) put("arg:" + hex(utf8(argv[i])) + "\n");
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    put("cwd:" + hex(utf8(cwd)) + "\n");
  }
  if (mode == L"env" && argc > 2) {
    wchar_t value[4096];
    DWORD n = GetEnvironmentVariableW(argv[2], value, 4096);
    put(n ? utf8(value) : std::string("<unset>"));
  }
  if (mode == L"startup") {
    STARTUPINFOW si{};
    GetStartupInfoW(&si);
    put("useshowwindow=" + std::to_string((si.dwFlags & STARTF_USESHOWWINDOW) != 0) +
        " show=" + std::to_string(si.wShowWindow));
  }
  if (mode == L"tree") {
    PROCESS_INFORMATION middle = again(L"middle");
    WaitForSingleObject(middle.hProcess, INFINITE);
    put("ready\n");
    Sleep(60000);
  }
  if (mode == L"middle" || mode == L"leave") {
    PROCESS_INFORMATION grandchild = again(L"sleep", mode == L"leave" ? DETACHED_PROCESS : 0);
    put("grandchild " + std::to_string(grandchild.dwProcessId) + "\n");
  }
  if (mode == L"sleep") Sleep(60000);
  if (mode == L"touch" && argc > 2)
    CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  return 0;
}
