// local_time_posix.cpp: localtime_r, whose tm_gmtoff is the offset.
#include "base/local_time.h"

LocalTime localTime(std::time_t t) {
  LocalTime out;
  localtime_r(&t, &out.tm);
  out.offset = out.tm.tm_gmtoff;
  return out;
}
