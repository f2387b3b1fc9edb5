// stack_trace_posix.cpp: the stack through glibc's backtrace.
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "app/stack_trace.h"

std::string stackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += names ? names.get()[i] : "?";
    out += '\n';
  }
  return out;
}
