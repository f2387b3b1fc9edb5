// The step line of a download and an unpacking, and the share the title shows.
#include <gtest/gtest.h>

#include "run/fetch_text.h"

// Compares the progress line with exact strings, then checks the numeric share and the digit
// grouping. A zero total or rate counts as unknown and leaves its part out. The time left is
// rounded up: 35.6 MB to go at 3.1 MB/s is 11.5 s, shown as "about 12 s", and it disappears once
// done reaches total.
TEST(FetchText, Table) {
  const std::string label = "Getting the recomp's source";
  const struct {
    Progress p;
    const char* text;
  } cases[] = {
      {{.done = 12'400'000, .total = 48'000'000, .rate = 3'100'000},
       "Getting the recomp's source: 12.4 of 48.0 MB \u00b7 3.1 MB/s \u00b7 about 12 s left"},
      {{.done = 12'400'000, .rate = 3'100'000}, "Getting the recomp's source: 12.4 MB \u00b7 3.1 MB/s"},
      {{.done = 50'000, .total = 48'000'000}, "Getting the recomp's source: 0.1 of 48.0 MB"},
      {{.done = 0, .total = 1'500'000'000, .rate = 1'000'000},
       "Getting the recomp's source: 0.0 of 1,500.0 MB \u00b7 1.0 MB/s \u00b7 about 25 min left"},
      {{.done = 0, .total = 9'000'000'000, .rate = 1'000'000},
       "Getting the recomp's source: 0.0 of 9,000.0 MB \u00b7 1.0 MB/s \u00b7 about 2 h 30 min left"},
      {{.done = 48'000'000, .total = 48'000'000, .rate = 3'000'000},
       "Getting the recomp's source: 48.0 of 48.0 MB \u00b7 3.0 MB/s"},
      {{.unpacking = true, .done = 1204, .total = 20552}, "Unpacking: 1,204 of 20,552 files"},
      {{.unpacking = true, .done = 7}, "Unpacking: 7 files"},
  };
  for (const auto& c : cases) EXPECT_EQ(fetchText(label, c.p), c.text);
}

TEST(FetchText, Share) {
  EXPECT_EQ(downloadedShare({.done = 25, .total = 100}), 0.25);
  // With no total there is nothing to divide by, so the answer is -1, which no real share can be.
  EXPECT_EQ(downloadedShare({.done = 25}), -1);
  // Unpacking counts files, not bytes, so it gives -1 even with a total.
  EXPECT_EQ(downloadedShare({.unpacking = true, .done = 25, .total = 100}), -1);
  EXPECT_EQ(grouped(0), "0");
  EXPECT_EQ(grouped(999), "999");
  EXPECT_EQ(grouped(1000000), "1,000,000");
}
