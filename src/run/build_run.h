// build_run.h: one build as its task sees it: the copies it works from, its log, and what it
// hands to the frame loop (output lines, progress, the reason, the outcome).
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "base/cancel.h"
#include "base/folder_lock.h"
#include "base/open_file.h"
#include "run/output.h"
#include "term/term.h"

// The build log: made, written and closed by the build's own task alone. Unbuffered: each piece
// of output is one write, and the log is whole up to the last one if the installer is stopped.
class BuildLog {
 public:
  BuildLog() = default;
  explicit BuildLog(FilePtr f) : f_(std::move(f)) {}  // a log over a file opened already
  // Makes the log at `path` (not handed down to the setup and what it leaves running) and
  // writes `head`; without a log when it cannot be made.
  void open(const std::string& path, std::string_view head);
  void write(std::string_view s);
  void close();
  explicit operator bool() const { return bool(f_); }
  // Whether a write or the close failed (a full disk): the log lacks some of the output.
  bool lost() const { return lost_; }

 private:
  FilePtr f_;
  bool lost_ = false;
};

// Hands the setup's output to `give`, cleaned, until the end of the stream. A read can end
// inside a character or an escape sequence; that tail waits for the next read. A read that
// failed, which ended the output early.
Failure readOutput(term::Proc& proc, const std::function<void(std::string_view)>& give);

// What the screen that ends a build and the application log say of a log that lost lines.
inline constexpr std::string_view logLostNote =
    "Some of the output is missing from the build log: it could not be written in full. Is the disk full?";

// The task works from copies taken when the build started, so that choices made meanwhile count
// for the next build only. out, setReason and finish act on the shared fields only while this
// is the current build.
class BuildRun {
 public:
  explicit BuildRun(App& a) : a_(&a) {}

  std::uint64_t gen = 0;  // compared with Shared::gen: a newer build makes this one stale
  state st;
  std::string repoDir, logPath;
  std::chrono::steady_clock::time_point start;
  std::shared_ptr<CancelFlag> cancel;
  BuildLog log;
  FolderLock folder;  // the build folder, kept from other installers while the task runs

  // The sources, then the setup: its exit code, -1 for a failure before it, -2 when cancelled.
  std::int64_t runBuild();
  // A source's progress on the step line: `text`, and `share` of it downloaded (-1: not known).
  void showFetch(std::string text, double share);
  // A piece of the setup's output: to the log whole, to the screen's lines cleaned.
  void out(std::string_view s);
  void setReason(std::string s);
  // The outcome: the reason settled, the log's last line, the screen to show queued.
  void finish(std::int64_t code);

 private:
  std::int64_t fetchSources();
  std::int64_t runSetup(const std::vector<std::string>& words);
  App* a_;
  std::string reason_;  // the task's own reason, for when the shared one is a newer build's
  StopSearch stops_;    // its lines' "Setup stopped:", written by out alone
};

// How many bytes at the end of `s` may be the start of something the next read completes: a
// UTF-8 character, an escape sequence, or a carriage return that a line end may follow.
std::size_t unfinishedTail(std::string_view s);
