// Fuzzes out and finish, the build's output path. The first byte sets the length of the pieces
// the rest comes in (characters may be cut between pieces, which the build's reader avoids). Whatever the bytes and however they are cut: at most 5,000 screen lines, each
// valid UTF-8 and within the 16 KiB cap; the build log holds the text with every "\r" a line end;
// the reason is one line, and it is what a plain reading of all the lines (also those the screen
// dropped) finds after the last "Setup stopped:".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "app/app.h"
#include "base/env.h"
#include "base/utf8.h"
#include "run/build_run.h"

namespace {

constexpr std::size_t maxLines = 5000, lineCap = 16 * 1024;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "out: %s\n", what);
  std::abort();
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (nextChar(s, i) >= strayByte) return false;
  return true;
}

// The screen lines as the rules read: a tab is four spaces, a byte that is no character U+FFFD
// (each piece read by itself: a character cut between two is two such bytes), a carriage return
// empties the line, a line end starts the next; no cap. The last `kept` lines.
std::deque<std::string> plainLines(std::string_view text, std::size_t piece, std::size_t kept) {
  std::deque<std::string> lines{""};
  for (std::size_t start = 0; start < text.size(); start += piece) {
    std::string_view s = text.substr(start, piece);
    for (std::size_t i = 0; i < s.size();) {
      char32_t c = nextChar(s, i);
      if (c == '\n') lines.emplace_back();
      else if (c == '\r')
        lines.back().clear();
      else if (c == '\t')
        lines.back() += "    ";
      else
        appendChar(lines.back(), c >= strayByte ? U'\uFFFD' : c);
      if (lines.size() > kept) lines.pop_front();
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The application log goes nowhere: its folder cannot be made.
  setEnv("XDG_CONFIG_HOME", "/dev/null/out-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  App app;
  app.show(workScreen);
  BuildRun run(app);
  char* logged = nullptr;
  std::size_t loggedSize = 0;
  run.log = BuildLog(FilePtr(open_memstream(&logged, &loggedSize)));
  if (!run.log) return 0;
  for (std::size_t at = 0; at < text.size(); at += piece) run.out(text.substr(at, piece));

  run.log.close();  // the stream's text, whole
  std::string want(text);
  for (char& c : want)
    if (c == '\r') c = '\n';
  if (std::string_view(logged, loggedSize) != want) broken("the build log is not the text");

  const std::deque<std::string> lines = app.shared.lock()->lines;
  if (lines.empty() || lines.size() > maxLines) broken("line count");
  for (const std::string& l : lines)
    if (l.size() > lineCap || !validUtf8(l)) broken("a line over the cap or not UTF-8");

  // Where no line reaches the cap, the lines are the plain reading's.
  std::deque<std::string> plain = plainLines(text, piece, maxLines);
  bool capped = false;
  for (const std::string& l : plain) capped = capped || l.size() > lineCap - 8;
  if (!capped && plain != lines) broken("lines differ from the plain reading");

  run.finish(1);
  std::free(logged);
  const std::string reason = app.shared.lock()->reason;
  if (reason.find_first_of("\r\n") != std::string::npos) broken("the reason spans lines");

  // The plain search: the last line holding the mark, what follows it, trimmed.
  constexpr std::string_view mark = "Setup stopped:";
  std::string after;
  const std::deque<std::string> all = plainLines(text, piece, SIZE_MAX);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (auto at = it->find(mark); at != std::string::npos) {
      after = std::string(trimSpace(std::string_view(*it).substr(at + mark.size())));
      break;
    }
  if (after.size() > lineCap - 8) return 0;  // cut at the cap: no plain counterpart
  if (after.empty()) {
    if (reason != "The setup ended with exit code 1.") broken("a reason without a stop line");
    return 0;
  }
  // The first character is raised to upper case; the rest is as it stood.
  std::size_t first = 0, got = 0;
  nextChar(after, first);
  nextChar(reason, got);
  if (std::string_view(reason).substr(got) != std::string_view(after).substr(first))
    broken("the reason differs from the plain search");
  return 0;
}
