// build.cpp: a build from the sources to the outcome.
#include "app.h"

App::buildTask::~buildTask() {
  if (cancel) *cancel = true;
  if (thread.joinable()) thread.join();
}

void App::build() {}
std::int64_t App::runBuild(std::FILE*) { return -1; }
