// Feeds GCC's trace-pc hook into libFuzzer's extra counters: GCC has no -fsanitize=fuzzer, and
// the libFuzzer runtime no longer takes trace-pc calls itself. The link wraps the hook here.
#include <cstdint>

extern "C" {

__attribute__((section("__libfuzzer_extra_counters"), used)) uint8_t fuzzCounters[1 << 16];

__attribute__((no_sanitize_address, no_sanitize_undefined)) void __wrap___sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  ++fuzzCounters[(pc ^ (pc >> 16)) & 0xffff];
}

// GCC's trace-cmp also reports floating-point comparisons, which libFuzzer has no use for.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
}
