/*
 * Exits with status 1 on a fatal error; logging stays silent.
 */
#include "fatal.h"
#include <cstdlib>
void note(const std::string&) {}
std::string logPath() { return {}; }
std::string timeStamp(std::time_t) { return {}; }
void fatal(const Error&) { std::exit(1); }
void guard() {}
