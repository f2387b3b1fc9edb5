/*
 * Defines alert with an empty body, so its message is dropped.
 */
#include "alert.h"
void alert(const std::string&) {}
