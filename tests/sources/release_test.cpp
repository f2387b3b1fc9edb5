// The release check: which release is offered, and that every failure offers nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_host.h"
#include "env_var.h"
#include "samples.h"
#include "scratch.h"
#include "sources/release.h"

using namespace std::chrono_literals;

namespace {

const std::string running = "v0.1.0-alpha.1";

std::string release(const std::string& tag, bool draft = false, const std::string& url = "") {
  std::string page = url.empty() ? "https://example.com/o/p/releases/tag/" + tag : url;
  return R"({"tag_name":")" + tag + R"(","html_url":")" + page + R"(","draft":)" + (draft ? "true" : "false") +
         R"(,"name":null,"assets":[]})";
}

std::string list(const std::vector<std::string>& releases) {
  std::string out = "[";
  for (size_t i = 0; i < releases.size(); ++i) out += (i ? "," : "") + releases[i];
  return out + "]";
}

// The saved answers go to a cache folder of the test's own.
class Latest : public ::testing::Test {
 protected:
  Scratch s;
  EnvVar cache{"XDG_CACHE_HOME", pathText(s.path())};
};

}  // namespace

TEST(Newer, Table) {
  const struct {
    const char* what;
    std::string list;
    const char* tag;
  } cases[] = {
      {"same tag", list({release(running), release("v0.0.9")}), ""},
      {"later tag", list({release("v0.1.0-alpha.2"), release(running)}), "v0.1.0-alpha.2"},
      {"earlier tag", list({release("v0.0.9")}), "v0.0.9"},
      {"letter case", list({release("V0.1.0-alpha.1")}), "V0.1.0-alpha.1"},
      {"draft first, then this", list({release("v0.2.0", true), release(running)}), ""},
      {"draft first, then another", list({release("v0.2.0", true), release("v0.0.9")}), "v0.0.9"},
      {"only the first published counts", list({release(running), release("v9")}), ""},
      {"all drafts", list({release("a", true), release("b", true), release("c", true)}), ""},
      {"empty list", "[]", ""},
      {"invalid JSON", "[{\"tag_name\":", ""},
      {"an object, not a list", release("v9"), ""},
      {"not objects", "[1,2]", ""},
      {"a tag that is no text", R"([{"tag_name":9,"html_url":"https://x/"}])", ""},
      {"keys in other letter case", R"([{"Tag_Name":"v9","HTML_URL":"https://x/9","Draft":false}])", "v9"},
      {"missing draft reads as false", R"([{"tag_name":"v9","html_url":"https://x/9"}])", "v9"},
      {"null values", R"([{"tag_name":"v9","html_url":"https://x/9","draft":null,"body":null}])", "v9"},
      // The page is handed to the system's opener: only a web page over https is offered.
      {"plain http page", list({release("v9", false, "http://example.com/v9")}), ""},
      {"a local file", list({release("v9", false, "file:///etc/passwd")}), ""},
      {"a program", list({release("v9", false, "calc.exe")}), ""},
      {"no page", R"([{"tag_name":"v9"}])", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(newer(c.list, running).tag, c.tag) << c.what;
  Offer o = newer(list({release("v9", false, "https://example.com/r/v9")}), running);
  EXPECT_EQ(o.url, "https://example.com/r/v9");
}

// The header shows the tag on one line: a tag that cannot be shown so, or that holds invisible
// characters and could look like another, offers nothing.
TEST(Newer, TagsTheHeaderCanShow) {
  std::string e64;
  for (int i = 0; i < 64; ++i) e64 += "\xc3\xa9";
  const struct {
    const char* what;
    std::string tag;
    bool offered;
  } cases[] = {
      {"no tag", "", false},
      {"64 characters", std::string(64, 'v'), true},
      {"65 characters", std::string(65, 'v'), false},
      {"64 two-byte characters", e64, true},
      {"65 two-byte characters", e64 + "\xc3\xa9", false},
      {"a megabyte", std::string(1 << 20, 'v'), false},
      {"a line feed", "v1\nv2", false},
      {"a tab", "v1\tbeta", false},
      {"an escape", "v1\x1b[31m", false},
      {"a delete", "v1\x7f", false},
      {"a C1 control", "v1\xc2\x85", false},
      {"a NUL", std::string("v1\0", 3), false},
      {"the running version and a zero-width space", running + "\xe2\x80\x8b", false},
      {"a zero-width joiner",
       "v\xe2\x80\x8d"
       "1.0",
       false},
      {"a byte-order mark", "\xef\xbb\xbfv1.0", false},
      {"a right-to-left override", "v1.0\xe2\x80\xae", false},
      {"a soft hyphen",
       "v1.\xc2\xad"
       "0",
       false},
      {"a line separator", "v1\xe2\x80\xa8v2", false},
      {"other Unicode", "v1.0-\xce\xb2\xe2\x80\x94rc", true},
  };
  for (const auto& c : cases) {
    nlohmann::json list = nlohmann::json::array({{{"tag_name", c.tag}, {"html_url", "https://example.com/r"}}});
    Offer o = newer(list.dump(), running);
    EXPECT_EQ(o.tag, c.offered ? c.tag : "") << c.what;
    EXPECT_EQ(o.url, c.offered ? "https://example.com/r" : "") << c.what;
  }
}

// The code host's list as it answers it: the newest release first, a pre-release among them.
TEST(Newer, ReleaseListOfTheCodeHost) {
  const std::string bytes = readFile(fixture("releases/cobalt-verge-recomp.json"));
  ASSERT_FALSE(bytes.empty());
  const std::string page = "https://github.com/quorvane/cobalt-verge-recomp/releases/tag/v0.2.0-rc.1";
  const struct {
    const char* version;
    const char* tag;
    std::string url;
  } cases[] = {
      {"v0.1.0", "v0.2.0-rc.1", page},
      {"v0.1.0-alpha.1", "v0.2.0-rc.1", page},
      {"v0.2.0-rc.1", "", ""},
  };
  for (const auto& c : cases) {
    Offer o = newer(bytes, c.version);
    EXPECT_EQ(o.tag, c.tag) << c.version;
    EXPECT_EQ(o.url, c.url) << c.version;
  }
}

TEST(Newer, ReleaseListsOfOtherProjects) {
  const std::filesystem::path dir = peerFolder("releases");
  if (dir.empty()) GTEST_SKIP() << peerMissing("releases");
  const struct {
    const char* file;
    const char* version;
    const char* tag;
    const char* url;
  } cases[] = {
      {"phpvms_releases_prerelease.json", running.c_str(), "v7.0.0-beta",
       "https://github.com/nabeelio/phpvms/releases/tag/v7.0.0-beta"},
      {"phpvms_releases_prerelease.json", "v7.0.0-beta", "", ""},
      {"setup-licensed_releases.json", running.c_str(), "2.15.2",
       "https://github.com/github/licensed/releases/tag/2.15.2"},
      {"setup-licensed_releases.json", "2.15.2", "", ""},
      {"grab-github-release_releases.json", "v0.0.5", "v0.0.6",
       "https://github.com/prantlf/v-jsonlint/releases/tag/v0.0.6"},
      // The draft v0.2.0 is passed over; the published v0.2.0-alpha has no page to offer.
      {"download-github-release_draft_prerelease_minimal.json", "v0.2.0-alpha", "", ""},
      {"download-github-release_draft_prerelease_minimal.json", "v0.2.0", "", ""},
  };
  for (const auto& c : cases) {
    std::string bytes = readFile(dir / c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    Offer o = newer(bytes, c.version);
    EXPECT_EQ(o.tag, c.tag) << c.file << " " << c.version;
    EXPECT_EQ(o.url, c.url) << c.file << " " << c.version;
  }
}

TEST_F(Latest, AsksTheListOfTheRepository) {
  fake::Host host;
  host.releases("owner/project", list({release("v0.2.0", true), release("v0.1.0")}));
  host.point();
  Offer o = latest("owner/project", running);
  EXPECT_EQ(o.tag, "v0.1.0");
  EXPECT_EQ(o.url, "https://example.com/o/p/releases/tag/v0.1.0");
  ASSERT_EQ(host.requests(), 1u);
  fake::Seen r = host.seen()[0];
  EXPECT_EQ(r.target, "/repos/owner/project/releases?per_page=5");
  EXPECT_TRUE(r.headers.contains("User-Agent"));
  EXPECT_EQ(latest("owner/project", "v0.1.0").tag, "");
}

TEST_F(Latest, FailuresOfferNothing) {
  const std::string good = list({release("v9")});
  const struct {
    const char* what;
    std::string body;
    fake::Fault fault;
  } cases[] = {
      {"403", good, {.status = 403}},
      {"404", good, {.status = 404}},
      {"500", good, {.status = 500}},
      {"invalid JSON", "{not json", {}},
      {"cut in the middle", good, {.cutAt = good.size() / 2}},
  };
  for (const auto& c : cases) {
    fake::Host host;
    host.releases("owner/project", c.body, c.fault);
    host.point();
    Offer o = latest("owner/project", running);
    EXPECT_EQ(o.tag, "") << c.what;
    EXPECT_EQ(o.url, "") << c.what;
  }
  // A rate limit is no news, with a line for the installer's log.
  for (int status : {403, 429}) {
    fake::Host host;
    host.releases("owner/project", good, {.status = status});
    host.point();
    EXPECT_EQ(latest("owner/project", running).log,
              "release check: the code host answered " + std::to_string(status) + ", no news this time");
  }
  fake::Host tls(fake::Host::Scheme::https);  // a certificate nobody trusts
  tls.releases("owner/project", good);
  tls.point();
  EXPECT_EQ(latest("owner/project", running).tag, "");
}

// Five releases fit in a few kilobytes: past 1 MB the answer is read no further.
TEST_F(Latest, AnswersPastAMegabyteOfferNothing) {
  const size_t limit = 1 << 20;
  const std::string good = list({release("v9")});
  const struct {
    size_t size;
    bool offered;
  } cases[] = {{limit - 1, true}, {limit, true}, {limit + 1, false}, {64 * limit, false}};
  for (const auto& c : cases) {
    fake::Host host;
    host.releases("owner/project", good + std::string(c.size - good.size(), ' '));
    host.point();
    EXPECT_EQ(latest("owner/project", running).tag, c.offered ? "v9" : "") << c.size;
  }
}

// Between three and eight seconds: an answer after three is taken, one after eight is not,
// although it comes; nor is a body that would take longer than that to arrive.
TEST_F(Latest, SlowServerGivesUpAfterFiveSeconds) {
  fake::Host host;
  host.point();
  std::string body = list({release("v9")});
  host.releases("owner/project", body, {.delay = 3s});
  EXPECT_EQ(latest("owner/project", running).tag, "v9");

  host.releases("owner/project", body, {.delay = 8s});
  EXPECT_EQ(latest("owner/project", running).tag, "");
  EXPECT_EQ(host.requests(), 2u);  // asked, and given up on

  // The limit covers the whole exchange, the body too (another list: the saved one would be
  // answered with a 304 at once).
  host.releases("owner/project", list({release("v10")}), {.chunk = 1, .pace = 1s});
  EXPECT_EQ(latest("owner/project", running).tag, "");
  EXPECT_EQ(host.requests(), 3u);
}

// The answer is saved with its ETag: the next check asks with If-None-Match, and a 304 offers
// what the saved answer offers. A cut answer is never saved.
TEST_F(Latest, NotModifiedReusesTheSavedAnswer) {
  fake::Host host;
  const std::string good = list({release("v0.3.0")});
  host.releases("owner/project", good, {.cutAt = good.size() / 2});
  host.point();
  EXPECT_EQ(latest("owner/project", running).tag, "");
  host.releases("owner/project", good);
  EXPECT_EQ(latest("owner/project", running).tag, "v0.3.0");
  EXPECT_FALSE(host.seen()[1].headers.contains("If-None-Match"));
  const size_t sent = host.sent();
  Offer o = latest("owner/project", running);
  EXPECT_EQ(o.tag, "v0.3.0");
  EXPECT_EQ(o.url, "https://example.com/o/p/releases/tag/v0.3.0");
  EXPECT_FALSE(host.seen()[2].headers["If-None-Match"].empty());
  EXPECT_EQ(host.sent(), sent);  // answered with a 304, no body

  // Another list, another ETag: the new answer wins.
  host.releases("owner/project", list({release("v0.4.0")}));
  EXPECT_EQ(latest("owner/project", running).tag, "v0.4.0");
}
