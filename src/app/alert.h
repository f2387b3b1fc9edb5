// alert.h: a blocking error message box that needs no window of the program's own.
// alert_posix.cpp (SDL's box) and alert_windows.cpp (the system's) each supply alert.
#pragma once
#include <string>

void alert(const std::string& text);
