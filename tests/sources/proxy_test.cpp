// Proxies: libcurl's variables against a small forward proxy on 127.0.0.1, and Windows' proxy
// setting in libcurl's terms.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "env_var.h"
#include "fake_host.h"
#include "scratch.h"
#include "sources/fetch.h"
#include "sources/proxy.h"

namespace {

// Forwards each plain-HTTP request it is sent ("GET http://host:port/path") to its host.
class ForwardProxy {
 public:
  ForwardProxy() {
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the checks below, so a request answered with 400 or 502 counts too.
      ++forwarded;
      const std::string prefix = "http://";
      std::string target = req.target;
      if (!target.starts_with(prefix)) {
        res.status = 400;
        return;
      }
      size_t slash = target.find('/', prefix.size());
      httplib::Client to(target.substr(0, slash));
      auto got = to.Get(target.substr(slash));
      if (!got) {
        res.status = 502;
        return;
      }
      res.status = got->status;
      res.set_content(got->body, "application/zip");
    });
    // Binding comes before the thread starts, so the port is known by the time address() can be
    // called.
    port = server.bind_to_any_port("127.0.0.1");
    loop = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ForwardProxy() {
    // Stopping ends the listening loop; without it the join would wait forever, and a thread left
    // unjoined would terminate the program.
    server.stop();
    loop.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Atomic because the handler runs on the server's threads while the test reads it.
  std::atomic<int> forwarded{0};

 private:
  httplib::Server server;
  int port = 0;
  std::thread loop;
};

}  // namespace

TEST(Proxy, VariablesAreHonoured) {
  fake::Host host;
  host.archive("owner/project", "abc123", fake::archiveOf("project-abc123", {{"README.md", "hi\n"}}));
  host.point();
  ForwardProxy proxy;
  Scratch s;
  EnvVar cache("XDG_CACHE_HOME", pathText(s / "cache"));
  EnvVar httpProxy("http_proxy", proxy.address());
  EnvVar noProxy("no_proxy", std::nullopt);
  auto get = [&](const std::string& into) {
    return fetch({.repo = "owner/project", .ref = "abc123", .dest = s / into, .downloads = s / ".downloads"});
  };
  Failure e = get("through");
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(readFile(s / "through/README.md"), "hi\n");
  EXPECT_EQ(proxy.forwarded, 1);
  EXPECT_EQ(host.requests(), 1u);

  // The proxy's count stays at 1 while the host's rises to 2: the second fetch did reach the host,
  // but directly.
  noProxy.set("127.0.0.1");
  e = get("around");
  ASSERT_FALSE(e) << e->text;
  EXPECT_EQ(proxy.forwarded, 1);
  EXPECT_EQ(host.requests(), 2u);
}

TEST(Proxy, WindowsSettingInLibcurlsTerms) {
  const struct {
    const char* list;
    // Expected of the last row: "*.corp.example" loses its star, "intranet" is kept, and "<local>"
    // and "10.*" add no entry beyond the three loopback names.
    const char* bypass;
    // Picks among per-scheme entries: "http=web:80;https=secure:443" gives secure for https and
    // web for http.
    const char* scheme;
    const char* proxy;  // empty: none
    const char* noProxy;
  } cases[] = {
      {"proxy:8080", "", "https", "http://proxy:8080", "localhost,127.0.0.1,::1"},
      {"http=web:80;https=secure:443", "", "https", "http://secure:443", "localhost,127.0.0.1,::1"},
      {"http=web:80;https=secure:443", "", "http", "http://web:80", "localhost,127.0.0.1,::1"},
      {"ftp=files:21", "", "https", "", ""},
      {"", "", "https", "", ""},
      {"socks=s:1080 proxy:3128", "", "https", "http://proxy:3128", "localhost,127.0.0.1,::1"},
      {"https://tls-proxy:443", "", "https", "https://tls-proxy:443", "localhost,127.0.0.1,::1"},
      {"proxy:8080", "<local>;*.corp.example; intranet 10.*", "https", "http://proxy:8080",
       "localhost,127.0.0.1,::1,.corp.example,intranet"},
  };
  for (const auto& c : cases) {
    auto p = proxyFromSetting(c.list, c.bypass, c.scheme);
    if (*c.proxy == '\0') {
      EXPECT_FALSE(p) << c.list;
      continue;
    }
    // Ends the test on an empty result, which the lines below would otherwise dereference.
    ASSERT_TRUE(p) << c.list;
    EXPECT_EQ(p->proxy, c.proxy) << c.list;
    EXPECT_EQ(p->noProxy, c.noProxy) << c.list;
  }
}
