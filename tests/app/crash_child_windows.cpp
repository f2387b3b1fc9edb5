// A program that crashes on purpose with the installer's guard in place, for crash_windows_test.
#include <cstdint>

#include "app/fatal.h"

int main() {
  guard();
  // An address the compiler cannot see, in the first page, which nothing maps.
  volatile std::uintptr_t at = 16;
  *reinterpret_cast<volatile int*>(at) = 1;
  return 0;
}
