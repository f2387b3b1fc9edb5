// alert_windows.cpp: the system's message box, usable before and after the window exists.
#include "app/alert.h"
#include "base/win32.h"

void alert(const std::string& text) {
  MessageBoxW(nullptr, widen(text).c_str(), L"recomp installer", MB_ICONERROR | MB_OK);
}
