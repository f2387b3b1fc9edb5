// local_time.h: the local calendar time of a moment and its offset from UTC.
// local_time_posix.cpp and local_time_windows.cpp each supply localTime.
#pragma once
#include <ctime>

struct LocalTime {
  std::tm tm{};
  long offset = 0;  // seconds east of UTC
};
LocalTime localTime(std::time_t t);
