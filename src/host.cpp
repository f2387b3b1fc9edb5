// host.cpp: the code host's addresses.
#include "host.h"

#include "build_info.h"

std::string webAddress() { return std::string(builtinWeb); }
std::string apiAddress() { return std::string(builtinApi); }
bool acceptableAddress(const std::string&) { return false; }
