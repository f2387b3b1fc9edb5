// The fake code host itself: what other tests lean on it for.
#include "fake_host.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

// Checks the fake host through real httplib clients: routes, the redirect and cut faults, the
// request log, the archive layout, and a shutdown while an answer is held. The first test makes
// its requests in sequence on one client, and the log check relies on that order.
TEST(FakeHost, ServesArchiveReleasesAndFaults) {
  fake::Host host;
  std::string zip = fake::archiveOf("proj-abc", {{"a/b.txt", "hello"}, {"run.sh", "#!/bin/sh\n", 0755}});
  host.archive("owner/proj", "abc", zip);
  host.releases("owner/proj", "[]");
  host.archive("owner/proj", "hop", zip, {.redirects = 2});
  host.archive("owner/proj", "cut", zip, {.cutAt = 10});

  httplib::Client c("127.0.0.1", host.port());
  auto r = c.Get("/owner/proj/archive/abc.zip");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, zip);
  EXPECT_EQ(c.Get("/repos/owner/proj/releases?per_page=5")->body, "[]");
  EXPECT_EQ(c.Get("/nothing")->status, 404);
  // The client does not follow redirects yet, so it sees the first hop itself.
  EXPECT_EQ(c.Get("/owner/proj/archive/hop.zip")->status, 302);
  c.set_follow_location(true);
  EXPECT_EQ(c.Get("/owner/proj/archive/hop.zip")->body, zip);
  // The connection drops after 10 bytes, short of the announced length, so the result is an error
  // and not a short body.
  EXPECT_FALSE(c.Get("/owner/proj/archive/cut.zip"));
  // Index 1 is the second request made above, logged with its query.
  EXPECT_EQ(host.seen()[1].target, "/repos/owner/proj/releases?per_page=5");

  // The archive lays out its top folder and folders the way the code host does.
  zip_error_t err;
  zip_source_t* src = zip_source_buffer_create(zip.data(), zip.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.push_back(zip_get_name(za, uint64_t(i), 0));
  // "proj-abc/a/" was never listed as a file; archiveOf derives it from "a/b.txt".
  EXPECT_EQ(names, (std::vector<std::string>{"proj-abc/", "proj-abc/a/", "proj-abc/a/b.txt", "proj-abc/run.sh"}));
  zip_close(za);
}

TEST(FakeHost, StallEndsWhenHostStops) {
  auto host = std::make_unique<fake::Host>(fake::Host::Scheme::https);
  host->serve("/x.zip", std::string(1000, 'x'), {.stallAt = 100});
  EXPECT_TRUE(std::filesystem::exists(host->certFile()));
  std::thread t([port = host->port()] {
    httplib::SSLClient c("127.0.0.1", port);
    // The certificate is self-signed, so verification would end the request before it reached the
    // stall.
    c.enable_server_certificate_verification(false);
    c.Get("/x.zip");
  });
  while (host->requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  host.reset();  // must not hang on the held answer
  t.join();
}
