// Downloads from the fake code host: the archive address, status and transfer failures, cancel
// and stall, certificate checks, resuming cut downloads, pins, the kept archives, and that
// nothing is left in the temporary folder.
#include <gtest/gtest.h>

#include <thread>

#include "env_var.h"
#include "fake_host.h"
#include "scratch.h"
#include "sources/download.h"
#include "sources/fetch.h"

using namespace std::chrono_literals;

namespace {

const std::string repo = "owner/project";

std::string projectArchive() {
  return fake::archiveOf("project-abc123", {{"README.md", "# project\n"},
                                            {"src/main.c", "int main() { return 0; }\n"},
                                            {"setup.sh", "#!/bin/sh\necho hi\n", 0755}});
}

class Fetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder of this test alone, so that a file left there shows.
    std::filesystem::create_directory(tmp);
    tmpdir.set(tmp.string());
  }
  void TearDown() override {
    EXPECT_EQ(treeOf(tmp), std::set<std::string>{}) << "a temporary file was left";
  }
  SourceFetch job(const std::string& ref, Transfer t = {}) {
    if (t.backoff == Transfer{}.backoff) t.backoff = 10ms;
    return {.repo = repo,
            .ref = ref,
            .dest = dest,
            .downloads = downloads,
            .cancel = &cancel,
            .log = [this](std::string_view line) { logged += line; },
            .t = t};
  }
  Failure get(const fake::Host& host, const std::string& ref, Transfer t = {}) {
    host.point();
    return fetch(job(ref, t));
  }
  std::filesystem::path part(const std::string& ref) const { return partFile(downloads, repo, ref); }

  Scratch s;
  std::filesystem::path tmp = s / "tmp";
  EnvVar tmpdir{"TMPDIR", std::nullopt};
  EnvVar cache{"XDG_CACHE_HOME", pathText(s / "cache")};
  std::filesystem::path dest = s / "build/project";
  std::filesystem::path downloads = s / "build/.downloads";
  CancelFlag cancel{false};
  std::string logged;
};

}  // namespace

TEST_F(Fetch, UnpacksTheArchiveOfTheRevision) {
  fake::Host host;
  host.archive(repo, "abc123", projectArchive());
  Failure e = get(host, "abc123");
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(treeOf(dest), (std::set<std::string>{"README.md", "src/", "src/main.c", "setup.sh"}));
  EXPECT_EQ(modeOf(dest / "setup.sh"), 0755u);
  ASSERT_EQ(host.requests(), 1u);
  fake::Seen r = host.seen()[0];
  EXPECT_EQ(r.target, "/owner/project/archive/abc123.zip");
  EXPECT_TRUE(r.headers.contains("User-Agent"));
}

TEST_F(Fetch, WorkingCopyIsLeftAlone) {
  fake::Host host;
  host.archive(repo, "abc123", projectArchive());
  std::filesystem::create_directories(dest / ".git");
  EXPECT_FALSE(get(host, "abc123"));
  EXPECT_EQ(host.requests(), 0u);
  EXPECT_EQ(treeOf(dest), std::set<std::string>{".git/"});

  // A ".git" file is no working copy.
  std::filesystem::remove(dest / ".git");
  writeFile(dest / ".git", "gitdir: elsewhere\n");
  EXPECT_FALSE(get(host, "abc123"));
  EXPECT_EQ(host.requests(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dest / "setup.sh"));
}

TEST_F(Fetch, StatusOtherThan200) {
  const struct {
    int status;
    const char* text;
  } cases[] = {{404, "404 Not Found"}, {500, "500 Internal Server Error"}, {403, "403 Forbidden"}};
  for (const auto& c : cases) {
    fake::Host host;
    host.archive(repo, "abc123", projectArchive(), {.status = c.status});
    Failure e = get(host, c.status == 404 ? "unknown" : "abc123");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "downloading owner/project: " + std::string(c.text));
    EXPECT_FALSE(std::filesystem::exists(dest));
  }
}

TEST_F(Fetch, Redirects) {
  fake::Host host;
  host.archive(repo, "three", projectArchive(), {.redirects = 3});
  host.archive(repo, "ten", projectArchive(), {.redirects = 10});
  host.archive(repo, "eleven", projectArchive(), {.redirects = 11});
  EXPECT_FALSE(get(host, "three"));
  EXPECT_TRUE(std::filesystem::exists(dest / "setup.sh"));
  std::filesystem::remove_all(dest);
  EXPECT_FALSE(get(host, "ten"));
  std::filesystem::remove_all(dest);
  Failure e = get(host, "eleven");
  ASSERT_TRUE(e);
  // A failed request is the client's error, without a prefix.
  EXPECT_EQ(e->text, "Maximum (10) redirects followed");
  EXPECT_FALSE(std::filesystem::exists(dest));
}

// Each hop is checked before it is made: a refused one is never connected to. 0.0.0.0 reaches this
// machine's own servers, so a hop that was made would show as a second request.
TEST_F(Fetch, RedirectsOnlyToHttpsOrBetweenLoopbackHosts) {
  fake::Host plain;
  fake::Host tls(fake::Host::Scheme::https);
  const std::string at = "/owner/project/archive/abc123.zip";
  plain.archive(repo, "abc123", projectArchive());
  tls.archive(repo, "abc123", projectArchive());
  auto port = [](const fake::Host& h) { return std::to_string(h.port()); };
  const struct {
    const char* what;
    const fake::Host& start;
    std::string to;
    bool followed;
  } cases[] = {
      {"loopback to loopback", plain, "http://localhost:" + port(plain) + at, true},
      {"to https", plain, "https://localhost:" + port(tls) + at, true},
      {"https to loopback http", tls, "http://127.0.0.1:" + port(plain) + at, true},
      {"plain http elsewhere", plain, "http://0.0.0.0:" + port(plain) + at, false},
      {"plain http elsewhere, from https", tls, "http://0.0.0.0:" + port(plain) + at, false},
      {"ftp", plain, "ftp://127.0.0.1:" + port(plain) + "/x", false},
      {"a file", plain, "file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dest);
    for (fake::Host* h : {&plain, &tls}) h->archive(repo, "moved", "", {.location = c.to});
    const size_t before = plain.requests() + tls.requests();
    c.start.point();
    Failure e = fetch(job("moved", {.trust = tls.certFile()}));
    const size_t made = plain.requests() + tls.requests() - before;
    if (c.followed) {
      EXPECT_FALSE(e) << c.what << ": " << e->text;
      EXPECT_EQ(made, 2u) << c.what;
      EXPECT_TRUE(std::filesystem::exists(dest / "setup.sh")) << c.what;
    } else {
      ASSERT_TRUE(e) << c.what;
      EXPECT_EQ(e->text, "refused to follow a redirect to " + c.to + ": not https") << c.what;
      EXPECT_EQ(made, 1u) << c.what;
      EXPECT_FALSE(std::filesystem::exists(dest)) << c.what;
    }
  }
}

// Cut at the same place on every try: the build fails after three retries, keeping what came.
TEST_F(Fetch, BodyCutInTheMiddle) {
  fake::Host host;
  std::string zip = projectArchive();
  host.archive(repo, "abc123", zip, {.cutAt = zip.size() / 2});
  Failure e = get(host, "abc123");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text.find("downloading owner/project: "), 0u) << e->text;
  EXPECT_NE(e->text.find("bytes remaining"), std::string::npos) << e->text;
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_EQ(host.requests(), 4u);
  EXPECT_EQ(std::filesystem::file_size(part("abc123")), zip.size() / 2);
}

TEST_F(Fetch, NotAnArchive) {
  fake::Host host;
  host.archive(repo, "empty", "");
  host.archive(repo, "junk", "<html>a login page</html>");
  for (const char* ref : {"empty", "junk"}) {
    Failure e = get(host, ref);
    ASSERT_TRUE(e) << ref;
    EXPECT_EQ(e->text, "Not a zip archive") << ref;
  }
  EXPECT_FALSE(std::filesystem::exists(dest));
}

TEST_F(Fetch, HostileArchiveStopsWithItsEntry) {
  fake::Host host;
  host.archive(repo, "abc123", fake::zipOf({{"project-abc123/ok.txt", "ok"}, {"project-abc123/../../evil", "x"}}));
  Failure e = get(host, "abc123");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "project-abc123/../../evil: a path outside the folder");
  EXPECT_EQ(treeOf(s.path()),
            (std::set<std::string>{"tmp/", "build/", "build/.downloads/", "build/project/", "build/project/ok.txt"}));
}

TEST_F(Fetch, NoServer) {
  int port;
  {
    fake::Host gone;
    port = gone.port();
  }
  EnvVar web("QUORVANE_WEB", "http://127.0.0.1:" + std::to_string(port) + "/");
  Failure e = fetch(job("abc123"));
  ASSERT_TRUE(e);
  EXPECT_NE(e->text.find("onnect"), std::string::npos) << e->text;
  EXPECT_EQ(e->text.find("downloading"), std::string::npos) << e->text;
}

TEST_F(Fetch, Stall) {
  // Nothing after part of the body, or no answer at all, on every try.
  for (fake::Fault f : {fake::Fault{.stallAt = 100}, fake::Fault{.delay = 20s}}) {
    fake::Host host;
    host.archive(repo, "abc123", projectArchive(), f);
    Failure e = get(host, "abc123", {.stall = 1s});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "downloading owner/project: stalled: no data for 1 seconds");
    EXPECT_EQ(host.requests(), 4u);
  }
}

TEST_F(Fetch, SlowButMovingIsNoStall) {
  fake::Host host;
  std::string zip = projectArchive();
  host.archive(repo, "abc123", zip, {.chunk = zip.size() / 4 + 1, .pace = 600ms});
  Failure e = get(host, "abc123", {.stall = 1s});
  EXPECT_FALSE(e) << e->text;
}

TEST_F(Fetch, CancelAbortsWithinASecond) {
  // While the body trickles in, and while the server has not answered yet.
  for (fake::Fault f : {fake::Fault{.chunk = 1024, .pace = 50ms}, fake::Fault{.delay = 20s}}) {
    fake::Host host;
    host.archive(repo, "abc123", std::string(1 << 20, 'z'), f);
    host.point();
    cancel = false;
    std::chrono::steady_clock::time_point raised;
    std::thread canceller([&] {
      while (host.requests() == 0) std::this_thread::sleep_for(5ms);
      std::this_thread::sleep_for(300ms);
      raised = std::chrono::steady_clock::now();
      cancel = true;
    });
    Failure e = fetch(job("abc123"));
    auto returned = std::chrono::steady_clock::now();
    canceller.join();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "downloading owner/project: cancelled");
    EXPECT_LT(returned - raised, 1s);
    EXPECT_FALSE(std::filesystem::exists(dest));
  }
}

TEST_F(Fetch, CertificateIsVerified) {
  fake::Host host(fake::Host::Scheme::https);
  host.archive(repo, "abc123", projectArchive());
  Failure e = get(host, "abc123");
  ASSERT_TRUE(e);
  EXPECT_NE(e->text.find("certificate"), std::string::npos) << e->text;
  EXPECT_EQ(e->text.find("downloading"), std::string::npos) << e->text;
  EXPECT_EQ(host.requests(), 0u);

  e = get(host, "abc123", {.trust = host.certFile()});
  ASSERT_FALSE(e) << e->text;
  EXPECT_TRUE(std::filesystem::exists(dest / "setup.sh"));
}
