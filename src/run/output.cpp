// output.cpp: the build's output lines, progress and outcome.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/build_info.h"
#include "run/build_run.h"
#include "app/fatal.h"
#include "run/output.h"
#include "term/term.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t maxLines = 5000;
// A setup that prints megabytes without a line end must not grow one screen line without bound;
// the build log still gets every byte.
constexpr std::size_t lineCap = 16 * 1024;
constexpr std::string_view replacement = "\xEF\xBF\xBD";
constexpr std::string_view stopMark = "Setup stopped:";

// A run of decimal digits as a number, the largest one when it does not fit.
std::int64_t saturated(std::string_view digits) {
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
  std::int64_t v = 0;
  for (char c : digits) {
    int d = c - '0';
    if (v > (top - d) / 10) return top;
    v = v * 10 + d;
  }
  return v;
}

void upperFirst(std::string& s) {
  if (s.empty()) return;
  std::size_t len = charLen(s);
  if (!len) return;
  std::string up;
  appendChar(up, upperChar(decodeChar(s, len)));
  s.replace(0, len, up);
}

// Adds `piece` to `line` as far as the cap leaves room, never splitting a character.
void append(std::string& line, std::string_view piece) {
  std::size_t take = std::min(piece.size(), lineCap - std::min(lineCap, line.size()));
  while (take < piece.size() && take > 0 && continuationByte(piece[take])) --take;
  line.append(piece.substr(0, take));
}

// Adds `s` from `i` to `line` up to the next line end, where it leaves `i`, or to the end: a tab
// as four spaces, a carriage return emptying the line (and setting `cleared`), a byte that is no
// valid character as U+FFFD. `stops` sees the same, uncapped.
void feed(std::string& line, std::string_view s, std::size_t& i, bool& cleared, StopSearch& stops) {
  auto add = [&](std::string_view piece) {
    append(line, piece);
    stops.add(piece);
  };
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c == '\n') return;
    if (c == '\r') {
      line.clear();
      stops.clearLine();
      cleared = true;
      ++i;
      continue;
    }
    if (c == '\t') {
      add("    ");
      ++i;
      continue;
    }
    // A run of valid characters other than these three goes in at once.
    std::size_t j = i;
    while (j < s.size()) {
      unsigned char d = s[j];
      if (d >= 0x80) {
        std::size_t len = charLen(s.substr(j));
        if (!len) break;
        j += len;
      } else if (d == '\n' || d == '\r' || d == '\t') {
        break;
      } else {
        ++j;
      }
    }
    if (j == i) {
      add(replacement);
      ++i;
    } else {
      add(s.substr(i, j - i));
      i = j;
    }
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool stepLine(std::string_view t, std::int64_t& step, std::int64_t& steps, std::string_view& text) {
  if (t.size() < 2 || t[0] != '[' || !isDigit(t[1])) return false;
  std::size_t slash = 1;
  while (slash < t.size() && isDigit(t[slash])) ++slash;
  if (slash == t.size() || t[slash] != '/') return false;
  std::size_t close = slash + 1;
  while (close < t.size() && isDigit(t[close])) ++close;
  if (close == slash + 1 || close == t.size() || t[close] != ']' || close + 1 == t.size()) return false;
  std::size_t at = t.find_first_not_of("\t\n\f\r ", close + 1);
  step = saturated(t.substr(1, slash - 1));
  steps = saturated(t.substr(slash + 1, close - slash - 1));
  // Only white space after the brackets: the pattern's last group takes the last character.
  text = t.substr(at == std::string_view::npos ? t.size() - 1 : at);
  return true;
}

namespace {

// The last progress line among some completed lines.
struct LastStep {
  bool seen = false;
  std::int64_t step = 0, steps = 0;
  std::string text;
};

void test(const std::string& line, LastStep& p) {
  std::string_view text;
  if (stepLine(trimSpace(line), p.step, p.steps, text)) {
    p.seen = true;
    p.text = text;
  }
}

}  // namespace

void StopSearch::add(std::string_view t) {
  if (marked_) {
    append(text_, t);
    return;
  }
  // A mark may begin in the bytes kept from the pieces before; they are fewer than the mark.
  constexpr std::size_t keep = stopMark.size() - 1;
  std::size_t after = std::string_view::npos;
  if (!text_.empty()) {
    char joint[2 * keep];
    std::size_t head = std::min(t.size(), keep);
    std::copy(text_.begin(), text_.end(), joint);
    std::copy(t.begin(), t.begin() + head, joint + text_.size());
    std::size_t at = std::string_view(joint, text_.size() + head).find(stopMark);
    if (at != std::string_view::npos) after = at + stopMark.size() - text_.size();
  }
  if (after == std::string_view::npos)
    if (std::size_t at = t.find(stopMark); at != std::string_view::npos) after = at + stopMark.size();
  if (after == std::string_view::npos) {
    if (t.size() >= keep) {
      text_.assign(t.substr(t.size() - keep));
    } else {
      text_.append(t);
      text_.erase(0, text_.size() - std::min(text_.size(), keep));
    }
    return;
  }
  marked_ = true;
  text_.clear();
  append(text_, t.substr(after));
}

void StopSearch::clearLine() {
  marked_ = false;
  text_.clear();
}

void StopSearch::endLine() {
  if (marked_) found_ = std::move(text_);
  clearLine();
}

std::optional<std::string> StopSearch::last() const {
  if (marked_) return text_;
  return found_;
}

std::string elapsedText(std::chrono::seconds d) {
  long long t = d.count(), h = t / 3600, m = t % 3600 / 60, s = t % 60;
  std::string r;
  if (h) r += std::to_string(h) + "h";
  if (h || m) r += std::to_string(m) + "m";
  return r + std::to_string(s) + "s";
}

void BuildRun::out(std::string_view s) {
  if (log) {
    if (s.find('\r') == std::string_view::npos) {
      log.write(s);
    } else {
      std::string text(s);
      std::replace(text.begin(), text.end(), '\r', '\n');
      log.write(text);
    }
  }

  // The piece is taken apart before the lock, so that a frame waits only for the lines to be
  // moved in: what continues the current line, the lines it completes, and the new current line.
  std::string head, tail;
  bool cleared = false;
  std::size_t i = 0;
  feed(head, s, i, cleared, stops_);
  bool ended = i < s.size();
  std::vector<std::string> done;
  LastStep last;
  while (i < s.size()) {
    ++i;  // the line end
    stops_.endLine();
    tail.clear();
    bool ignored = false;
    feed(tail, s, i, ignored, stops_);
    if (i < s.size()) {
      test(tail, last);
      done.push_back(std::move(tail));
    }
  }
  // Lines the screen would drop at once are dropped here, and counted as dropped there.
  const std::size_t cut = done.size() >= maxLines ? done.size() - (maxLines - 1) : 0;
  done.erase(done.begin(), done.begin() + std::ptrdiff_t(cut));

  std::vector<std::string> dropped;
  dropped.reserve(done.size() + 1);
  auto sh = a_->shared.lock();
  if (gen != sh->gen) return;
  ++sh->output;
  std::string& cur = sh->lines.back();
  if (cleared) cur.clear();
  append(cur, head);
  if (ended) {
    LastStep first;
    test(cur, first);
    for (const LastStep* p : {&first, &last})
      if (p->seen) {
        sh->step = p->step;
        sh->steps = p->steps;
        sh->stepText = p->text;
        ++sh->changes;
      }
    sh->dropped += cut;
    for (std::string& l : done) sh->lines.push_back(std::move(l));
    sh->lines.push_back(std::move(tail));
  }
  // The strings of dropped lines are freed after the lock.
  for (; sh->lines.size() > maxLines; sh->lines.pop_front(), ++sh->dropped)
    dropped.push_back(std::move(sh->lines.front()));
}

void BuildRun::setReason(std::string s) {
  reason_ = s;
  auto sh = a_->shared.lock();
  if (gen != sh->gen) return;
  sh->reason = std::move(s);
  ++sh->changes;
}

void BuildRun::finish(std::int64_t code) {
  App& a = *a_;
  // Looked for before the lock: a frame must not wait for the disk.
  const bool noLauncher = code == 0 && launchersIn(repoDir, a.m.Play).empty();
  std::string why;
  bool old;
  {
    auto sh = a.shared.lock();
    // A task that a newer build replaced touches nothing of that build: only its own log.
    old = gen != sh->gen;
    if (old || sh->scr != workScreen || (cancel && *cancel)) code = -2;
    why = old ? reason_ : sh->reason;
    if (!old) {
      sh->pid = 0;
      ++sh->changes;
    }
  }
  // The last stop line the build printed, though the screen may long have dropped it.
  if (why.empty())
    if (auto after = stops_.last()) why = trimSpace(*after);
  if (why.empty() && code != 0) why = "The setup ended with exit code " + std::to_string(code) + ".";
  if (why.empty() && noLauncher)
    why = "The setup finished, but left no launcher matching the manifest's play pattern \"" + a.m.Play + "\".";
  upperFirst(why);

  const bool hadLog = bool(log);
  if (hadLog) {
    auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    log.write("\n== exit code " + std::to_string(code) + " after " + elapsedText(took) + "\n");
    log.close();
  }
  if (!old) {
    auto sh = a.shared.lock();
    if (gen == sh->gen) {
      sh->reason = why;
      ++sh->changes;
      sh->later.push_back([&a, code, build = gen, lost = log.lost(), hadLog] {
        if (build != a.shared.lock()->gen) return;
        a.logLost = lost;
        if (!hadLog) a.logPath.clear();  // none was written: nothing to open
        a.findLaunchers();
        if (code == 0 && !a.launchers.empty()) {
          a.st.Built = std::string(commit);
          a.save();
          a.show(doneScreen);
        } else if (code != -2) {
          a.show(failScreen);
        }
      });
    }
  }

  std::string head = "setup exit " + std::to_string(code) + ": " + why;
  if (hadLog) head += " (its output: " + logPath + ")";
  if (log.lost()) head += " " + std::string(logLostNote);
  note(oneLine(head));
}
