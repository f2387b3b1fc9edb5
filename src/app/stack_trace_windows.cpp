// stack_trace_windows.cpp: the stack through CaptureStackBackTrace, each frame as its module and
// the offset into it (the program carries no symbols; the offsets are read against a map file
// or the unstripped build).
#include <cstdio>

#include "app/stack_trace.h"
#include "base/win32.h"

namespace {

std::string moduleName(HMODULE m) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(m, path.data(), DWORD(path.size()));
    if (n == 0) return "?";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::string name = narrow(path);
  return name.substr(name.find_last_of("\\/") + 1);
}

}  // namespace

std::string stackTrace() {
  void* frames[64];
  USHORT n = CaptureStackBackTrace(0, 64, frames, nullptr);
  std::string out;
  for (USHORT i = 0; i < n; ++i) {
    if (i) out += '\n';
    HMODULE m = nullptr;
    char offset[40];
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(frames[i]), &m)) {
      std::snprintf(offset, sizeof offset, "+0x%llx",
                    static_cast<unsigned long long>(static_cast<char*>(frames[i]) - reinterpret_cast<char*>(m)));
      out += moduleName(m) + offset;
    } else {
      std::snprintf(offset, sizeof offset, "%p", frames[i]);
      out += offset;
    }
  }
  return out;
}
