// alert.h: a blocking error message box that needs no window of the program's own.
#pragma once
#include <string>

void alert(const std::string& text);
