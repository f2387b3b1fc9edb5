// release.cpp: the release check.
#include "release.h"

offer latest(const std::string&, std::string_view) { return {}; }
offer newer(std::string_view, std::string_view) { return {}; }
