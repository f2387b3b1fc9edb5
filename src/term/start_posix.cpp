// start_posix.cpp: programs on a pseudo terminal of their own.
//
// The program runs below a holder, a forked process of the installer that does nothing but wait:
// it is a child subreaper, so whatever the program leaves running when it ends is handed to the
// holder rather than to init, and the waiter stops all of it before the holder goes. An
// installer that dies first (killed, crashed) cannot: its parent-death signal tells the holder,
// which then ends the program's whole tree itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "term/posix.h"
#include "term/term.h"

extern char** environ;

namespace term {
namespace {

constexpr unsigned short columns = 250;
constexpr unsigned short rows = 50;

// Once the program has ended, what it wrote is still queued in the terminal: at most the line
// discipline's 4 KiB and the pty's 64 KiB of buffers. Draining stops well past that, so that a
// process it left behind cannot hold the stream open by writing on and on.
constexpr std::size_t drainLimit = 1 << 20;

// The program's end, handed from its waiter to the reader and to Wait.
struct Ending {
  std::atomic<bool> ended = false;  // set once the program has ended: what it wrote is queued
  std::mutex mu;
  std::condition_variable cv;
  std::optional<std::int64_t> code;
  std::size_t left = 0;  // processes it left running, stopped at its end
};

class PtyReader final : public ReadStream {
 public:
  PtyReader(FileDesc master, FileDesc exited, std::shared_ptr<const Ending> ending)
      : fd_(std::move(master)), exited_(std::move(exited)), ending_(std::move(ending)) {}

  Result<std::size_t> Read(char* buf, std::size_t n) override {
    if (eof_ || n == 0) return 0;
    if (!fd_) return std::unexpected(Error{"read conout: file already closed"});
    while (true) {
      const ssize_t r = ::read(fd_.get(), buf, n);
      if (r > 0) {
        // Output that never pauses must not hide the end either.
        ended_ = ended_ || ending_->ended.load(std::memory_order_relaxed);
        if (ended_ && (drained_ += static_cast<std::size_t>(r)) > drainLimit) eof_ = true;
        return static_cast<std::size_t>(r);
      }
      // EIO: every slave end is closed and everything written has been read.
      if (r == 0 || errno == EIO) return end();
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return std::unexpected(sysError("read conout"));
      // Nothing queued. The kernel pushes pending terminal output before it says so, so once
      // the program has ended this is all of it, whoever still holds the terminal.
      if (ended_) return end();
      pollfd p[2] = {{fd_.get(), POLLIN, 0}, {exited_.get(), POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return std::unexpected(sysError("poll conout"));
      if (p[1].revents != 0) ended_ = true;
    }
  }

  void close() override {
    fd_.reset();
    exited_.reset();
  }

 private:
  std::size_t end() {
    eof_ = true;
    return 0;
  }

  FileDesc fd_;      // the pty's master side, non-blocking
  FileDesc exited_;  // a pidfd of the program: readable once it has ended
  std::shared_ptr<const Ending> ending_;
  bool ended_ = false;
  bool eof_ = false;
  std::size_t drained_ = 0;
};

class PtyWriter final : public WriteStream {
 public:
  explicit PtyWriter(FileDesc fd) : fd_(std::move(fd)) {}

  Result<std::size_t> Write(const char* buf, std::size_t n) override {
    if (!fd_) return std::unexpected(Error{"write conin: file already closed"});
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::write(fd_.get(), buf + done, n - done);
      if (r >= 0) {
        done += static_cast<std::size_t>(r);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return std::unexpected(sysError("write conin"));
      // The master is non-blocking for the reader's sake; wait for room instead.
      pollfd p{fd_.get(), POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return std::unexpected(sysError("poll conin"));
    }
    return done;
  }

  void close() override { fd_.reset(); }

 private:
  FileDesc fd_;
};

class PtyProc final : public Proc {
 public:
  PtyProc(FileDesc master, FileDesc input, FileDesc exited, int pid, std::shared_ptr<Ending> ending)
      : reader_(std::move(master), std::move(exited), ending),
        writer_(std::move(input)),
        pid_(pid),
        ending_(std::move(ending)) {}

  ReadStream& Reader() override { return reader_; }
  WriteStream& Writer() override { return writer_; }
  int Pid() const override { return pid_; }

  std::size_t LeftRunning() override {
    Wait();
    return ending_->left;
  }

  std::int64_t Wait() override {
    std::int64_t code;
    {
      std::unique_lock lock(ending_->mu);
      ending_->cv.wait(lock, [&] { return ending_->code.has_value(); });
      code = *ending_->code;
    }
    writer_.close();
    reader_.close();
    return code;
  }

 private:
  PtyReader reader_;
  PtyWriter writer_;
  int pid_;
  std::shared_ptr<Ending> ending_;
};

// What failed in the holder or the child before the program ran, sent back over a close-on-exec
// pipe.
enum class Step : int { session, terminal, folder, exec, holder };

// How the program ended, as the holder saw it (waitid's si_code and si_status).
struct Ended {
  int how = 0;
  int status = 0;
};
struct ChildError {
  Step step;
  int err;
};

// The holder's parent-death signal. It also comes when only the thread that forked the holder
// ends; the installer itself has ended when the holder's parent is no longer the installer.
constexpr int deathSignal = SIGHUP;

// Keeps `fd` clear of the standard streams, which the child overwrites.
Result<FileDesc> aboveStdio(FileDesc fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  FileDesc moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!moved) return std::unexpected(sysError("fcntl"));
  return moved;
}

[[noreturn]] void childFailed(int report, Step step) {
  const ChildError e{step, errno};
  [[maybe_unused]] ssize_t n = ::write(report, &e, sizeof e);
  ::_exit(127);
}

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void child(int slave, int report, const char* path, char* const* argv, const char* dir) {
  // The program starts with default signal actions and nothing blocked, whatever the installer
  // ignores or blocks (SIGPIPE, say).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::setsid() < 0) childFailed(report, Step::session);
  if (::ioctl(slave, TIOCSCTTY, 0) < 0) childFailed(report, Step::terminal);
  // Orphans of the program's own children are handed to it rather than to init, so that they
  // stay in its tree and Kill can reach them however they detached.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::dup2(slave, fd) < 0) childFailed(report, Step::terminal);
  if (dir != nullptr && ::chdir(dir) < 0) childFailed(report, Step::folder);
  ::execve(path, argv, environ);
  childFailed(report, Step::exec);
}

bool writeAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool readAll(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Closes the descriptors from `from` to `to`; below `limit` one by one where the system has no
// close_range.
void closeRange(unsigned from, unsigned to, unsigned limit) {
  if (from > to) return;
  if (::syscall(SYS_close_range, from, to, 0) == 0) return;
  for (unsigned fd = from; fd <= std::min(to, limit); ++fd) ::close(static_cast<int>(fd));
}

// What the holder is handed across the fork.
struct Launch {
  int slave, report, line;  // the program's terminal; the holder's two channels
  const char* path;
  char* const* argv;
  const char* dir;
  unsigned fdLimit;  // for closeRange
  pid_t installer;
};

// Closes every descriptor of the holder but its three: the installer's others, pipes of other
// commands among them, stay with it alone.
void keepOnly(const Launch& l) {
  int keep[3] = {l.slave, l.report, l.line};
  std::sort(keep, keep + 3);
  unsigned from = 0;
  for (int fd : keep) {
    closeRange(from, static_cast<unsigned>(fd) - 1, l.fdLimit);
    from = static_cast<unsigned>(fd) + 1;
  }
  closeRange(from, UINT_MAX, l.fdLimit);
}

// Ends everything below the holder: each round kills its children, whose own children become
// its children as they die. Done when none is left that it may signal. Async-signal-safe.
void endTree(pid_t program) {
  for (;;) {
    const int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {  // a kernel without the list: the program's own process group at least
      ::kill(-program, SIGKILL);
      break;
    }
    bool killed = false;
    pid_t pid = 0;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] >= '0' && buf[i] <= '9') {
          pid = pid * 10 + (buf[i] - '0');
        } else if (pid != 0) {
          killed = ::kill(pid, SIGKILL) == 0 || killed;
          pid = 0;
        }
      }
    }
    if (pid != 0) killed = ::kill(pid, SIGKILL) == 0 || killed;
    ::close(fd);
    if (!killed) break;
    while (::waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {}
  }
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
}

// Waits until the program has ended, leaving it unreaped, and tells how; false when the installer
// ended first.
bool awaitEnd(pid_t program, pid_t installer, Ended& ended) {
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, SIGCHLD);
  sigaddset(&wake, deathSignal);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOWAIT | WNOHANG) == 0) {
      if (info.si_pid == program) {
        ended = {info.si_code, info.si_status};
        return true;
      }
    } else if (errno != EINTR) {
      ended = {0, 255};
      return true;
    }
    if (::getppid() != installer) return false;
    // Both stay blocked: one that came since the looks above is pending, and ends this wait.
    ::sigwaitinfo(&wake, nullptr);
  }
}

// The holder, between fork and its end: only async-signal-safe calls. It sends the program's
// pid and then how it ended over `line`, and ends when the installer closes its end of `line`.
[[noreturn]] void holder(const Launch& l) {
  // Signals stay blocked: only the installer's SIGKILL ends it early. Their actions go back to
  // the defaults, so that SIGCHLD is not ignored (a wait would fail then).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
  // Out of the installer's session: its terminal's signals are not the holder's.
  if (::setsid() < 0) childFailed(l.report, Step::session);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // However the installer ends, the holder hears of it and takes the program's tree with it.
  ::prctl(PR_SET_PDEATHSIG, deathSignal);
  keepOnly(l);

  // A raw fork: the C library's would run the installer's fork handlers again.
  const pid_t program = static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
  if (program < 0) childFailed(l.report, Step::holder);
  if (program == 0) {
    ::close(l.line);
    child(l.slave, l.report, l.path, l.argv, l.dir);
  }
  ::close(l.slave);
  ::close(l.report);
  writeAll(l.line, &program, sizeof program);
  // Not reaped: the pid stays the program's while the installer may still use it.
  if (Ended ended; awaitEnd(program, l.installer, ended)) {
    writeAll(l.line, &ended, sizeof ended);
    // The installer stops what the program left running before it closes its end; a closed
    // end may also be the installer's death.
    for (char c;;) {
      const ssize_t n = ::read(l.line, &c, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
  }
  endTree(program);
  ::_exit(0);
}

// Whether the holder has a child besides the program, which has ended: whatever the program left
// running hangs below the holder now. Without the kernel's list of children, it may have.
bool holdsMore(pid_t held, pid_t program) {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/task/%d/children", int(held), int(held));
  std::FILE* f = std::fopen(name, "re");
  if (f == nullptr) return true;
  bool more = false;
  for (int child; std::fscanf(f, "%d", &child) == 1;) more = more || child != program;
  std::fclose(f);
  return more;
}

// The exit code of what the holder reports, as exitCode gives it for a wait status.
std::int64_t exitCode(const Ended& e) {
  if (e.how == CLD_KILLED || e.how == CLD_DUMPED) return 128 + e.status;
  return e.status;
}

// Blocks every signal on this thread until it goes out of scope, so that the child cannot take
// a signal with the installer's handlers before it has reset them.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old_);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// The program's terminal: the master side (non-blocking) to read, a duplicate of it to write,
// and the slave side for the program.
struct Terminal {
  FileDesc master, input, slave;
};

Result<Terminal> openTerminal() {
  Terminal t;
  t.master = FileDesc(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!t.master) return std::unexpected(sysError("open pty"));
  if (::unlockpt(t.master.get()) != 0) return std::unexpected(sysError("unlock pty"));
  FileDesc peer(::ioctl(t.master.get(), TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!peer) return std::unexpected(sysError("open pty peer"));
  auto slave = aboveStdio(std::move(peer));
  if (!slave) return std::unexpected(slave.error());
  t.slave = std::move(*slave);

  // Line ends pass as the program writes them: with ONLCR a program's own "\r\n" would arrive as
  // "\r\r\n", and the translation halves the throughput.
  termios tio{};
  if (::tcgetattr(t.slave.get(), &tio) != 0) return std::unexpected(sysError("tcgetattr"));
  tio.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  if (::tcsetattr(t.slave.get(), TCSANOW, &tio) != 0) return std::unexpected(sysError("tcsetattr"));
  const winsize size{rows, columns, 0, 0};
  if (::ioctl(t.slave.get(), TIOCSWINSZ, &size) != 0) return std::unexpected(sysError("set pty size"));

  const int flags = ::fcntl(t.master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(t.master.get(), F_SETFL, flags | O_NONBLOCK) < 0)
    return std::unexpected(sysError("fcntl"));
  t.input = FileDesc(::fcntl(t.master.get(), F_DUPFD_CLOEXEC, 0));
  if (!t.input) return std::unexpected(sysError("fcntl"));
  return t;
}

// Between the installer and the holder: `report`, a close-on-exec pipe on which the holder or the
// child says what failed before the program ran; `line`, over which the holder sends the
// program's pid and its end, and whose closing ends the holder. The holder's ends are kept clear
// of the standard streams.
struct Channels {
  FileDesc reportRead, reportWrite, line, holderLine;
};

Result<Channels> openChannels() {
  Channels c;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::unexpected(sysError("pipe"));
  c.reportRead = FileDesc(pipeFds[0]);
  auto reportWrite = aboveStdio(FileDesc(pipeFds[1]));
  if (!reportWrite) return std::unexpected(reportWrite.error());
  c.reportWrite = std::move(*reportWrite);
  int lineFds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lineFds) != 0)
    return std::unexpected(sysError("socketpair"));
  c.line = FileDesc(lineFds[0]);
  auto holderLine = aboveStdio(FileDesc(lineFds[1]));
  if (!holderLine) return std::unexpected(holderLine.error());
  c.holderLine = std::move(*holderLine);
  return c;
}

// The highest descriptor the holder may have to close one by one.
unsigned descriptorLimit() {
  rlimit files{};
  return ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < (1u << 20)
             ? static_cast<unsigned>(files.rlim_cur)
             : 1u << 20;
}

// What the holder reported before the program ran: the error of the step that failed.
Error startError(const ChildError& failed, const std::filesystem::path& dir, const std::filesystem::path& path) {
  switch (failed.step) {
    case Step::session: return sysError("setsid", failed.err);
    case Step::terminal: return sysError("attach pty", failed.err);
    case Step::folder: return sysError("chdir " + dir.string(), failed.err);
    case Step::holder: return sysError("fork", failed.err);
    case Step::exec: break;
  }
  return sysError("fork/exec " + path.string(), failed.err);
}

// Starts the waiter of the program `pid` below the holder `held`: it takes the program's end
// from `line`, stops what the program left running, lets the holder go and hands the end to
// `ending`.
Failure startWaiter(pid_t held, pid_t pid, FileDesc line, const std::shared_ptr<Ending>& ending) {
  try {
    std::thread([held, pid, line = std::move(line), ending]() mutable {
      Ended how{};
      const bool told = readAll(line.get(), &how, sizeof how);
      ending->ended = true;
      const std::size_t left = holdsMore(held, pid) ? stopTree(held, held) : 0;
      line.reset();
      while (::waitpid(held, nullptr, 0) < 0 && errno == EINTR) {}
      std::scoped_lock lock(ending->mu);
      // 255 when the end could not be read: never a success.
      ending->code = told ? exitCode(how) : 255;
      ending->left = left;
      ending->cv.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return Error{std::string("starting the waiter: ") + e.what()};
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<Proc>> Start(const std::filesystem::path& dir, const std::string& name,
                                    const std::vector<std::string>& args) {
  auto path = lookPath(name, dir);
  if (!path) return std::unexpected(path.error());
  auto term = openTerminal();
  if (!term) return std::unexpected(term.error());
  auto ch = openChannels();
  if (!ch) return std::unexpected(ch.error());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const Launch launch{term->slave.get(),    ch->reportWrite.get(),
                      ch->holderLine.get(), path->c_str(),
                      argv.data(),          dir.empty() ? nullptr : dir.c_str(),
                      descriptorLimit(),    ::getpid()};
  pid_t held;
  {
    SignalsBlocked blocked;
    held = ::fork();
    if (held == 0) holder(launch);
  }
  if (held < 0) return std::unexpected(sysError("fork"));
  ch->reportWrite.reset();
  term->slave.reset();
  ch->holderLine.reset();
  // The holder ends once `line` is closed; it is reaped then.
  auto release = [&] {
    ch->line.reset();
    while (::waitpid(held, nullptr, 0) < 0 && errno == EINTR) {}
  };

  ChildError failed{};
  ssize_t got;
  while ((got = ::read(ch->reportRead.get(), &failed, sizeof failed)) < 0 && errno == EINTR) {}
  pid_t pid = 0;
  if (got <= 0 && !readAll(ch->line.get(), &pid, sizeof pid)) {
    failed = {Step::holder, EPIPE};
    got = 1;
  }
  if (got > 0) {
    release();
    return std::unexpected(startError(failed, dir, *path));
  }

  // The holder has not reaped it, so the pid is still this program's.
  FileDesc exited(pidOpen(pid));
  auto ending = std::make_shared<Ending>();
  Failure problem = exited ? startWaiter(held, pid, std::move(ch->line), ending) : sysError("pidfd_open");
  if (problem) {
    stopTree(held, held);
    release();
    return std::unexpected(*problem);
  }
  return std::make_unique<PtyProc>(std::move(term->master), std::move(term->input), std::move(exited), pid,
                                   std::move(ending));
}

}  // namespace term
