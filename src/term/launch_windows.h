// launch_windows.h: what the runner's Windows files share: how a program name and its arguments
// become what CreateProcessW takes, and the jobs that hold started setups' process trees.
#pragma once
#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/win32.h"
#include "term/term.h"

namespace term {

// The full path of `name`: a name with a folder part is taken as a path; a bare name is searched
// in the folders of PATH with the extensions of PATHEXT, never in the current folder (nor in a
// relative PATH entry, which would mean the same).
Result<std::wstring> lookPath(const std::string& name);

class PipeReader final : public ReadStream {
 public:
  PipeReader(Handle h, std::string name) : h_(std::move(h)), name_(std::move(name)) {}
  Result<std::size_t> Read(char* buf, std::size_t n) override {
    if (!h_) return std::unexpected(Error{"read " + name_ + ": file already closed"});
    if (n == 0) return 0;
    DWORD want = n > INT_MAX ? INT_MAX : static_cast<DWORD>(n);
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(h_.get(), buf, want, &got, nullptr)) {
        DWORD e = GetLastError();
        if (e == ERROR_BROKEN_PIPE) return 0;  // every writer has gone: the end of the stream
        return std::unexpected(wrap("read " + name_ + ": ", systemError(e)));
      }
      if (got > 0) return got;
    }
  }
  void close() override { h_.reset(); }

 private:
  Handle h_;
  std::string name_;
};

class PipeWriter final : public WriteStream {
 public:
  PipeWriter(Handle h, std::string name) : h_(std::move(h)), name_(std::move(name)) {}
  Result<std::size_t> Write(const char* buf, std::size_t n) override {
    if (!h_) return std::unexpected(Error{"write " + name_ + ": file already closed"});
    std::size_t done = 0;
    while (done < n) {
      DWORD put = 0;
      DWORD want = n - done > INT_MAX ? INT_MAX : static_cast<DWORD>(n - done);
      if (!WriteFile(h_.get(), buf + done, want, &put, nullptr))
        return std::unexpected(wrap("write " + name_ + ": ", lastError()));
      done += put;
    }
    return done;
  }
  void close() override { h_.reset(); }

 private:
  Handle h_;
  std::string name_;
};

struct ListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST l) const { DeleteProcThreadAttributeList(l); }
};
using AttributeList = std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, ListDeleter>;

// An attribute list in `storage` with room for `count` attributes.
Result<AttributeList> attributeList(std::vector<std::byte>& storage, DWORD count);

std::vector<std::wstring> widenAll(const std::vector<std::string>& args);

// The command line whose standard parsing (CommandLineToArgvW) gives back `program` and `args`.
std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& args);

// A job holding `process` (still suspended) and everything it will start, which ends with its
// last handle; null when the system refuses one.
std::shared_ptr<Handle> treeJob(HANDLE process);
// The program `pid` that the installer started and holds a handle to, with its job (null when
// there is none), known to Kill until it is taken back, before that handle is let go: Kill
// stops only such programs, as a number let go of may be another process's.
void keepTree(int pid, std::shared_ptr<Handle> job);
std::shared_ptr<Handle> releaseTree(int pid);
// keepTree and releaseTree for a program without a job, for as long as it lives.
class KnownToKill {
 public:
  explicit KnownToKill(int pid) : pid_(pid) { keepTree(pid, nullptr); }
  ~KnownToKill() { (void)releaseTree(pid_); }
  KnownToKill(const KnownToKill&) = delete;
  KnownToKill& operator=(const KnownToKill&) = delete;

 private:
  int pid_;
};
// Ends every process in `job` and waits until they are gone; how many were running.
std::size_t stopJob(HANDLE job);

}  // namespace term
