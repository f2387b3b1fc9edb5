// build.cpp: a build from the sources to the outcome: the task, the log, the downloads, the setup.
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>

#include "run/build.h"

#include "app/fatal.h"
#include "base/build_info.h"
#include "run/build_run.h"
#include "run/fetch_text.h"
#include "sources/download.h"
#include "sources/fetch.h"
#include "base/local_time.h"
#include "base/open_file.h"
#include "base/os.h"
#include "base/split.h"
#include "base/utf8.h"
#include "base/paths.h"
#include "term/term.h"

namespace fs = std::filesystem;

namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// "20261231-054509": the local time to the second.
std::string stamp(std::time_t t) {
  LocalTime local = localTime(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local.tm);
  return buf;
}

// Whether `t`, which starts with ESC, may still grow into an escape sequence that the cleaning
// recognises: a control sequence without its final letter, or an operating-system command
// without its BEL.
bool openEscape(std::string_view t) {
  constexpr std::size_t longest = 512;  // longer is no sequence a terminal sends; let it through
  if (t.size() == 1) return true;
  if (t.size() > longest) return false;
  if (t[1] == '[') return t.find_first_not_of("0123456789;?", 2) == std::string_view::npos;
  if (t[1] == ']') return t.find('\x07', 2) == std::string_view::npos;
  return false;
}

// The network is named only when the download failed; a failure on this computer says what it was.
std::string fetchReason(const SourceError& e, const std::string& repo, const fs::path& folder) {
  if (e.cause == SourceError::download)
    return "Could not download " + repo + ". Check the internet connection and try again.";
  if (e.cause == SourceError::space || e.cause == SourceError::check) return e.text;
  return "Could not unpack " + repo + " into " + oneLine(pathText(folder)) + ": " + e.text + ".";
}

// Keeps the build folder from other installers while the build runs: two setups at once in one
// folder would spoil each other's work. False when another installer is building there now; a
// folder that cannot be locked (a file in its place, say) is left to the download to report.
bool keepFolder(BuildRun& run) {
  std::error_code ec;
  fs::create_directories(pathOf(run.repoDir), ec);
  run.folder = lockFolder(run.repoDir);
  return run.folder.state() != FolderLock::busy;
}

}  // namespace

Failure readOutput(term::Proc& proc, const std::function<void(std::string_view)>& give) {
  std::string pending;
  char buf[4096];
  Failure failed;
  for (;;) {
    auto got = proc.Read(buf, sizeof buf);
    if (!got) failed = got.error();
    if (!got || *got == 0) break;
    pending.append(buf, *got);
    std::size_t keep = unfinishedTail(pending);
    if (keep < pending.size()) {
      give(term::Clean(std::string_view(pending).substr(0, pending.size() - keep)));
      pending.erase(0, pending.size() - keep);
    }
  }
  if (!pending.empty()) give(term::Clean(pending));
  return failed;
}

std::size_t unfinishedTail(std::string_view s) {
  if (auto esc = s.rfind('\x1b'); esc != std::string_view::npos && openEscape(s.substr(esc))) return s.size() - esc;
  if (!s.empty() && s.back() == '\r') return 1;
  return unfinishedChar(s);
}

Build::Task::~Task() {
  if (cancel) *cancel = true;
  if (thread.joinable()) thread.join();
}

Build::~Build() = default;

void BuildLog::open(const std::string& path, std::string_view head) {
  f_ = openFile(path, "w+b");
  if (!f_) return;
  std::setvbuf(f_.get(), nullptr, _IONBF, 0);
  write(head);
}

void BuildLog::write(std::string_view s) {
  if (f_ && std::fwrite(s.data(), 1, s.size(), f_.get()) != s.size()) lost_ = true;
}

void BuildLog::close() {
  if (f_ && std::fclose(f_.release()) != 0) lost_ = true;
}

void Build::start() {
  App& a = a_;
  if (!a.m.isGame(a.st.Game)) return;
  // Nothing is fetched for a build that could not run.
  if (std::string why = a.m.noSetup(); !why.empty()) {
    a.msg = why;
    return;
  }
  a.save();

  auto run = std::make_shared<BuildRun>(a);
  run->st = a.st;
  run->repoDir = a.repoDir();
  run->cancel = std::make_shared<CancelFlag>(false);
  auto now = std::chrono::system_clock::now();
  a.msg.clear();
  a.details = false;
  a.scroll.toBottom();
  a.logLost = false;
  {
    auto s = a.shared.lock();
    run->gen = ++s->gen;
    s->lines = {""};
    s->dropped = 0;
    s->step = s->steps = 0;
    s->stepText = "Getting the recomp's source";
    s->fetchShare = -1;
    s->reason.clear();
    s->start = run->start = std::chrono::steady_clock::now();
    // A setup of an earlier build is gone (cancel waited for it); its number means nothing now.
    s->pid = 0;
  }
  a.show(workScreen);

  fs::path logs = pathOf(a.st.Root) / "logs";
  std::error_code ec;
  fs::create_directories(logs, ec);
  a.logPath = run->logPath = pathText(
      logs / pathOf(a.m.name() + "-" + stamp(std::chrono::system_clock::to_time_t(now)) + ".log"));
  // Folder names may hold line ends; each stays on its own line of the head.
  std::string head = "recomp installer: " + oneLine(a.m.Repo) + " at " + std::string(commit) + ", " +
                     std::string(osName) + "/" + std::string(archName) + "\ngame: " + oneLine(a.st.Game) +
                     "\nbuilding in: " + oneLine(run->repoDir) + "\n";

  // The new task first waits for the one before it, which a cancel may have left still ending.
  // Only then is the log made: a build started in the same second has the same log name, and
  // the old task's last lines must not land in the middle of the new log.
  Task before = std::move(task_);
  task_.cancel = run->cancel;
  task_.thread = std::thread(guarded([run, head, before = std::move(before)]() mutable {
    { Task ended = std::move(before); }
    // The folder before the log: the log of a build running there may have this one's name.
    if (!keepFolder(*run)) {
      run->setReason("Another installer is building in " + oneLine(run->repoDir) +
                     " now. Let it finish, or close it, and try again.");
      run->finish(-1);
      return;
    }
    run->log.open(run->logPath, head);
    run->finish(run->runBuild());
    run->folder = {};
  }));
}

void Build::cancel() {
  a_.show(startScreen);
  a_.msg = "Stopped. Build again to carry on: finished steps are kept.";
  stop();
}

void Build::stop() {
  int running;
  {
    auto s = a_.shared.lock();
    running = s->pid;
    // Under the lock the task takes to store the pid: a setup that starts after this is stopped
    // by the task itself, and the build ends as cancelled.
    if (task_.cancel) *task_.cancel = true;
  }
  if (running != 0) term::Kill(running);
}

void Build::wait() {
  if (task_.thread.joinable()) task_.thread.join();
}

std::vector<source> buildSources(const manifest& m) {
  std::vector<source> sources{{m.Repo, std::string(commit), m.name(), std::string(commitSha256)}};
  sources.insert(sources.end(), m.Sources.begin(), m.Sources.end());
  return sources;
}

void sweepDownloads(const App& a) {
  // An installer building in this folder now owns what is there: its staged files and the
  // download it is writing.
  FolderLock held = lockFolder(a.repoDir());
  if (held.state() == FolderLock::busy) return;
  std::vector<std::pair<std::string, std::string>> keep;
  for (const source& src : buildSources(a.m)) keep.emplace_back(src.Repo, src.Ref);
  ::sweepDownloads(pathOf(a.st.Root) / ".downloads", keep);
}

void BuildRun::showFetch(std::string text, double share) {
  auto s = a_->shared.lock();
  if (gen != s->gen) return;
  s->stepText = std::move(text);
  s->fetchShare = share;
  ++s->stepLine;
}

// The build's sources into their folders, one after the other: 0, or the build's outcome.
std::int64_t BuildRun::fetchSources() {
  CancelFlag& cancelled = *cancel;
  const std::vector<source> sources = buildSources(a_->m);
  for (size_t i = 0; i < sources.size(); ++i) {
    const source& src = sources[i];
    if (cancelled) return -2;
    out("Downloading " + oneLine(src.Repo) + " (" + oneLine(src.Ref) + ")\n");
    const std::string label = i == 0 ? "Getting the recomp's source" : "Getting " + src.Repo;
    showFetch(label, -1);
    fs::path into = pathOf(st.Root) / pathOf(src.Dir);
    SourceFailure err = fetch(
        {.repo = src.Repo,
         .ref = src.Ref,
         .sha256 = src.Sha256,
         .dest = into,
         .downloads = pathOf(st.Root) / ".downloads",
         .cancel = &cancelled,
         .watch = [&](const Progress& p) { showFetch(fetchText(label, p), downloadedShare(p)); },
         .log = [&](std::string_view line) { log.write(line); }});
    if (err) {
      if (cancelled) return -2;
      // Entry names come from the archive: a line end in one must not forge a line of the log.
      err->text = oneLine(err->text);
      out(err->text + "\n");
      setReason(fetchReason(*err, src.Repo, into));
      return -1;
    }
  }
  showFetch("Starting the setup", -1);
  return 0;
}

std::int64_t BuildRun::runBuild() {
  const App& a = *a_;
  CancelFlag& cancelled = *cancel;
  if (std::int64_t fetched = fetchSources()) return fetched;
  if (cancelled) return -2;

  std::vector<std::string> words = perOS(a.m.Setup);
  std::string choices = join(a.m.picked(st.Picked), ",");
  for (std::string& w : words) {
    replaceAll(w, "{game}", st.Game);
    replaceAll(w, "{choices}", choices);
  }
  if (words.empty()) {  // start refuses this already
    setReason(a.m.noSetup());
    return -1;
  }
  out("\n> " + oneLine(join(words, " ")) + "\n");
  return runSetup(words);
}

std::int64_t BuildRun::runSetup(const std::vector<std::string>& words) {
  auto started = term::Start(pathOf(repoDir), words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  if (!started) {
    const std::string why = oneLine(started.error().text);
    out(why + "\n");
    setReason("Could not start the setup: " + why);
    return -1;
  }
  term::Proc& proc = **started;
  bool stop;
  {
    auto s = a_->shared.lock();
    // A Cancel that came while the setup was starting found no process to stop.
    stop = *cancel || s->gen != gen;
    if (!stop) {
      s->pid = proc.Pid();
      ++s->changes;
    }
  }
  if (stop) term::Kill(proc.Pid());

  // A read that failed ends the output early: the log says so, or the reason may be missing unseen.
  if (Failure e = readOutput(proc, [&](std::string_view piece) { out(piece); }))
    log.write("\n== the setup's output could not be read further: " + oneLine(e->text) + "\n");
  std::int64_t code = proc.Wait();
  // Stopped when the setup ended: a line of its own in the log, the screen keeps the setup's.
  if (std::size_t left = proc.LeftRunning(); left > 0)
    log.write("\n== stopped " + std::to_string(left) + (left == 1 ? " process" : " processes") +
              " that the setup left running\n");
  return code;
}
