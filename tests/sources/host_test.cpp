// The code host's addresses: built in, or taken from the environment when acceptable.
#include "sources/host.h"

#include <gtest/gtest.h>

#include "base/build_info.h"
#include "env_var.h"

TEST(AcceptableAddress, Table) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://github.com/", true},
      {"https://mirror.example.org:8443/code/", true},
      {"HTTPS://github.com/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.9.8.7/", true},
      {"http://localhost:1234", true},
      {"http://LocalHost/", true},
      {"http://[::1]:8080/", true},
      {"http://[::1]", true},
      {"http://example.com/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"http://127.0.0/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://[::2]/", false},
      {"http://[::1]example.com/", false},
      {"http://127.0.0.1:80x/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/", false},
      {"https://", false},
      {"https://git hub.com/", false},
      {"", false},
      {"github.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(acceptableAddress(c.url), c.ok) << c.url;
}

// A redirect goes to https, or stays on plain http between loopback hosts (a test's servers).
TEST(Followable, Table) {
  const struct {
    const char* from;
    const char* to;
    bool ok;
  } cases[] = {
      {"https://github.com/o/p/archive/r.zip", "https://codeload.github.com/o/p/zip/r", true},
      {"https://github.com/", "HTTPS://Other.Example:8443/x", true},
      {"https://github.com/", "http://codeload.github.com/o/p/zip/r", false},  // a downgrade
      {"https://github.com/", "http://10.0.0.5/x", false},
      {"https://github.com/", "http://127.0.0.1:8080/x", false},  // into this machine from outside
      {"https://github.com/", "http://localhost/x", false},
      {"http://127.0.0.1:9/", "http://127.0.0.1:10/x", true},
      {"http://127.0.0.1:9/", "http://localhost:10/x", true},
      {"https://localhost:9/", "http://[::1]:10/x", true},
      {"http://127.0.0.1:9/", "https://127.0.0.1:9/x", true},
      {"http://127.0.0.1:9/", "http://0.0.0.0:9/x", false},
      {"http://127.0.0.1:9/", "http://192.0.2.1/x", false},
      {"http://127.0.0.1:9/", "http://127.0.0.1@192.0.2.1/x", false},
      {"http://127.0.0.1:9/", "https://user@192.0.2.1/x", false},
      {"http://127.0.0.1:9/", "ftp://127.0.0.1/x", false},
      {"http://127.0.0.1:9/", "file:///etc/passwd", false},
      {"http://127.0.0.1:9/", "", false},
      {"http://127.0.0.1:9/", "/relative", false},
  };
  for (const auto& c : cases) EXPECT_EQ(followable(c.from, c.to), c.ok) << c.from << " -> " << c.to;
}

// Both variables start without a value, so the first two checks see the built-in addresses
// whatever the shell running the tests has set.
TEST(Addresses, FromTheEnvironmentOnlyWhenAcceptable) {
  EnvVar web("QUORVANE_WEB", std::nullopt), api("QUORVANE_API", std::nullopt);
  EXPECT_EQ(webAddress(), builtinWeb);
  EXPECT_EQ(apiAddress(), builtinApi);

  const struct {
    const char* web;
    const char* wantWeb;
    const char* api;
    const char* wantApi;
  } cases[] = {
      {"http://127.0.0.1:9/", "http://127.0.0.1:9/", "http://127.0.0.1:9", "http://127.0.0.1:9"},
      {"https://mirror.example/", "https://mirror.example/", "https://api.mirror.example/",
       "https://api.mirror.example"},
      {"http://127.0.0.1:9", "", "http://example.com", ""},  // no trailing "/"; not loopback
      {"http://evil.example/", "", "javascript:alert(1)", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    // Set after the addresses were already asked for above, so an answer remembered from the first
    // call would fail here.
    web.set(c.web);
    api.set(c.api);
    EXPECT_EQ(webAddress(), *c.wantWeb ? std::string(c.wantWeb) : std::string(builtinWeb)) << c.web;
    EXPECT_EQ(apiAddress(), *c.wantApi ? std::string(c.wantApi) : std::string(builtinApi)) << c.api;
  }
}
