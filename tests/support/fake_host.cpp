// fake_host.cpp: the fake code host: a cpp-httplib server on an ephemeral loopback port.
#include "fake_host.h"

#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "env_var.h"
#include "scratch.h"

namespace fake {

namespace {

// Serves prepared bodies over HTTP or HTTPS, while zipOf and archiveOf build ZIP bytes in memory.
// Host starts a server thread, and a GET goes to Impl::answer, which logs it, looks up a route or
// a file in the served folder, applies the route's fault, settles ETag and Range, and streams the
// body. Tests and server threads share the routes, folder, log and byte count under one mutex.
// Waiting answers sleep on a condition variable that the destructor wakes before it joins the
// thread. A failed setup step throws through check.
void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("fake host: " + what);
}

}  // namespace

std::string zipOf(const std::vector<Entry>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  check(src != nullptr, "zip buffer");
  // zip_close drops the archive's reference to the source; this extra one keeps the buffer alive
  // so the finished bytes can be read back.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  check(za != nullptr, "zip open");
  for (const Entry& e : entries) {
    bool folder = e.name.ends_with("/");
    zip_int64_t i;
    if (folder) {
      i = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // libzip does not copy the data here and reads it only in zip_close, so the entries must
      // stay unchanged until then.
      zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
      check(s != nullptr, "zip entry source");
      i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
      // zip_file_add takes over the source only when it succeeds.
      if (i < 0) zip_source_free(s);
    }
    check(i >= 0, std::string("zip add ") + e.name + ": " + zip_strerror(za));
    // A Unix mode sits in the upper 16 bits, so 0100644 (0x81A4) becomes 0x81A40000; an MS-DOS
    // attribute byte stays in the low bits.
    uint32_t attr = e.made == unixMade ? e.mode << 16 : e.mode;
    check(zip_file_set_external_attributes(za, uint64_t(i), 0, e.made, attr) == 0, "zip attributes");
    if (e.store) check(zip_set_file_compression(za, uint64_t(i), ZIP_CM_STORE, 0) == 0, "zip store");
  }
  check(zip_close(za) == 0, std::string("zip close: ") + zip_strerror(za));
  check(zip_source_open(src) == 0, "zip reopen");
  std::string out;
  char buf[65536];
  for (zip_int64_t n; (n = zip_source_read(src, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

std::string archiveOf(const std::string& top, const std::vector<File>& files) {
  std::vector<File> sorted = files;
  std::sort(sorted.begin(), sorted.end(), [](const File& a, const File& b) { return a.path < b.path; });
  std::vector<Entry> entries{{top + "/", "", 040755}};
  std::set<std::string> made;
  for (const File& f : sorted) {
    // Each "/" ends one parent folder: "a/b/c.txt" yields "a/" and then "a/b/", outermost first.
    // The set keeps a folder shared by several files from being entered twice.
    for (size_t slash = f.path.find('/'); slash != std::string::npos; slash = f.path.find('/', slash + 1)) {
      std::string folder = f.path.substr(0, slash + 1);
      if (made.insert(folder).second) entries.push_back({top + "/" + folder, "", 040755});
    }
    // A link gets 0120777 whatever its permission bits; anything else becomes a regular file, so
    // 0755 is stored as 0100755.
    bool link = (f.mode & 0170000) == 0120000;
    entries.push_back({top + "/" + f.path, f.data, link ? 0120777 : 0100000 | (f.mode & 07777)});
  }
  return zipOf(entries);
}

// The body is shared, so an answer still streaming keeps its bytes when serve() replaces the
// route.
struct Route {
  std::shared_ptr<const std::string> body;  // or, when null, the file
  std::filesystem::path file;
  Fault fault;
  std::string type;
  int answered = 0;  // answers given, for Fault::times
};

struct Host::Impl {
  Scheme scheme;
  std::optional<Scratch> certs;    // the https host's certificate and key
  std::optional<EnvVar> web, api;  // while the host is pointed at
  std::unique_ptr<httplib::Server> server;
  std::thread loop;
  int port = 0;

  mutable std::mutex mu;
  std::condition_variable wake;
  bool stopping = false;                // mu
  std::map<std::string, Route> routes;  // mu
  std::filesystem::path folder;         // mu
  std::vector<Seen> seen;               // mu
  size_t sent = 0;                      // mu

  // Waits `d`, or until the host stops; false when it stops.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mu);
    // wait_for returns the predicate's value, hence the negation. The predicate is also tested
    // before sleeping, so a stop that came earlier is not missed.
    return !wake.wait_for(lock, d, [&] { return stopping; });
  }
  void holdUntilStop() {
    std::unique_lock lock(mu);
    wake.wait(lock, [&] { return stopping; });
  }

  // The route at `path`, its fault cleared once it has held for its number of answers.
  std::optional<Route> find(const std::string& path) {
    std::scoped_lock lock(mu);
    if (auto it = routes.find(path); it != routes.end()) {
      Route r = it->second;
      // With times = 2 the first two requests keep the fault and the third loses it. Only this
      // copy is cleared. Each hop of a redirect chain counts too, since the query is not part of
      // the path.
      if (r.fault.times >= 0 && it->second.answered++ >= r.fault.times) r.fault = {};
      return r;
    }
    if (folder.empty() || path.find("..") != std::string::npos || !path.starts_with("/")) return {};
    std::filesystem::path p = folder / path.substr(1);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return {};
    // The null body tells answer() to read from the file.
    return Route{nullptr, p, {}, "application/zip"};
  }

  // Whether the answer is a redirect, a delay cut short or a status of the fault's; it is then given.
  bool answeredByFault(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    // With redirects = 2, a request without "hop" is sent to ?hop=1, that one to ?hop=2, and the
    // third passes on to the rest of the fault.
    int hop = req.has_param("hop") ? std::atoi(req.get_param_value("hop").c_str()) : 0;
    if (!f.location.empty()) {
      res.status = 302;
      res.set_header("Location", f.location);
      return true;
    }
    if (hop < f.redirects) {
      res.status = 302;
      res.set_header("Location", req.path + "?hop=" + std::to_string(hop + 1));
      return true;
    }
    // Redirects have already gone out undelayed; the delay holds back error statuses and whole
    // answers alike.
    if (f.delay.count() > 0 && !pause(f.delay)) return true;
    if (f.status != 200) {
      res.status = f.status;
      res.set_content(std::to_string(f.status) + "\n", "text/plain");
      return true;
    }
    return false;
  }

  // Where the answer's body starts: 0 for the whole body, or the start of a Range that is served
  // (set as a 206); SIZE_MAX when the Range lies past the body (set as a 416).
  size_t rangeStart(const httplib::Request& req, httplib::Response& res, const Fault& f, const std::string& tag,
                    size_t size) {
    std::string range = req.get_header_value("Range");
    std::string ifRange = req.get_header_value("If-Range");
    // Only the open form "bytes=N-" is served; "bytes=0-99" gets the whole body.
    if (f.wholeOnly || !range.starts_with("bytes=") || range.back() != '-') return 0;
    if (!ifRange.empty() && ifRange != tag) return 0;
    size_t from = size_t(std::stoull(range.substr(6)));
    if (from >= size) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return SIZE_MAX;
    }
    res.status = 206;
    res.set_header("Content-Range", f.contentRange.empty() ? "bytes " + std::to_string(from) + "-" +
                                                                 std::to_string(size - 1) + "/" + std::to_string(size)
                                                           : f.contentRange);
    return from;
  }

  void answer(const httplib::Request& req, httplib::Response& res) {
    {
      // The log entry is made before the route lookup, so 404s and redirects are recorded too. The
      // block releases mu before find() locks it again, which a std::mutex does not allow on one
      // thread.
      Seen s{req.target, {}};
      for (const auto& [k, v] : req.headers) s.headers[k] = v;
      std::scoped_lock lock(mu);
      seen.push_back(std::move(s));
    }
    // Ranges are served here, If-Range with them, which the server's own handling ignores.
    const_cast<httplib::Request&>(req).ranges.clear();
    std::optional<Route> r = find(req.path);
    if (!r) {
      res.status = 404;
      res.set_content("Not Found\n", "text/plain");
      return;
    }
    const Fault f = r->fault;
    if (answeredByFault(req, res, f)) return;
    std::shared_ptr<const std::string> body = r->body;
    std::shared_ptr<std::ifstream> in;
    size_t size;
    if (body) {
      size = body->size();
    } else {
      in = std::make_shared<std::ifstream>(r->file, std::ios::binary);
      std::error_code ec;
      size = size_t(std::filesystem::file_size(r->file, ec));
      if (!*in || ec) {
        res.status = 500;
        return;
      }
    }
    std::string tag = f.etag;
    // Equal bodies get equal tags, and a changed body served at the same path normally gets a new
    // one.
    if (tag.empty() && body) tag = "\"" + std::to_string(std::hash<std::string>{}(*body)) + "\"";
    if (tag.empty() && !body) tag = "\"" + std::to_string(size) + "\"";
    // The date stands in for the tag, so that rangeStart can match an If-Range that carries a
    // date.
    if (f.noEtag) tag = f.lastModified;
    else
      res.set_header("ETag", tag);
    if (f.noEtag && !f.lastModified.empty()) res.set_header("Last-Modified", f.lastModified);
    if (!f.noEtag && req.get_header_value("If-None-Match") == tag) {
      res.status = 304;
      return;
    }
    size_t from = rangeStart(req, res, f, tag, size);
    if (from == SIZE_MAX) return;
    // Past this point at least one byte remains, since rangeStart only returns offsets below the
    // size.
    if (size == 0) {
      res.set_content("", r->type);
      return;
    }
    // httplib calls the provider repeatedly, with `rel` advanced by what was written, until the
    // promised length is reached. The captured pointers keep the body or the open file alive
    // meanwhile.
    res.set_content_provider(size - from, r->type,
                             [this, f, body, in, size, from](size_t rel, size_t, httplib::DataSink& sink) {
                               const size_t offset = from + rel;
                               // cutAt and stallAt count from the start of the whole body, even
                               // for a Range: from 400 with cutAt 500, 100 bytes go out. Returning
                               // false ends the answer short of its promised length.
                               if (offset >= f.cutAt) return false;
                               if (offset >= f.stallAt) {
                                 holdUntilStop();
                                 return false;
                               }
                               size_t n = std::min<size_t>(size - offset, 256 * 1024);
                               if (f.chunk > 0) n = std::min(n, f.chunk);
                               // Trims the piece to end exactly at a limit: with cutAt 10 the
                               // first call sends 10 bytes and the next one cuts. It cannot reach
                               // 0, as the offset is below both limits here.
                               n = std::min({n, f.cutAt - offset, f.stallAt - offset});
                               if (f.pace.count() > 0 && !pause(f.pace)) return false;
                               {
                                 // Counted before the write, so bytes a client has received are
                                 // already in sent(). The lock is released first, so a slow client
                                 // does not block other answers.
                                 std::scoped_lock lock(mu);
                                 sent += n;
                               }
                               if (body) return sink.write(body->data() + offset, n);
                               std::string buf(n, '\0');
                               in->seekg(std::streamoff(offset));
                               if (!in->read(buf.data(), std::streamsize(n))) return false;
                               return sink.write(buf.data(), n);
                             });
  }
};

Host::Host(Scheme scheme) : impl(std::make_unique<Impl>()) {
  impl->scheme = scheme;
  if (scheme == Scheme::https) {
    impl->certs.emplace("fakehost");
    std::string cert = (*impl->certs / "cert.pem").string(), key = (*impl->certs / "key.pem").string();
    // RSA, not ECDSA: Wine's schannel now and then refuses a valid ECDSA self-signature.
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
        " -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    check(std::system(cmd.c_str()) == 0, "openssl could not make a certificate");
    impl->server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  } else {
    impl->server = std::make_unique<httplib::Server>();
  }
  check(impl->server->is_valid(), "server setup");
  impl->server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { impl->answer(req, res); });
  // Binding before the thread starts makes the port known at once, and a failure here throws while
  // there is no running thread to join.
  impl->port = impl->server->bind_to_any_port("127.0.0.1");
  check(impl->port > 0, "bind");
  impl->loop = std::thread([s = impl->server.get()] { s->listen_after_bind(); });
  // stop() only takes effect once the loop runs.
  while (!impl->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag is set under mu so that no waiter can miss it between its test and its sleep. Held
// answers must be woken before the join, because the server loop does not finish while its workers
// are still busy.
Host::~Host() {
  {
    std::scoped_lock lock(impl->mu);
    impl->stopping = true;
  }
  impl->wake.notify_all();
  impl->server->stop();
  impl->loop.join();
}

int Host::port() const { return impl->port; }

std::string Host::api() const {
  return std::string(impl->scheme == Scheme::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl->port);
}

std::string Host::web() const { return api() + "/"; }

std::filesystem::path Host::certFile() const {
  return impl->certs ? *impl->certs / "cert.pem" : std::filesystem::path();
}

// Serving a path again replaces its route and starts its fault's count afresh.
void Host::serve(const std::string& path, std::string body, Fault f) {
  std::string type = path.ends_with(".zip") ? "application/zip" : "application/json";
  std::scoped_lock lock(impl->mu);
  impl->routes[path] = Route{std::make_shared<const std::string>(std::move(body)), {}, f, type};
}

void Host::archive(const std::string& repo, const std::string& ref, std::string zip, Fault f) {
  serve("/" + repo + "/archive/" + ref + ".zip", std::move(zip), f);
}

void Host::releases(const std::string& repo, std::string json, Fault f) {
  serve("/repos/" + repo + "/releases", std::move(json), f);
}

void Host::serveFolder(const std::filesystem::path& dir) {
  std::scoped_lock lock(impl->mu);
  impl->folder = dir;
}

std::vector<Seen> Host::seen() const {
  std::scoped_lock lock(impl->mu);
  return impl->seen;
}

size_t Host::requests() const {
  std::scoped_lock lock(impl->mu);
  return impl->seen.size();
}

size_t Host::sent() const {
  std::scoped_lock lock(impl->mu);
  return impl->sent;
}

void Host::point() const {
  // emplace destroys an earlier guard first, so pointing twice still restores the value from
  // before the first call.
  impl->web.emplace("QUORVANE_WEB", web());
  impl->api.emplace("QUORVANE_API", api());
}

}  // namespace fake
