// stack_trace.h: the calling thread's stack, as text for the application log.
// stack_trace_posix.cpp and stack_trace_windows.cpp each supply stackTrace.
#pragma once
#include <string>

// One line per frame, innermost first, with no line end after the last.
std::string stackTrace();
