// build.cpp: a build from the sources to the outcome: the log, the downloads, the setup.
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/app.h"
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
bool keepFolder(buildRun& run) {
  std::error_code ec;
  fs::create_directories(pathOf(run.repoDir), ec);
  run.folder = lockFolder(run.repoDir);
  return run.folder.state() != FolderLock::busy;
}

// Hands the setup's output to `give`, cleaned, until the end of the stream. A read can end
// inside a character or an escape sequence; that tail waits for the next read.
void readOutput(term::Proc& proc, const std::function<void(std::string_view)>& give) {
  std::string pending;
  char buf[4096];
  for (;;) {
    auto got = proc.Read(buf, sizeof buf);
    if (!got || *got == 0) break;
    pending.append(buf, *got);
    std::size_t keep = unfinishedTail(pending);
    if (keep < pending.size()) {
      give(term::Clean(std::string_view(pending).substr(0, pending.size() - keep)));
      pending.erase(0, pending.size() - keep);
    }
  }
  if (!pending.empty()) give(term::Clean(pending));
}

// A line in the build log alone: the screen keeps the output's.
void logLine(std::string_view line, buildRun& run) { run.logWrite(line); }

}  // namespace

std::size_t unfinishedTail(std::string_view s) {
  if (auto esc = s.rfind('\x1b'); esc != std::string_view::npos && openEscape(s.substr(esc))) return s.size() - esc;
  if (!s.empty() && s.back() == '\r') return 1;
  return unfinishedChar(s);
}

App::buildTask::~buildTask() {
  if (cancel) *cancel = true;
  if (thread.joinable()) thread.join();
}

void App::build() {
  if (!m.isGame(st.Game)) return;
  save();

  auto run = std::make_shared<buildRun>();
  run->st = st;
  run->repoDir = repoDir();
  run->cancel = std::make_shared<CancelFlag>(false);
  auto now = std::chrono::system_clock::now();
  {
    std::scoped_lock lock(mu);
    run->gen = ++gen;
    scr = workScreen;
    msg.clear();
    details = false;
    lines = {""};
    step = steps = 0;
    stepText = "Getting the recomp's source";
    fetchShare = -1;
    reason.clear();
    start = run->start = std::chrono::steady_clock::now();
    // A setup of an earlier build is gone (cancel waited for it); its number means nothing now.
    pid = 0;
    ++changes;
  }

  fs::path logs = pathOf(st.Root) / "logs";
  std::error_code ec;
  fs::create_directories(logs, ec);
  logLost = false;
  logPath = run->logPath =
      pathText(logs / pathOf(m.name() + "-" + stamp(std::chrono::system_clock::to_time_t(now)) + ".log"));
  // Folder names may hold line ends; each stays on its own line of the head.
  std::string head = "recomp installer: " + oneLine(m.Repo) + " at " + std::string(commit) + ", " +
                     std::string(osName) + "/" + std::string(archName) + "\ngame: " + oneLine(st.Game) +
                     "\nbuilding in: " + oneLine(run->repoDir) + "\n";

  // The new task first waits for the one before it, which a cancel may have left still ending.
  // Only then is the log made: a build started in the same second has the same log name, and
  // the old task's last lines must not land in the middle of the new log.
  buildTask before = std::move(task);
  task.cancel = run->cancel;
  task.thread = std::thread([this, run, head, before = std::move(before)]() mutable {
    { buildTask ended = std::move(before); }
    // The folder before the log: the log of a build running there may have this one's name.
    if (!keepFolder(*run)) {
      setReason("Another installer is building in " + oneLine(run->repoDir) +
                    " now. Let it finish, or close it, and try again.",
                *run);
      finish(-1, *run);
      return;
    }
    // Not handed down to the setup and what it leaves running.
    if ((run->log = openFile(run->logPath, "w+b").release())) {
      // Unbuffered: each piece of output is one write, and the log is whole up to the last one
      // if the installer is stopped.
      std::setvbuf(run->log, nullptr, _IONBF, 0);
      run->logWrite(head);
    }
    finish(runBuild(*run), *run);
    run->folder = {};
  });
}

void App::showFetch(std::string text, double share, buildRun& run) {
  std::scoped_lock lock(mu);
  if (gen != run.gen) return;
  stepText = std::move(text);
  fetchShare = share;
  ++stepLine;
}

std::vector<source> App::buildSources() const {
  std::vector<source> sources{{m.Repo, std::string(commit), m.name(), std::string(commitSha256)}};
  sources.insert(sources.end(), m.Sources.begin(), m.Sources.end());
  return sources;
}

void App::sweepDownloads() const {
  std::vector<std::pair<std::string, std::string>> keep;
  for (const source& src : buildSources()) keep.emplace_back(src.Repo, src.Ref);
  ::sweepDownloads(pathOf(st.Root) / ".downloads", keep);
}

// The build's sources into their folders, one after the other: 0, or the build's outcome.
std::int64_t App::fetchSources(buildRun& run) {
  const state& s = run.st;
  CancelFlag& cancelled = *run.cancel;
  const std::vector<source> sources = buildSources();
  for (size_t i = 0; i < sources.size(); ++i) {
    const source& src = sources[i];
    if (cancelled) return -2;
    out("Downloading " + oneLine(src.Repo) + " (" + oneLine(src.Ref) + ")\n", run);
    const std::string label = i == 0 ? "Getting the recomp's source" : "Getting " + src.Repo;
    showFetch(label, -1, run);
    fs::path folder = pathOf(s.Root) / pathOf(src.Dir);
    SourceFailure err = fetch(
        {.repo = src.Repo,
         .ref = src.Ref,
         .sha256 = src.Sha256,
         .dest = folder,
         .downloads = pathOf(s.Root) / ".downloads",
         .cancel = &cancelled,
         .watch = [&](const Progress& p) { showFetch(fetchText(label, p), downloadedShare(p), run); },
         .log = [&](std::string_view line) { logLine(line, run); }});
    if (err) {
      if (cancelled) return -2;
      // Entry names come from the archive: a line end in one must not forge a line of the log.
      err->text = oneLine(err->text);
      out(err->text + "\n", run);
      setReason(fetchReason(*err, src.Repo, folder), run);
      return -1;
    }
  }
  showFetch("Starting the setup", -1, run);
  return 0;
}

std::int64_t App::runBuild(buildRun& run) {
  const state& s = run.st;
  CancelFlag& cancelled = *run.cancel;
  if (std::int64_t fetched = fetchSources(run)) return fetched;
  if (cancelled) return -2;

  std::vector<std::string> words = perOS(m.Setup);
  std::string choices = join(m.picked(s.Picked), ",");
  for (std::string& w : words) {
    replaceAll(w, "{game}", s.Game);
    replaceAll(w, "{choices}", choices);
  }
  if (words.empty()) {
    setReason("This installer has no setup command for " + std::string(osName) + ".", run);
    return -1;
  }
  out("\n> " + oneLine(join(words, " ")) + "\n", run);

  auto started = term::Start(pathOf(run.repoDir), words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  if (!started) {
    const std::string why = oneLine(started.error().text);
    out(why + "\n", run);
    setReason("Could not start the setup: " + why, run);
    return -1;
  }
  term::Proc& proc = **started;
  bool stop;
  {
    std::scoped_lock lock(mu);
    // A Cancel that came while the setup was starting found no process to stop.
    stop = cancelled || gen != run.gen;
    if (!stop) {
      pid = proc.Pid();
      ++changes;
    }
  }
  if (stop) term::Kill(proc.Pid());

  readOutput(proc, [&](std::string_view piece) { out(piece, run); });
  std::int64_t code = proc.Wait();
  // Stopped when the setup ended: a line of its own in the log, the screen keeps the setup's.
  if (std::size_t left = proc.LeftRunning(); left > 0)
    logLine("\n== stopped " + std::to_string(left) + (left == 1 ? " process" : " processes") +
                " that the setup left running\n",
            run);
  return code;
}
