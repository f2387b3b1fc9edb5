/*
 * Fixed answers: an empty configuration folder, and /tmp for temporary files.
 */
#include "folders.h"
std::string configDir() { return {}; }
std::string tempDir() { return "/tmp"; }
