// fake_host.h: a stand-in for the code host on 127.0.0.1 (plain HTTP or HTTPS with a throw-away
// certificate), serving archives and release lists that a test makes, and failing on demand.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// Who made an archive entry, as the ZIP "version made by" byte records it.
inline constexpr uint8_t unixMade = 3;
inline constexpr uint8_t dosMade = 0;

// One archive entry, stored under `name` exactly as given.
struct Entry {
  std::string name;
  std::string data;         // a file's content or a link's target
  uint32_t mode = 0100644;  // made on Unix: type and permission bits (040755, 0120777, ...);
                            // made on MS-DOS: the attribute byte (0x10 folder, 0x01 read-only)
  uint8_t made = unixMade;
  bool store = false;  // kept uncompressed, so that a test can find and damage its bytes
};

// The ZIP bytes of `entries`, in that order.
std::string zipOf(const std::vector<Entry>& entries);

// One file of a tree, its path relative to the tree and separated by "/".
struct File {
  std::string path;
  std::string data;
  uint32_t mode = 0644;  // permission bits; 0120000 set makes it a symbolic link to `data`
};

// The code host's archive of a tree: every file under the top folder `top` + "/", each folder's
// own entry before its contents, as `git archive --prefix=top/` lays it out.
std::string archiveOf(const std::string& top, const std::vector<File>& files);

// How a route answers instead of at once and whole.
struct Fault {
  int status = 200;                    // another status, with a short text body
  int redirects = 0;                   // reached through a chain of this many redirects
  std::string location;                // instead of answering, redirect once to this address
  std::chrono::milliseconds delay{0};  // wait before the head
  size_t cutAt = SIZE_MAX;             // drop the connection after this many body bytes
  size_t stallAt = SIZE_MAX;           // after this many body bytes send nothing more
  size_t chunk = 0;                    // slow: send `chunk` bytes ...
  std::chrono::milliseconds pace{0};   // ... every `pace`
  int times = -1;                      // the fault holds for this many answers, then the
                                       // route answers whole; -1: for every answer
  // Resuming. A route serves "Range: bytes=N-" (a 206 with its Content-Range) and sends an ETag
  // of its body; an If-Range that names another ETag gets the whole body, an If-None-Match that
  // names its own a 304.
  std::string etag;          // the ETag sent instead of the body's own
  std::string lastModified;  // a Last-Modified, sent when there is no ETag
  bool noEtag = false;       // no ETag at all
  bool wholeOnly = false;    // a Range is not served: 200 and the whole body
  std::string contentRange;  // a 206 with this Content-Range instead of the right one
};

// A request the host received.
struct Seen {
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names as sent
};

class Host {
 public:
  enum class Scheme { http, https };
  explicit Host(Scheme scheme = Scheme::http);
  ~Host();  // ends stalled and slow answers, then stops
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int port() const;
  std::string web() const;  // "<scheme>://127.0.0.1:<port>/"
  std::string api() const;  // the same without the trailing "/"
  // The certificate (PEM) an https host presents; a client trusting it reaches the host.
  std::filesystem::path certFile() const;

  // Serves `zip` at "/<repo>/archive/<ref>.zip".
  void archive(const std::string& repo, const std::string& ref, std::string zip, Fault f = {});
  // Serves `json` at "/repos/<repo>/releases", whatever the query.
  void releases(const std::string& repo, std::string json, Fault f = {});
  // Serves `body` at `path`; any other path answers 404.
  void serve(const std::string& path, std::string body, Fault f = {});
  // Serves every file under `dir` at "/" + its path relative to `dir`, read from disk as sent.
  void serveFolder(const std::filesystem::path& dir);

  std::vector<Seen> seen() const;
  size_t requests() const;
  // Body bytes sent so far, over every answer.
  size_t sent() const;

  // Points the installer at this host: QUORVANE_WEB and QUORVANE_API, until the host goes (or
  // another host is pointed at, until that one goes).
  void point() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace fake
