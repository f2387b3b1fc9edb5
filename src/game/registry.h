// registry.h: string values of the Windows registry ("HKLM\Key\Path\Value").
// registry_windows.cpp supplies regValue; registry_posix.cpp one that finds nothing.
#pragma once
#include <string>

// The string stored at `p`, as stored (not expanded); empty when there is nothing to read.
std::string regValue(const std::string& p);
