// local_time.h: the local calendar time of a moment and its offset from UTC.
#pragma once
#include <ctime>

struct LocalTime {
  std::tm tm{};
  long offset = 0;  // seconds east of UTC
};
LocalTime localTime(std::time_t t);
