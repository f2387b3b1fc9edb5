// Programs on a real pseudo terminal, the whole tree stopped, and plain commands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "env_var.h"
#include "scratch.h"
#include "term/term.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Ran {
  std::string out;
  std::int64_t code;
};

// Reads the way the build does: 4096 bytes at a time until the end, then Wait.
std::string drain(term::Proc& p) {
  std::string out;
  char buf[4096];
  while (true) {
    auto n = p.Read(buf, sizeof buf);
    EXPECT_TRUE(n.has_value()) << n.error().text;
    if (!n || *n == 0) return out;
    out.append(buf, *n);
  }
}

Ran sh(const std::string& script, const fs::path& dir = {}) {
  auto p = term::Start(dir, "sh", {"-c", script});
  EXPECT_TRUE(p.has_value()) << p.error().text;
  if (!p) return {"", -1};
  std::string out = drain(**p);
  return {out, (*p)->Wait()};
}

// The process's state letter from /proc, or 0 when it is gone.
char state(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  return line[line.rfind(')') + 2];
}

// One field of /proc/<pid>/stat after the command name (1 = state, 2 = ppid, 4 = session); 0 for
// a process that is gone, as another test's may be by the time its entry is read.
int statField(int pid, int n) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string f;
  for (int i = 0; i < n; ++i) rest >> f;
  return std::atoi(f.c_str());
}

bool alive(int pid) {
  const char s = state(pid);
  return s != 0 && s != 'Z' && s != 'X';
}

std::size_t openFds() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::vector<int> readPids(const fs::path& file) {
  std::ifstream in(file);
  std::vector<int> pids;
  for (int pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// An owned descriptor.
struct FileDescriptor {
  int fd;
  explicit FileDescriptor(int f) : fd(f) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

TEST(Start, ExitCodes) {
  const struct {
    const char* script;
    std::int64_t code;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    auto p = term::Start({}, "sh", {"-c", c.script});
    ASSERT_TRUE(p.has_value()) << p.error().text;
    drain(**p);
    EXPECT_EQ((*p)->Wait(), c.code) << c.script;
    EXPECT_EQ((*p)->Wait(), c.code) << "a second Wait: " << c.script;
  }
}

TEST(Start, OutputArrivesAsWritten) {
  // Line ends untranslated: a program's own CR LF stays one, and LF gets no CR.
  EXPECT_EQ(sh("printf 'one\\r\\ntwo\\n10%%\\r50%%\\r100%%\\n'").out, "one\r\ntwo\n10%\r50%\r100%\n");

  // More than the terminal buffers, so the reader must keep up with a writer that blocks.
  const Ran big = sh("i=0; while [ $i -lt 20000 ]; do echo \"line $i of output\"; i=$((i+1)); done");
  EXPECT_EQ(big.code, 0);
  EXPECT_EQ(std::count(big.out.begin(), big.out.end(), '\n'), 20000);
  EXPECT_EQ(big.out.substr(big.out.rfind("line ")), "line 19999 of output\n");
}

TEST(Start, ProgramThatPrintsNothing) {
  auto p = term::Start({}, "true", {});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  char buf[64];
  auto n = (*p)->Read(buf, sizeof buf);
  ASSERT_TRUE(n.has_value()) << n.error().text;
  EXPECT_EQ(*n, 0u);
  EXPECT_EQ((*p)->Read(buf, sizeof buf).value_or(1), 0u) << "end of stream stays";
  EXPECT_EQ((*p)->Wait(), 0);
}

TEST(Start, OwnTerminalAndSession) {
  const Ran r = sh(
      "stty size; test -t 0 && test -t 1 && test -t 2 && echo terminal;"
      "awk '{ print ($6 == $1 && $5 == $1 && $8 == $1) ? \"leader\" : \"not leader\" }' /proc/$$/stat");
  EXPECT_EQ(r.out, "50 250\nterminal\nleader\n");
  EXPECT_EQ(r.code, 0);
}

TEST(Start, FolderArgumentsAndEnvironment) {
  Scratch dir("term test");  // a name with a space
  EnvVar var("TERM_TEST_VAR", "inherited value");
  const std::vector<std::string> args = {"a b", "", "q\"uote", "back\\slash", "$HOME", "*", "tab\there"};
  std::vector<std::string> argv = {"-c", "pwd; printf '[%s]\\n' \"$@\"; echo \"$TERM_TEST_VAR\"", "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto p = term::Start(dir.path(), "sh", argv);
  ASSERT_TRUE(p.has_value()) << p.error().text;
  std::string want = dir.path().string() + "\n";
  for (const auto& a : args) want += "[" + a + "]\n";
  want += "inherited value\n";
  EXPECT_EQ(drain(**p), want);
  EXPECT_EQ((*p)->Wait(), 0);
}

TEST(Start, InputReachesTheProgram) {
  auto p = term::Start({}, "sh", {"-c", "read x; echo \"got $x\""});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  auto n = (*p)->Write("hi\n", 3);
  ASSERT_TRUE(n.has_value()) << n.error().text;
  EXPECT_EQ(*n, 3u);
  EXPECT_NE(drain(**p).find("got hi"), std::string::npos);
  EXPECT_EQ((*p)->Wait(), 0);
}

TEST(Start, FailuresNameTheProgramAndLeaveNothing) {
  Scratch dir("term test");  // a name with a space
  const fs::path local = dir.path() / "only-here";
  std::ofstream(local) << "#!/bin/sh\necho ran\n";
  fs::permissions(local, fs::perms::owner_all);
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  // Relative PATH entries name the current folder, where nothing may be found.
  EnvVar path("PATH", std::string(".::/usr/bin:/bin"));

  const std::size_t fds = openFds();
  const struct {
    fs::path dir;
    const char* name;
    std::string error;
  } cases[] = {
      {{}, "no-such-program-here", "exec: \"no-such-program-here\": executable file not found in $PATH"},
      {{}, "only-here", "exec: \"only-here\": executable file not found in $PATH"},
      {{}, "./missing", "exec: \"./missing\": No such file or directory"},
      {{}, "/etc", "exec: \"/etc\": Is a directory"},
      {"/no/such/folder", "true", "chdir /no/such/folder: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto p = term::Start(c.dir, c.name, {});
    ASSERT_FALSE(p.has_value()) << c.name;
    EXPECT_EQ(p.error().text, c.error);
    auto r = term::Command(c.name, {}).dir(c.dir).run();
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().text, c.error);
  }
  EXPECT_EQ(openFds(), fds) << "a failed start leaves no descriptor behind";

  fs::current_path(old);

  // A relative path is taken from the folder the program runs in; a finished run leaves nothing
  // open either.
  auto p = term::Start(dir.path(), "./only-here", {});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  EXPECT_EQ(drain(**p), "ran\n");
  EXPECT_EQ((*p)->Wait(), 0);
  p->reset();
  auto out = term::Command("./only-here", {}).dir(dir.path()).output();
  ASSERT_TRUE(out.has_value()) << out.error().text;
  EXPECT_EQ(out->first, "ran\n");
  EXPECT_EQ(openFds(), fds);
}

// When the program ends by itself, what it left running is stopped with it, however it left:
// children and an orphan that ignore the hangup at its end, a busy loop in a session of its own
// whose parent has gone, and hundreds of sleepers. Each notes its pid once it ignores the hangup
// (or has left the session): one still starting when the program ends would die of the hangup,
// and rightly not count as left running.
TEST(Start, WhatTheProgramLeftRunningIsStoppedAtItsEnd) {
  Scratch dir("term test");  // a name with a space
  auto p = term::Start(
      dir.path(), "sh",
      {"-c",
       "sh -c 'trap \"\" HUP TERM; echo $$ >> left; exec sleep 300' &"
       "(trap '' HUP; sleep 300 & echo $! >> left);"
       "setsid sh -c 'echo $$ >> left; while :; do :; done' &"
       "(setsid sh -c 'echo $$ >> left; exec sleep 300' &);"
       "i=0; while [ $i -lt 300 ]; do sh -c 'trap \"\" HUP; echo $$ >> left; exec sleep 300' & i=$((i+1)); done;"
       "while [ $(wc -l < left) -lt 304 ]; do sleep 0.01; done;"
       "i=0; while [ $i -lt 5000 ]; do echo \"last words $i\"; i=$((i+1)); done; echo setup done"});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  // All that the program wrote just before it ended arrives.
  const std::string out = drain(**p);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5001) << out.substr(0, 200);
  EXPECT_EQ(out.substr(out.size() - 27), "last words 4999\nsetup done\n");
  EXPECT_EQ((*p)->Wait(), 0);
  EXPECT_EQ((*p)->LeftRunning(), 304u);

  const std::vector<int> left = readPids(dir.path() / "left");
  ASSERT_EQ(left.size(), 304u);
  for (int pid : left) EXPECT_FALSE(alive(pid)) << pid << " outlived the program";
  for (int pid : left)
    if (alive(pid)) ::kill(pid, SIGKILL);
}

TEST(Start, NothingLeftRunning) {
  auto p = term::Start({}, "sh", {"-c", "sleep 0.1 & wait; echo done"});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  EXPECT_EQ(drain(**p), "done\n");
  EXPECT_EQ((*p)->LeftRunning(), 0u);
  EXPECT_EQ((*p)->Wait(), 0);
}

// A process that is no part of the program's tree keeps writing to its terminal: the stream
// still ends once the program has ended.
TEST(Start, EndsThoughAnOutsiderKeepsWritingToTheTerminal) {
  Scratch dir("term test");  // a name with a space
  auto p = term::Start(dir.path(), "sh", {"-c", "echo up; while [ ! -e go ]; do sleep 0.01; done; echo setup done"});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  std::string out;
  char buf[4096];
  while (out.find("up\n") == std::string::npos) {
    auto n = (*p)->Read(buf, sizeof buf);
    ASSERT_TRUE(n && *n > 0) << "the stream ended early: " << out;
    out.append(buf, *n);
  }
  const std::string terminal = "/proc/" + std::to_string((*p)->Pid()) + "/fd/1";
  FileDescriptor spam(::open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(spam.fd, 0) << terminal;
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    while (!stop) {
      if (::write(spam.fd, "spam spam spam spam\n", 20) < 0 && errno != EAGAIN) break;
    }
  });
  std::ofstream(dir.path() / "go");
  out += drain(**p);
  stop = true;
  writer.join();
  EXPECT_EQ((*p)->Wait(), 0);
  EXPECT_NE(out.find("setup done\n"), std::string::npos);
  EXPECT_EQ((*p)->LeftRunning(), 0u);
}

TEST(Kill, StopsTheWholeTree) {
  Scratch dir("term test");  // a name with a space
  // Each kind of descendant writes its pid: a background child, an orphan (double fork), a child
  // in a session of its own, an orphan in a session of its own, and one that ignores SIGTERM and
  // the hangup at the program's end and keeps forking, so that only SIGKILL ends it.
  auto p = term::Start(dir.path(), "sh",
                       {"-c",
                        "sleep 300 & echo $! >> bg;"
                        "(sleep 300 & echo $! >> orphan);"
                        "setsid sh -c 'echo $$ >> session; exec sleep 300' &"
                        "(setsid sh -c 'echo $$ >> lone; exec sleep 300' &);"
                        "sh -c 'trap \"\" TERM HUP; echo $$ >> stubborn; while :; do sleep 0.05; done' &"
                        "while [ ! -s session ] || [ ! -s lone ] || [ ! -s stubborn ]; do sleep 0.01; done;"
                        "echo ready; wait"});
  ASSERT_TRUE(p.has_value()) << p.error().text;
  const int pid = (*p)->Pid();

  // The reader blocks on its own task while Kill runs on another, as a cancelled build does.
  std::string out;
  std::atomic<bool> ready = false;
  std::thread reader([&] {
    char buf[4096];
    while (true) {
      auto n = (*p)->Read(buf, sizeof buf);
      if (!n || *n == 0) break;
      out.append(buf, *n);
      if (out.find("ready") != std::string::npos) ready = true;
    }
  });
  for (int i = 0; i < 1000 && !ready; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ready) << "the tree did not start";

  std::vector<int> tree = {pid};
  for (const char* f : {"bg", "orphan", "session", "lone", "stubborn"}) {
    const auto pids = readPids(dir.path() / f);
    ASSERT_EQ(pids.size(), 1u) << f;
    ASSERT_TRUE(alive(pids[0])) << f;
    tree.push_back(pids[0]);
  }
  // The orphans were handed to the program rather than to init, so they stay in its tree.
  EXPECT_EQ(statField(tree[2], 2), pid) << "the orphan's parent";
  EXPECT_EQ(statField(tree[4], 2), pid) << "the lone orphan's parent";
  EXPECT_NE(statField(tree[4], 4), pid) << "the lone orphan's session";

  term::Kill(pid);
  for (int member : tree) EXPECT_FALSE(alive(member)) << member << " outlived Kill";
  // Nothing at all is left in the program's session.
  for (const auto& e : fs::directory_iterator("/proc")) {
    const int other = std::atoi(e.path().filename().c_str());
    if (other > 0 && alive(other) && statField(other, 4) == pid) ADD_FAILURE() << other << " is left in the session";
  }
  reader.join();
  EXPECT_EQ((*p)->Wait(), 128 + SIGTERM);
}

// A child of the test, its pid its own until it is collected: killed and collected however the
// test ends.
struct Child {
  pid_t pid;
  // Its wait status; its pid may name another process after this.
  int collect() {
    int status = 0;
    ::waitpid(std::exchange(pid, 0), &status, 0);
    return status;
  }
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    collect();
  }
};

// Kill touches nothing for a pid that names no running program: one that has ended, whose pid
// its zombie keeps from any other process until the test collects it; one that no process can
// have, as a collected one's; 0 and -1, which kill(2) would take as a group and as every process;
// and the installer itself, whose tree holds the bystander, a sleeping child of the test.
TEST(Kill, ProcessesThatAreGoneOrNotOurs) {
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(7);
  Child endedChild{ended};
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);
  const pid_t bystander = ::fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0)
    for (;;) ::pause();
  Child bystanderChild{bystander};

  // A live process that is no child of the installer: what a collected setup's number may be now.
  int handOver[2];
  ASSERT_EQ(::pipe(handOver), 0);
  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    const pid_t orphan = ::fork();
    if (orphan == 0) {
      ::close(handOver[0]);
      ::close(handOver[1]);
      for (;;) ::pause();
    }
    (void)!::write(handOver[1], &orphan, sizeof orphan);
    ::_exit(0);
  }
  ::close(handOver[1]);
  pid_t stranger = 0;
  ASSERT_EQ(::read(handOver[0], &stranger, sizeof stranger), ssize_t(sizeof stranger));
  ::close(handOver[0]);
  Child{middle}.collect();

  constexpr int beyondAnyPid = 1 << 22;  // the kernel's pid_max is at most this
  for (const int pid : {int(ended), beyondAnyPid, 0, -1, int(::getpid()), int(stranger)}) term::Kill(pid);
  const bool strangerLives = alive(stranger) && state(stranger) != 'T';
  ::kill(stranger, SIGKILL);
  EXPECT_TRUE(strangerLives) << "a process that is no child of the installer was stopped";

  // The bystander was neither stopped, continued nor ended.
  info = {};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(bystander), &info, WEXITED | WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT),
            0);
  EXPECT_EQ(info.si_pid, 0) << "the bystander was signalled: " << info.si_code;
  // The ended child is still there for the test to collect, as it ended.
  const int status = endedChild.collect();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
}

TEST(Command, OutputFolderAndEnvironment) {
  Scratch dir("term test");  // a name with a space
  EnvVar inherited("TERM_TEST_KEPT", "kept");
  EnvVar replaced("TERM_TEST_OLD", "old");
  auto r = term::Command("sh", {"-c",
                                "echo \"$A|$B|$TERM_TEST_OLD|$TERM_TEST_KEPT\"; pwd; echo \"$1\";"
                                "echo to stderr >&2; cat; test -t 0 || echo no terminal",
                                "sh", "one argument"})
               .dir(dir.path())
               .env("A", "1")
               .env("B", "2")
               .env("A", "3")
               .env("TERM_TEST_OLD", "new")
               .output();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->first, "3|2|new|kept\n" + dir.path().string() + "\none argument\nno terminal\n");
  EXPECT_EQ(r->second, 0);
}

TEST(Command, RunExitCodes) {
  const struct {
    const char* script;
    std::int64_t code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", 128 + SIGKILL}};
  for (const auto& c : cases) {
    auto r = term::Command("sh", {"-c", c.script}).run();
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_EQ(*r, c.code) << c.script;
  }
  auto out = term::Command("sh", {"-c", "echo partial; exit 4"}).output();
  ASSERT_TRUE(out.has_value()) << out.error().text;
  EXPECT_EQ(out->first, "partial\n");
  EXPECT_EQ(out->second, 4);
}

TEST(Command, StartIsCollectedByItsWaiter) {
  Scratch dir("term test");  // a name with a space
  ASSERT_FALSE(term::Command("sh", {"-c", "echo $$ > started.tmp; mv started.tmp started"}).dir(dir.path()).start());
  std::vector<int> pid;
  for (int i = 0; i < 1000 && pid.empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    if (fs::exists(dir.path() / "started")) pid = readPids(dir.path() / "started");
  }
  ASSERT_EQ(pid.size(), 1u);
  // Reaped, not left a zombie.
  for (int i = 0; i < 1000 && state(pid[0]) != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(state(pid[0]), 0) << "still in /proc as " << state(pid[0]);
}

}  // namespace
