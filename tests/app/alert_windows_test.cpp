// The message box: without a display it cannot be shown, and alert must still come back.
#include <gtest/gtest.h>

#include "app/alert.h"

TEST(Alert, ReturnsWhenNoBoxCanBeShown) {
  alert("The installer stopped: launcher.json: bad\n\nDetails: C:\\Users\\x\\launcher.log "
        "\xc3\xbc");
  SUCCEED();
}
