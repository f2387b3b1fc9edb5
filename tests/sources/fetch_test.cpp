// Downloads from the fake code host: the archive address, status and transfer failures, cancel
// and stall, certificate checks, resuming cut downloads, pins, the kept archives, and that
// nothing is left in the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <thread>

#include "env_var.h"
#include "fake_host.h"
#include "scratch.h"
#include "sources/download.h"
#include "sources/fetch.h"
#include "sources/sha256.h"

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
  void TearDown() override { EXPECT_EQ(treeOf(tmp), std::set<std::string>{}) << "a temporary file was left"; }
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

namespace {

std::string bigArchive(const std::string& top, char fill) {
  std::string noise;
  std::mt19937 gen(fill);
  for (int i = 0; i < 300000; ++i) noise += char('a' + gen() % 26);
  return fake::archiveOf(top, {{"data.bin", noise, 0644}, {"fill.txt", std::string(1000, fill)}});
}

std::string sha256Of(const std::string& bytes) {
  Sha256 h;
  h.add(bytes);
  return h.hex();
}

const std::string commitA = "0123456789abcdef0123456789abcdef01234567";
const std::string commitB = "1123456789abcdef0123456789abcdef01234567";
const std::string commitC = "2123456789abcdef0123456789abcdef01234567";

}  // namespace

// A cut connection is retried, each try asking only for what is missing.
TEST_F(Fetch, CutDownloadResumesWithRangeAndIfRange) {
  fake::Host host;
  std::string zip = bigArchive("project-abc123", 'a');
  host.archive(repo, "abc123", zip, {.cutAt = zip.size() / 2, .times = 1});
  Failure e = get(host, "abc123");
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(readFile(dest / "fill.txt"), std::string(1000, 'a'));
  ASSERT_EQ(host.requests(), 2u);
  fake::Seen again = host.seen()[1];
  EXPECT_EQ(again.headers["Range"], "bytes=" + std::to_string(zip.size() / 2) + "-");
  EXPECT_EQ(again.headers["If-Range"], "\"" + std::to_string(std::hash<std::string>{}(zip)) + "\"");
  EXPECT_EQ(host.sent(), zip.size());
  // Done with: nothing of it is left but the record of what was unpacked.
  EXPECT_EQ(treeOf(downloads), std::set<std::string>{unpackRecordName(repo)});
}

// A build that ends with a cut download (here after every retry failed) leaves the partial
// file; the next build asks for the rest, by Last-Modified when there is no ETag.
TEST_F(Fetch, NextBuildResumesThePartialFile) {
  for (bool etag : {true, false}) {
    std::filesystem::remove_all(s / "build");
    fake::Host host;
    std::string zip = bigArchive("project-abc123", 'b');
    fake::Fault f{.cutAt = zip.size() / 3, .noEtag = !etag};
    if (!etag) f.lastModified = "Wed, 30 Dec 2026 10:00:00 GMT";
    host.archive(repo, "abc123", zip, f);
    ASSERT_TRUE(get(host, "abc123"));
    EXPECT_EQ(std::filesystem::file_size(part("abc123")), zip.size() / 3);
    f.cutAt = SIZE_MAX;
    host.archive(repo, "abc123", zip, f);
    const size_t before = host.sent();
    Failure e = get(host, "abc123");
    ASSERT_FALSE(e) << e->text;
    EXPECT_EQ(host.sent() - before, zip.size() - zip.size() / 3) << etag;
    if (!etag) {
      EXPECT_EQ(host.seen().back().headers["If-Range"], f.lastModified);
    }
    EXPECT_EQ(readFile(dest / "fill.txt"), std::string(1000, 'b'));
  }
}

// What the next try finds or is answered cannot be trusted: it starts again from zero, and the
// tree is the new archive's alone.
TEST_F(Fetch, BadResumeStartsAgainFromZero) {
  const struct {
    const char* what;
    fake::Fault second;
    bool changed;  // the archive is another one by the next build
  } cases[] = {
      {"a 200 where 206 was asked", {.wholeOnly = true}, false},
      {"the wrong Content-Range", {.times = 1, .contentRange = "bytes 0-99/100"}, false},
      {"the ETag changed", {}, true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(s / "build");
    fake::Host host;
    std::string first = bigArchive("project-abc123", 'c');
    host.archive(repo, "abc123", first, {.cutAt = first.size() / 2});
    ASSERT_TRUE(get(host, "abc123")) << c.what;
    std::string next = c.changed ? bigArchive("project-abc123", 'd') : first;
    host.archive(repo, "abc123", next, c.second);
    Failure e = get(host, "abc123");
    ASSERT_FALSE(e) << c.what << ": " << e->text;
    EXPECT_EQ(readFile(dest / "fill.txt"), std::string(1000, c.changed ? 'd' : 'c')) << c.what;
    EXPECT_EQ(treeOf(dest), (std::set<std::string>{"data.bin", "fill.txt"})) << c.what;
    EXPECT_NE(logged.find(sha256Of(next)), std::string::npos) << c.what;
  }
}

// A partial file longer than the archive, one without its record, and one for another address
// are removed, and the archive comes whole.
TEST_F(Fetch, PartialFileThatCannotBeResumed) {
  fake::Host host;
  std::string zip = bigArchive("project-abc123", 'e');
  host.archive(repo, "abc123", zip);
  const std::string url = host.web() + repo + "/archive/abc123.zip";
  const struct {
    const char* what;
    std::string part, record;
  } cases[] = {
      {"longer", zip + "tail",
       R"({"url":")" + url + R"(","validator":"\"x\"","length":)" + std::to_string(zip.size()) + "}"},
      {"no record", zip.substr(0, 1000), ""},
      {"another address", zip.substr(0, 1000), R"({"url":"http://elsewhere/","validator":"\"x\"","length":0})"},
      {"a broken record", zip.substr(0, 1000), "{"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(s / "build");
    writeFile(part("abc123"), c.part);
    if (!c.record.empty()) writeFile(std::filesystem::path(part("abc123")) += ".json", c.record);
    const size_t before = host.requests();
    Failure e = get(host, "abc123");
    ASSERT_FALSE(e) << c.what << ": " << e->text;
    EXPECT_EQ(readFile(dest / "fill.txt"), std::string(1000, 'e')) << c.what;
    EXPECT_FALSE(host.seen().back().headers.contains("Range")) << c.what;
    EXPECT_EQ(host.requests() - before, 1u) << c.what;
  }
}

// Killed once the download was whole: the next build confirms it with its last byte.
TEST_F(Fetch, WholePartialFileIsConfirmedByOneByte) {
  fake::Host host;
  std::string zip = bigArchive("project-abc123", 'f');
  host.archive(repo, "abc123", zip, {.cutAt = zip.size() / 2});
  ASSERT_TRUE(get(host, "abc123"));
  writeFile(part("abc123"), zip);
  host.archive(repo, "abc123", zip);
  const size_t before = host.sent();
  Failure e = get(host, "abc123");
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(host.sent() - before, 1u);
  EXPECT_EQ(host.seen().back().headers["Range"], "bytes=" + std::to_string(zip.size() - 1) + "-");
  EXPECT_NE(logged.find(sha256Of(zip)), std::string::npos);
}

TEST_F(Fetch, ShaIsLoggedAndThePinChecked) {
  fake::Host host;
  std::string zip = projectArchive();
  host.archive(repo, commitA, zip);
  const std::string sha = sha256Of(zip);

  SourceFetch f = job(commitA);
  f.sha256 = std::string(64, '0');
  host.point();
  SourceFailure e = fetch(f);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cause, SourceError::check);
  EXPECT_EQ(e->text, "The archive of owner/project (" + commitA +
                         ") has a SHA-256 that differs from the pinned one, so none of it was unpacked.");
  EXPECT_EQ(logged, "SHA-256 of owner/project (" + commitA + "): " + sha + "\n");
  EXPECT_FALSE(std::filesystem::exists(dest));
  // A wrong pin is never kept, nor left to resume.
  EXPECT_EQ(treeOf(s / "cache"), std::set<std::string>{});
  EXPECT_EQ(treeOf(downloads), std::set<std::string>{});

  // Pins are written in either case.
  for (char& ch : f.sha256 = sha) ch = char(std::toupper(ch));
  e = fetch(f);
  ASSERT_FALSE(e) << e->text;
  EXPECT_TRUE(std::filesystem::exists(dest / "setup.sh"));
}

// A commit's archive is kept: building again unpacks it without asking the host; one cut short
// or changed in the cache is fetched again. Branches and tags always are.
TEST_F(Fetch, CommitArchivesAreKept) {
  fake::Host host;
  std::string zip = projectArchive();
  host.archive(repo, commitA, zip);
  host.archive(repo, "main", zip);
  ASSERT_FALSE(get(host, commitA));
  ASSERT_EQ(host.requests(), 1u);
  const std::filesystem::path kept = s / "cache/quorvane/archives" /
                                     ("owner-project@" + commitA + "-" + sha256Of(zip) + ".zip");
  ASSERT_EQ(readFile(kept), zip);
  std::filesystem::remove_all(dest);
  logged.clear();
  ASSERT_FALSE(get(host, commitA));
  EXPECT_EQ(host.requests(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dest / "setup.sh"));
  EXPECT_NE(logged.find("kept from an earlier download"), std::string::npos) << logged;

  for (std::string damaged : {zip.substr(0, zip.size() / 2), "X" + zip.substr(1)}) {
    writeFile(kept, damaged);
    const size_t before = host.requests();
    ASSERT_FALSE(get(host, commitA));
    EXPECT_EQ(host.requests(), before + 1);
    EXPECT_EQ(readFile(kept), zip);
  }

  const size_t before = host.requests();
  ASSERT_FALSE(get(host, "main"));
  ASSERT_FALSE(get(host, "main"));
  EXPECT_EQ(host.requests(), before + 2);
}

// Try again after a failed setup: the kept archive is unpacked over the source as the setup left
// it, and only what the setup changed is written again. The kept archive's check is noted beside it.
TEST_F(Fetch, TryAgainWritesOnlyWhatTheSetupChanged) {
  fake::Host host;
  std::string zip = projectArchive();
  host.archive(repo, commitA, zip);
  ASSERT_FALSE(get(host, commitA));
  // As a record written a tick after the files it names.
  std::filesystem::last_write_time(downloads / unpackRecordName(repo),
                                   std::filesystem::file_time_type::clock::now() + 2s);
  const std::filesystem::path kept = s / "cache/quorvane/archives" /
                                     ("owner-project@" + commitA + "-" + sha256Of(zip) + ".zip");
  EXPECT_TRUE(std::filesystem::exists(kept.string() + ".checked"));
  struct stat before {};
  ASSERT_EQ(::stat((dest / "README.md").c_str(), &before), 0);
  writeFile(dest / "src/main.c", "int main() { return 1; }\n");
  writeFile(dest / "build.log", "the setup's own");
  ASSERT_FALSE(get(host, commitA));
  EXPECT_EQ(host.requests(), 1u);
  EXPECT_EQ(readFile(dest / "src/main.c"), "int main() { return 0; }\n");
  EXPECT_EQ(readFile(dest / "build.log"), "the setup's own");
  struct stat after {};
  ASSERT_EQ(::stat((dest / "README.md").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(Fetch, TheLastTwoCommitsAreKept) {
  fake::Host host;
  for (const std::string& c : {commitA, commitB, commitC}) {
    host.archive(repo, c, fake::archiveOf("project-" + c, {{"which", c}}));
    ASSERT_FALSE(get(host, c));
    // Times of use a second apart, whatever the file system's resolution.
    for (const auto& k : std::filesystem::directory_iterator(s / "cache/quorvane/archives"))
      std::filesystem::last_write_time(k.path(), std::filesystem::last_write_time(k.path()) - 2s);
  }
  std::set<std::string> commits;
  for (const auto& k : std::filesystem::directory_iterator(s / "cache/quorvane/archives"))
    commits.insert(k.path().filename().string().substr(14, 40));
  EXPECT_EQ(commits, (std::set<std::string>{commitB, commitC}));
}

TEST_F(Fetch, ProgressOfTheDownloadAndTheUnpacking) {
  fake::Host host;
  std::string zip = bigArchive("project-abc123", 'g');
  // Six chunks a quarter of a second apart: the samples span well over the half second a rate needs.
  host.archive(repo, "abc123", zip, {.chunk = 32 * 1024, .pace = 250ms});
  std::vector<Progress> seen;
  SourceFetch f = job("abc123");
  f.watch = [&](const Progress& p) { seen.push_back(p); };
  host.point();
  ASSERT_FALSE(fetch(f));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_FALSE(seen.front().unpacking);
  EXPECT_EQ(seen.front().total, zip.size());
  auto lastDownload = std::find_if(seen.rbegin(), seen.rend(), [](const Progress& p) { return !p.unpacking; });
  EXPECT_EQ(lastDownload->done, zip.size());
  EXPECT_GT(lastDownload->rate, 0);
  EXPECT_TRUE(seen.back().unpacking);
  EXPECT_EQ(seen.back().done, 2u);
  EXPECT_EQ(seen.back().total, 2u);
}

// What earlier downloads left: in the temporary folder, and partial files of other sources.
TEST_F(Fetch, SweepLeavesOnlyWhatCanBeResumed) {
  writeFile(tmp / "recomp-123456.zip", "old");
  writeFile(tmp / "recomp-notes.zip", "not ours");
  writeFile(part("abc123"), "part");
  writeFile(std::filesystem::path(part("abc123")) += ".json", "{}");
  writeFile(part("old"), "part");
  writeFile(std::filesystem::path(part("old")) += ".json", "{}");
  writeFile(part("lonely"), "part without its record");
  sweepDownloads(downloads, {{repo, "abc123"}, {repo, "lonely"}});
  EXPECT_EQ(treeOf(tmp), std::set<std::string>{"recomp-notes.zip"});
  EXPECT_EQ(treeOf(downloads),
            (std::set<std::string>{"owner-project@abc123.zip.part", "owner-project@abc123.zip.part.json"}));
  std::filesystem::remove(tmp / "recomp-notes.zip");
}
