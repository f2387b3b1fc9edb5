// command_posix.cpp: plain external commands, with their folder, environment and output.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "term/posix.h"
#include "term/term.h"

extern char** environ;

namespace term {
namespace {

// Ties the action list to a scope, so each return from spawn destroys it.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&fa_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&fa_); }
  posix_spawn_file_actions_t* get() { return &fa_; }

 private:
  posix_spawn_file_actions_t fa_;
};

class SpawnAttrs {
 public:
  SpawnAttrs() { ::posix_spawnattr_init(&attr_); }
  ~SpawnAttrs() { ::posix_spawnattr_destroy(&attr_); }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// The installer's environment with `extra` added, an entry of `extra` replacing one of the same
// name, the later of two in `extra` winning.
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // An entry without "=" counts as a name in full, because substr then takes the whole entry.
    const std::string_view key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : extra) replaced = replaced || k == key;
    if (!replaced) env.emplace_back(entry);
  }
  // Extras A=1, B=2, A=3 add B=2 and then A=3: the first A is passed over because a later one has
  // its name.
  for (std::size_t i = 0; i < extra.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < extra.size(); ++j) later = later || extra[j].first == extra[i].first;
    if (!later) env.push_back(extra[i].first + "=" + extra[i].second);
  }
  return env;
}

// The pointers lead into the strings' own buffers, so `words` must outlive the result and stay
// unchanged. The null at the end is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (auto& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

// Starts the command with its streams on the null device, or its output on `out`.
Result<pid_t> spawn(const std::string& name, const std::vector<std::string>& args, const std::filesystem::path& dir,
                    const std::vector<std::pair<std::string, std::string>>& extra, int out = -1) {
  auto path = lookPath(name, dir);
  if (!path) return std::unexpected(path.error());

  SpawnActions fa;
  if (!dir.empty()) ::posix_spawn_file_actions_addchdir_np(fa.get(), dir.c_str());
  ::posix_spawn_file_actions_addopen(fa.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 does not carry close-on-exec, so the child keeps its output although the
  // pipe's own descriptors close at exec. `out` itself still belongs to the caller.
  if (out >= 0) ::posix_spawn_file_actions_adddup2(fa.get(), out, STDOUT_FILENO);
  else
    ::posix_spawn_file_actions_addopen(fa.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(fa.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  // Default signal actions and nothing blocked, whatever the installer ignores or blocks.
  SpawnAttrs attr;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(attr.get(), &all);
  ::posix_spawnattr_setsigmask(attr.get(), &none);
  ::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The child sees the name as it was given as its first word, while the file executed is the path
  // looked up.
  std::vector<std::string> argWords{name};
  argWords.insert(argWords.end(), args.begin(), args.end());
  auto argv = pointers(argWords);
  auto envWords = environment(extra);
  auto envp = pointers(envWords);

  pid_t pid;
  // posix_spawn returns the error number instead of setting errno. One number covers the folder
  // change and the exec alike, so the folder is checked afterwards to choose which of them the
  // message names.
  if (int err = ::posix_spawn(&pid, path->c_str(), fa.get(), attr.get(), argv.data(), envp.data())) {
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
      return std::unexpected(sysError("chdir " + dir.string(), err));
    return std::unexpected(sysError("fork/exec " + path->string(), err));
  }
  return pid;
}

std::int64_t reap(pid_t pid) {
  int status = 0;
  pid_t r;
  // A signal handled by the installer can interrupt the wait without the child having ended, hence
  // the retry.
  while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
  // 255 when the end could not be read: never a success.
  return r == pid ? exitCode(status) : 255;
}

}  // namespace

Result<std::int64_t> Command::run() {
  auto pid = spawn(name_, args_, dir_, env_);
  if (!pid) return std::unexpected(pid.error());
  // Called before reaping: until then even a child that has already ended keeps its pid, so the
  // number cannot have passed to another process.
  if (started_) started_(*pid);
  return reap(*pid);
}

Result<std::pair<std::string, std::int64_t>> Command::output() {
  int fds[2];
  // Close-on-exec keeps a command started at the same moment on another thread from inheriting the
  // write end and holding off the end of this output.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(sysError("pipe"));
  FileDesc readEnd(fds[0]);
  FileDesc writeEnd(fds[1]);
  auto pid = spawn(name_, args_, dir_, env_, writeEnd.get());
  if (!pid) return std::unexpected(pid.error());
  if (started_) started_(*pid);
  // The installer's own write end must go before reading, or read would never return 0 and the
  // loop would wait forever.
  writeEnd.reset();

  std::string out;
  Error problem{};
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    else if (n == 0)
      break;
    else if (errno != EINTR) {
      problem = sysError("read output");
      break;
    }
  }
  // Closed before the wait: after a failed read the child may still be writing, and with a full
  // pipe and no reader gone it would block while reap waits for it.
  readEnd.reset();
  const std::int64_t code = reap(*pid);
  // Reported only after reaping, so a failed read leaves no zombie behind.
  if (!problem.text.empty()) return std::unexpected(problem);
  return std::pair{std::move(out), code};
}

Failure Command::start() {
  auto pid = spawn(name_, args_, dir_, env_);
  if (!pid) return pid.error();
  if (started_) started_(*pid);
  try {
    // The thread takes a copy of the pid and nothing of the Command, which may be gone before the
    // child ends. Its exit code is dropped; the wait is there only to collect the child.
    std::thread([p = *pid] { reap(p); }).detach();
  } catch (const std::system_error& e) {
    return Error{"waiting for " + name_ + ": " + e.what()};
  }
  return std::nullopt;
}

}  // namespace term
