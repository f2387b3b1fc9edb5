// local_time_windows.cpp: localtime_s; the offset is the local calendar time read as UTC, less
// the moment.
#include "base/local_time.h"

LocalTime localTime(std::time_t t) {
  LocalTime out;
  localtime_s(&out.tm, &t);
  std::tm copy = out.tm;
  std::time_t asUtc = _mkgmtime(&copy);
  out.offset = asUtc == -1 ? 0 : long(asUtc - t);
  return out;
}
