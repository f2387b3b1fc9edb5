// The environment in UTF-8: set, read back, unset, the guard that tests use, and the time zone.
#include "base/env.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/os.h"
#include "env_var.h"

TEST(Env, SetReadAndUnset) {
  const std::string name = "INSTALLER_ENV_TEST";
  unsetEnv(name);
  EXPECT_EQ(getEnv(name), std::nullopt);
  const std::string values[] = {"1", "", "caf\xc3\xa9 \xe2\x9c\x93", std::string(5000, 'v')};
  for (const std::string& v : values) {
    setEnv(name, v);
    EXPECT_EQ(getEnv(name), v) << v.size();
  }
  unsetEnv(name);
  EXPECT_EQ(getEnv(name), std::nullopt);
}

TEST(EnvVar, PutsBackWhatWasThere) {
  const std::string name = "INSTALLER_ENV_TEST";
  setEnv(name, "before");
  {
    EnvVar v(name, "during");
    EXPECT_EQ(getEnv(name), "during");
    v.set(std::nullopt);
    EXPECT_EQ(getEnv(name), std::nullopt);
  }
  EXPECT_EQ(getEnv(name), "before");
  unsetEnv(name);
  { EnvVar v(name, "during"); }
  EXPECT_EQ(getEnv(name), std::nullopt);
}

// A zone named already stays; without one, the system's zone file is named where the system has
// one (Windows' C runtime reads the zone once by itself).
TEST(Env, PinTimeZone) {
  EnvVar tz("TZ", "Europe/Paris");
  pinTimeZone();
  EXPECT_EQ(getEnv("TZ"), "Europe/Paris");
  tz.set(std::nullopt);
  pinTimeZone();
  const bool zoneFile = !windows && std::filesystem::exists("/etc/localtime");
  EXPECT_EQ(getEnv("TZ"), zoneFile ? std::optional<std::string>(":/etc/localtime") : std::nullopt);
}
