// build.cpp: a build from the sources to the outcome.
#include "app.h"

void App::build() {}
std::int64_t App::runBuild(std::FILE*) { return -1; }
