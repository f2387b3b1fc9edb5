// registry_posix.cpp: other systems have no registry; every value reads as absent.
#include "game/registry.h"

std::string regValue(const std::string&) { return {}; }
