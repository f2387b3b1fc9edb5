// output.h: the build's running time as the build log and the work screen write it.
#pragma once
#include <chrono>
#include <string>

// "45s", "1m0s", "2h0m9s": whole hours and minutes where present, seconds always.
std::string elapsedText(std::chrono::seconds d);
