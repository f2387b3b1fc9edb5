/*
 * Runs parseFlags over a table of command lines and checks the status, flags and output it
 * returns. A status of -1 means the program goes on, so the row's flags are compared and the
 * output must be empty. Status 0 after a request for help and 2 after a bad argument must both
 * come with the usage text. Every row is parsed from its own arguments, so rows can be added in
 * any order.
 */
#include "app/flags.h"

#include <gtest/gtest.h>

TEST(Flags, ParsesTheTwoFlags) {
  const struct {
    std::vector<std::string> args;
    int exit;
    std::string shots;
    bool build;
  } cases[] = {
      {{}, -1, "", false},
      {{"-build"}, -1, "", true},
      {{"--build"}, -1, "", true},
      {{"-build=true"}, -1, "", true},
      {{"-build=false"}, -1, "", false},
      {{"-build", "-build=false"}, -1, "", false},
      {{"-shots", "/tmp/s"}, -1, "/tmp/s", false},
      {{"--shots=/tmp/s", "-build"}, -1, "/tmp/s", true},
      {{"-shots="}, -1, "", false},
      {{"-shots", "-build"}, -1, "-build", false},      // the next argument is the value
      {{"rest", "-build"}, -1, "", false},              // parsing stops at a non-flag
      {{"-build", "--", "-shots", "x"}, -1, "", true},  // "--" ends the flags
      {{"-", "-build"}, -1, "", false},
      {{"-h"}, 0, "", false},
      {{"--help"}, 0, "", false},
      {{"-build", "-help"}, 0, "", true},
      {{"-nope"}, 2, "", false},
      {{"-Build"}, 2, "", false},
      {{"-build=yes"}, 2, "", false},
      {{"-build", "x", "-nope"}, -1, "", true},
      {{"-shots"}, 2, "", false},
      {{"---build"}, 2, "", false},
      {{"-=x"}, 2, "", false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    ParsedFlags p = parseFlags("installer", c.args);
    EXPECT_EQ(p.exitStatus, c.exit) << joined;
    // The shots and build columns count only for rows with status -1: {"-build", "-help"} is
    // judged by its status and usage text alone.
    if (c.exit < 0) {
      EXPECT_EQ(p.flags.shots, c.shots) << joined;
      EXPECT_EQ(p.flags.build, c.build) << joined;
      EXPECT_EQ(p.output, "") << joined;
    } else {
      // The usage names each flag with its help text.
      EXPECT_NE(p.output.find("render each screen into this folder as a PNG, then quit"), std::string::npos)
          << joined;
      EXPECT_NE(p.output.find("start building at once (the game found or chosen before)"), std::string::npos)
          << joined;
    }
  }
}
