// term.h: a program in a terminal of its own (a pseudo console on Windows, a pty elsewhere),
// its output made plain, its whole process tree stopped, and windowless helper commands.
//
// Shared: term.cpp (Clean), command.cpp (Command's builder). Each system supplies, as
// start_<os>.cpp, kill_<os>.cpp and command_<os>.cpp: Start and the Proc it returns, Kill, and
// Command::run/output/start. Their private helpers: posix.h (descriptors, lookPath, exit codes)
// and launch_windows.h (lookPath, command lines, the jobs that hold process trees).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace term {

// One end of a pipe or terminal; owns it and closes it once.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual void close() = 0;
};

// The installer's end of the terminal's output: what the terminal renders.
class ReadStream : public Stream {
 public:
  // Bytes read (at most n); 0 at the end of the stream; an error when reading fails.
  virtual Result<std::size_t> Read(char* buf, std::size_t n) = 0;
};

// The installer's end of the terminal's input: bytes reach the program as typed.
class WriteStream : public Stream {
 public:
  virtual Result<std::size_t> Write(const char* buf, std::size_t n) = 0;
};

// A running program attached to its own terminal.
class Proc {
 public:
  virtual ~Proc() = default;
  virtual ReadStream& Reader() = 0;
  virtual WriteStream& Writer() = 0;
  virtual int Pid() const = 0;
  // Blocks until the program has ended, closes both ends and returns the exit code, read as an
  // unsigned 32-bit number. A second call returns the same code at once.
  virtual std::int64_t Wait() = 0;
  // Waits as Wait does; then how many processes the program left running when it ended. They
  // were stopped then, as Kill stops a tree.
  virtual std::size_t LeftRunning() = 0;

  Result<std::size_t> Read(char* buf, std::size_t n) { return Reader().Read(buf, n); }
  Result<std::size_t> Write(const char* buf, std::size_t n) { return Writer().Write(buf, n); }
};

// Runs `name` with `args` in `dir` on a new terminal of 250 columns by 50 rows. The caller reads
// until the end of the stream, then calls Wait. When the program ends, what it left running is
// stopped with it (LeftRunning says how many). Should the installer end first, however it ends,
// the program's whole tree ends with it. A program that is not found is an error naming it, and
// nothing has been created then.
Result<std::unique_ptr<Proc>> Start(const std::filesystem::path& dir, const std::string& name,
                                    const std::vector<std::string>& args);

// Stops `pid` and every process it started; returns once they are gone (or the stopping tool has
// ended). Reports nothing. On POSIX `pid` must be the installer's child or grandchild, as Start's
// programs are (below their holders): the number of a process collected already may be another
// process's by now, and such a number is left alone.
void Kill(int pid);

// An external command that runs without any window, prepared and not yet started.
class Command {
 public:
  Command(std::string name, std::vector<std::string> args);
  Command& dir(std::filesystem::path d);
  // Adds or replaces one variable of the environment the command inherits.
  Command& env(std::string key, std::string value);
  // Windows: the arguments go into the command line as they stand, joined by spaces, for a
  // program that parses its command line by rules of its own (cmd). Elsewhere there is no command
  // line, and the arguments reach the program as they are either way.
  Command& verbatim();
  // Calls `f` with the process id as soon as the command has started, on the starting thread.
  Command& onStart(std::function<void(int pid)> f);
  // Starts the command and waits for it: its exit code.
  Result<std::int64_t> run();
  // Starts the command and waits for it: its standard output and its exit code.
  Result<std::pair<std::string, std::int64_t>> output();
  // Starts the command without waiting; a waiter of its own reaps it.
  Failure start();

 private:
  std::string name_;
  std::vector<std::string> args_;
  std::filesystem::path dir_;
  std::vector<std::pair<std::string, std::string>> env_;
  bool verbatim_ = false;
  std::function<void(int)> started_;
};

// The terminal's rendering made plain text: cursor moves become spaces and line ends, other
// escape sequences go, "\r\n" becomes "\n". Keeps no state; a sequence split across two calls is
// recognised in neither.
std::string Clean(std::string_view s);

}  // namespace term
