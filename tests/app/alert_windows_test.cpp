// The message box: without a display it cannot be shown, and alert must still come back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/alert.h"

TEST(Alert, ReturnsWhenNoBoxCanBeShown) {
  std::promise<void> back;
  std::future<void> returned = back.get_future();
  // On a thread of its own, so that a box waiting for a click fails the test instead of hanging it.
  std::thread([back = std::move(back)]() mutable {
    alert(
        "The installer stopped: launcher.json: bad\n\nDetails: C:\\Users\\x\\launcher.log "
        "\xc3\xbc");
    back.set_value();
  }).detach();
  EXPECT_EQ(returned.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}
