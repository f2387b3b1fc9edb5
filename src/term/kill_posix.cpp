// kill_posix.cpp: stopping a program together with every process it started.
//
// The tree is what /proc shows at the time: the program, its session and process group (it leads
// both, see Start), and everything below any of them by parent links. Start makes the program a
// child subreaper, so a process that left the session and whose parent has ended still hangs
// below the program while the program lives, and below its holder once it has ended. The tree is stopped first (SIGSTOP, again until no
// newcomer shows), so that nothing in it forks unseen; then SIGTERM, and after a short grace
// SIGKILL for what is left. Processes are held by pidfd, so a pid used again meanwhile is never
// signalled.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "term/posix.h"
#include "term/term.h"

namespace term {
namespace {

using namespace std::chrono_literals;

// How long the tree has to end by itself after SIGTERM, and how long SIGKILL may take.
constexpr auto grace = 1s;
constexpr auto killLimit = 5s;

struct Entry {
  int pid = 0;
  int ppid = 0;
  int group = 0;
  int session = 0;
  char state = 0;
  unsigned long long start = 0;  // in clock ticks since boot: tells a reused pid apart
};

std::optional<Entry> readStat(int pid) {
  char name[32];
  std::snprintf(name, sizeof name, "/proc/%d/stat", pid);
  std::FILE* f = std::fopen(name, "re");
  if (f == nullptr) return std::nullopt;
  char buf[1024];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name in parentheses may hold anything, ")" included: read after the last one.
  const char* close = nullptr;
  for (const char* p = buf; *p != '\0'; ++p)
    if (*p == ')') close = p;
  if (close == nullptr) return std::nullopt;
  Entry e;
  e.pid = pid;
  if (std::sscanf(close + 1, " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &e.state, &e.ppid, &e.group, &e.session, &e.start) != 5)
    return std::nullopt;
  return e;
}

// The live processes of the tree of `pid`, without the installer and `keep`.
std::vector<Entry> tree(int pid, int keep) {
  std::vector<Entry> all;
  if (DIR* d = ::opendir("/proc")) {
    while (const dirent* de = ::readdir(d)) {
      char* end;
      const long n = std::strtol(de->d_name, &end, 10);
      if (*end != '\0' || n <= 0) continue;
      if (auto e = readStat(static_cast<int>(n))) all.push_back(*e);
    }
    ::closedir(d);
  }
  std::multimap<int, std::size_t> children;
  for (std::size_t i = 0; i < all.size(); ++i) children.emplace(all[i].ppid, i);
  std::vector<bool> in(all.size());
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].pid == pid || all[i].session == pid || all[i].group == pid) {
      in[i] = true;
      todo.push_back(i);
    }
  while (!todo.empty()) {
    const std::size_t i = todo.back();
    todo.pop_back();
    auto [b, e] = children.equal_range(all[i].pid);
    for (auto it = b; it != e; ++it)
      if (!in[it->second]) {
        in[it->second] = true;
        todo.push_back(it->second);
      }
  }
  std::vector<Entry> found;
  const int self = ::getpid();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (in[i] && all[i].pid != self && all[i].pid != keep && all[i].state != 'Z' && all[i].state != 'X')
      found.push_back(all[i]);
  return found;
}

struct Held {
  FileDesc fd;
  unsigned long long start;
};
using HeldSet = std::map<int, Held>;

// What one stop of a tree holds: its processes, and how many it took in.
struct Stop {
  int pid, keep;
  HeldSet held;
  std::size_t taken = 0;
};

// Takes in the processes of the tree not yet held and sends them `sig`; true when there were any.
bool grow(Stop& stop, int sig) {
  HeldSet& held = stop.held;
  bool grew = false;
  for (const Entry& e : tree(stop.pid, stop.keep)) {
    auto it = held.find(e.pid);
    if (it != held.end() && it->second.start == e.start) continue;
    FileDesc fd(pidOpen(e.pid));
    if (!fd) continue;
    // The pidfd names whatever has the pid now: make sure that is still the process seen.
    auto now = readStat(e.pid);
    if (!now || now->start != e.start) continue;
    // One that may not be signalled (another user's) cannot be waited for either.
    if (pidSignal(fd.get(), sig) != 0) continue;
    held.insert_or_assign(e.pid, Held{std::move(fd), e.start});
    ++stop.taken;
    grew = true;
  }
  return grew;
}

void signalAll(const HeldSet& held, int sig) {
  for (const auto& [pid, h] : held) pidSignal(h.fd.get(), sig);
}

// Waits until every held process has ended or `limit` has passed; drops the ended ones.
void waitGone(HeldSet& held, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!held.empty()) {
    std::vector<pollfd> p;
    for (const auto& [pid, h] : held) p.push_back({h.fd.get(), POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) return;
    if (::poll(p.data(), p.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    std::size_t i = 0;
    for (auto it = held.begin(); it != held.end(); ++i) it = p[i].revents != 0 ? held.erase(it) : std::next(it);
  }
}

// Stops the tree, the processes already held included, until a round finds no newcomer. A
// process with a stop pending cannot fork, so a forking loop cannot outrun it for long.
void freeze(Stop& stop) {
  signalAll(stop.held, SIGSTOP);
  for (int round = 0; round < 100 && grow(stop, SIGSTOP); ++round) {}
}

}  // namespace

std::size_t stopTree(int pid, int keep) {
  if (pid <= 1 || pid == ::getpid()) return 0;
  Stop stop{pid, keep, {}};
  freeze(stop);
  // A tree with no live process can start none: one look at /proc is enough.
  if (stop.taken == 0) return 0;
  signalAll(stop.held, SIGTERM);
  signalAll(stop.held, SIGCONT);
  waitGone(stop.held, grace);
  // What is left, and what the tree started while it handled SIGTERM.
  freeze(stop);
  signalAll(stop.held, SIGKILL);
  waitGone(stop.held, killLimit);
  return stop.taken;
}

void Kill(int pid) {
  // The installer's own only: the number of one collected already may be another's now.
  const int self = ::getpid();
  auto e = readStat(pid);
  if (!e) return;
  // A program runs below a holder that the installer started.
  auto parent = e->ppid == self ? e : readStat(e->ppid);
  if (parent && parent->ppid == self) stopTree(pid, 0);
}

}  // namespace term
