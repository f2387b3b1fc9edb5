// output.cpp: the build's output lines, progress and outcome.
#include "app.h"

void App::out(std::string_view, std::FILE*) {}
void App::setReason(std::string) {}
void App::finish(std::int64_t, std::FILE*) {}
void App::cancel() {}
