// stack_trace.h: the calling thread's stack, as text for the application log.
#pragma once
#include <string>

std::string stackTrace();
