// Local time and its offset from UTC in fixed zones, as the time stamps read them.
#include "base/local_time.h"

#include <gtest/gtest.h>

#include "env_var.h"

TEST(LocalTime, FieldsAndOffset) {
  const struct {
    // POSIX zones count west as positive, the reverse of offset: IST-5:30 lies east and gives 5 *
    // 3600 + 30 * 60 = 19800.
    const char* tz;
    std::time_t t;
    int year, month, day, hour, minute;
    long offset;
  } cases[] = {
      {"UTC0", 0, 1970, 1, 1, 0, 0, 0},
      {"IST-5:30", 0, 1970, 1, 1, 5, 30, 19800},
      {"EST5", 86399, 1970, 1, 1, 18, 59, -18000},
      {"NPT-5:45", 1798675200, 2026, 12, 31, 5, 45, 20700},
  };
  {
    EnvVar zone("TZ", std::nullopt);
    for (const auto& c : cases) {
      zone.set(c.tz);
      tzset();
      LocalTime l = localTime(c.t);
      EXPECT_EQ(l.tm.tm_year + 1900, c.year) << c.tz;
      EXPECT_EQ(l.tm.tm_mon + 1, c.month) << c.tz;
      EXPECT_EQ(l.tm.tm_mday, c.day) << c.tz;
      EXPECT_EQ(l.tm.tm_hour, c.hour) << c.tz;
      EXPECT_EQ(l.tm.tm_min, c.minute) << c.tz;
      EXPECT_EQ(l.offset, c.offset) << c.tz;
    }
  }
  // The guard has put TZ back by now; this makes the C library reread it, so later tests don't
  // keep the last row's zone.
  tzset();
}
