// tls_windows_test.cpp: downloads over https through Schannel, with the certificate to trust set
// as a file: the fake code host's own certificate is accepted, one from another authority is
// refused. wine_tls_test.sh serves the host (FAKE_HTTPS, FAKE_CA) and makes the other (OTHER_CA).
// Schannel in this curl matches no IP address certificate: the host is named "localhost".
#include <gtest/gtest.h>

#include <string>

#include "base/env.h"
#include "base/paths.h"
#include "sources/http.h"

namespace {

std::string setting(const char* name) {
  std::string v = getEnv(name).value_or("");
  if (v.empty()) ADD_FAILURE() << name << " is not set";
  return v;
}

http::Outcome fetchWith(const std::string& ca, std::string& body) {
  std::string url = setting("FAKE_HTTPS");
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  http::Request r{.url = url + "hello.txt", .timeout = std::chrono::seconds(30), .trust = pathOf(ca)};
  return http::get(
      r, [](const http::Head&) { return true; },
      [&](std::string_view piece) -> Failure {
        body += piece;
        return {};
      });
}

TEST(Tls, TheHostsOwnCertificateIsTrusted) {
  std::string body;
  http::Outcome o = fetchWith(setting("FAKE_CA"), body);
  ASSERT_FALSE(o.failure) << o.failure->text;
  ASSERT_TRUE(o.head);
  EXPECT_EQ(o.head->status, 200);
  EXPECT_EQ(body, "hello over tls\n");
}

TEST(Tls, ACertificateFromAnotherAuthorityIsRefused) {
  std::string body;
  http::Outcome o = fetchWith(setting("OTHER_CA"), body);
  ASSERT_TRUE(o.failure);
  EXPECT_FALSE(o.head);
  EXPECT_EQ(body, "");
}

}  // namespace
