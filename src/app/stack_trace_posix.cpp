// stack_trace_posix.cpp: the stack through glibc's backtrace, one frame a line. The programs are
// linked with -rdynamic, so that frames in them have names.
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "app/stack_trace.h"

namespace {

// "prog(_ZN1a1bEv+0x2b) [0x55d0]" as "prog(a::b()+0x2b) [0x55d0]".
std::string demangled(const char* frame) {
  std::string s = frame;
  std::size_t open = s.find('('), plus = s.find('+', open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(s.substr(open + 1, plus - open - 1).c_str(),
                                                                       nullptr, nullptr, &status),
                                                   &std::free);
  if (status != 0 || !name) return s;
  return s.replace(open + 1, plus - open - 1, name.get());
}

}  // namespace

std::string stackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += '\n';
    out += names ? demangled(names.get()[i]) : "?";
  }
  return out;
}
