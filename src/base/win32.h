// win32.h: what the Windows units share: owned handles, UTF-8 <-> UTF-16, the system's error text.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"

// A kernel handle, closed once when the owner lets go of it.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& o) noexcept : h_(o.release()) {}
  Handle& operator=(Handle&& o) noexcept {
    reset(o.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

std::wstring widen(std::string_view s);
std::string narrow(std::wstring_view s);

// The system's message for an error code (a Win32 code or an HRESULT), without the line end.
Error systemError(DWORD code);
inline Error lastError() { return systemError(GetLastError()); }
