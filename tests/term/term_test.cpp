// Clean: terminal renderings made plain, from made-up cases and real captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "plain_clean.h"
#include "samples.h"
#include "scratch.h"
#include "term/term.h"

namespace {

std::string capture(const std::filesystem::path& file) {
  std::string text = readFile(file);
  EXPECT_FALSE(text.empty()) << file;
  return text;
}

// Clean of `text` in chunks of 4 KiB, each compared with the plain passes.
void expectPlainOnChunks(const std::string& text, const std::string& what) {
  for (std::size_t at = 0; at < text.size(); at += 4096) {
    const std::string chunk = text.substr(at, 4096);
    ASSERT_EQ(term::Clean(chunk), plainClean(chunk)) << what << " at " << at;
  }
}

const char* const captures[] = {"bash-prompt.raw", "curl-meter.raw", "vim-edit.raw", "wine-console.raw"};

TEST(Clean, Cases) {
  const std::string spaces250(250, ' ');
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      // Cursor forward: the count in spaces.
      {"forward 5", "a\x1b[5Cb", "a     b"},
      {"forward, no count", "a\x1b[Cb", "a b"},
      {"forward 0", "a\x1b[0Cb", "ab"},
      {"forward, leading zeros", "a\x1b[007Cb", "a       b"},
      {"forward 250", "\x1b[250C", spaces250},
      {"forward above the width", "\x1b[251C|\x1b[9223372036854775807C", spaces250 + "|" + spaces250},
      {"forward count too large for 64 bits", "a\x1b[9223372036854775808Cb|\x1b[99999999999999999999999C",
       "a" + spaces250 + "b|" + spaces250},
      {"forward with ?, a plain escape", "a\x1b[?5Cb", "ab"},
      // Column 1 of a row is a line end; any other move goes.
      {"row 12 column 1", "a\x1b[12;1Hb", "a\nb"},
      {"row 12 column 5", "a\x1b[12;5Hb", "ab"},
      {"cursor home", "a\x1b[Hb", "ab"},
      {"column 1 without a row", "a\x1b[;1Hb", "ab"},
      // Escapes that go.
      {"title ending in BEL", "\x1b]0;C:\\windows\\system32\\cmd.exe\x07ok", "ok"},
      {"title across a line end", "\x1b]2;one\ntwo\x07ok", "ok"},
      {"title with bytes that are not UTF-8", "\x1b]0;caf\xe9\x07ok", "ok"},
      {"cursor hide and show", "\x1b[?25lhello\x1b[?25h", "hello"},
      {"screen clear and home", "\x1b[2J\x1b[m\x1b[Hx", "x"},
      {"erase line", "a\x1b[Kb\x1b[2K", "ab"},
      {"colours", "\x1b[1;31mred\x1b[0m \x1b[38;2;66;66;66mgrey\x1b[m", "red grey"},
      {"keypad modes", "\x1b=a\x1b>", "a"},
      {"scroll region and status query", "\x1b[1;24r\x1b[6nx", "x"},
      // Sequences that match no pattern stay.
      {"title ended by ST", "\x1b]0;t\x1b\\x", "\x1b]0;t\x1b\\x"},
      {"charset designator", "\x1b(Bx", "\x1b(Bx"},
      {"private parameter >", "\x1b[>cx", "\x1b[>cx"},
      {"application command", "\x1b_bk;t=1\x07x", "\x1b_bk;t=1\x07x"},
      {"lone ESC", "a\x1b", "a\x1b"},
      // Line ends.
      {"CR LF", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR stays", "10%\r50%\r", "10%\r50%\r"},
      {"CR CR LF", "a\r\r\n", "a\r\n"},
      {"UTF-8 passes", "\xc3\xa9\x1b[1m\xc3\xbc", "\xc3\xa9\xc3\xbc"},
      // The passes run in order, each over what the one before left.
      {"forward removed, then a line start", "\x1b[1\x1b[0C;1H", "\n"},
      {"escape removed, then CR LF", "done\r\x1b[K\n", "done\n"},
      // What Wine's console host and real Linux programs print.
      {"Wine: a space at a line's end", "\x1b[?25lC:\\>dir\x1b[K\x1b[1C\r\n\x1b[?25h", "C:\\>dir \n"},
      {"gcc diagnostic", "\x1b[01m\x1b[Ka.c:1:2:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror: \x1b[m\x1b[Kno\r\n",
       "a.c:1:2: error: no\n"},
      {"ninja progress", "\r[3/10] Building CXX object a.o\x1b[K\r[4/10] Linking b\x1b[K",
       "\r[3/10] Building CXX object a.o\r[4/10] Linking b"},
      {"cmake step", "[ 50%] \x1b[32mBuilding CXX object x.o\x1b[0m\r\n", "[ 50%] Building CXX object x.o\n"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(term::Clean(c.in), c.out) << c.what;
}

TEST(Clean, SequenceSplitBetweenCallsIsRecognisedInNeither) {
  const struct {
    std::string first, second;
  } cases[] = {
      {"red \x1b[3", "1mtext"},
      {"a\x1b[1", "2;1Hb"},
      {"\x1b]0;tit", "le\x07x"},
      {"x\r", "\ny"},
  };
  for (const auto& c : cases) {
    const std::string whole = c.first + c.second;
    EXPECT_EQ(term::Clean(c.first) + term::Clean(c.second), whole) << whole;
  }
}

TEST(Clean, SameAsThePlainPasses) {
  // Texts made of the pieces escape sequences are made of, in every order, and the captures.
  const char* pieces[] = {"\x1b[", "\x1b]", "\x1b", "0",      "7",      "12",     ";",           "?",
                          "m",     "K",     "C",    "H",      ";1H",    "\x07",   "=",           ">",
                          "\r",    "\n",    "ab",   " ",      "\x1b[m", "\x1b[K", "\x1b[01;35m", "\x1b]0;t\x07",
                          "\xff",  "[",     "]",    "\x1b[5C"};
  std::mt19937 rng(1);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (int n = static_cast<int>(rng() % 60); n > 0; --n) t += pieces[rng() % std::size(pieces)];
    ASSERT_EQ(term::Clean(t), plainClean(t)) << testing::PrintToString(t);
  }
  for (const char* f : captures) expectPlainOnChunks(capture(fixture(std::string("ansi/") + f)), f);
}

// Captures made here of real programs in a pseudo terminal (tests/fixtures/ansi/capture.sh).
TEST(Clean, Captures) {
  const auto clean = [](const char* f) { return term::Clean(capture(fixture(std::string("ansi/") + f))); };

  // curl's meter redrawn with bare CRs; its CRLF line ends become LFs.
  const std::string curl = clean("curl-meter.raw");
  EXPECT_EQ(curl.rfind("  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n", 0), 0u);
  EXPECT_NE(curl.find("\n\r  0     0    0     0"), std::string::npos);
  EXPECT_NE(curl.find("\r100 2929k  100 2929k"), std::string::npos);
  EXPECT_EQ(curl.find("\r\n"), std::string::npos);

  // bash: titles, bracketed paste and colours go; what ls and grep printed stays, after the CR
  // readline writes when a line has been read.
  const std::string bash = clean("bash-prompt.raw");
  EXPECT_EQ(bash.find('\x1b'), std::string::npos) << bash;
  EXPECT_EQ(bash.find('\x07'), std::string::npos) << bash;
  EXPECT_NE(bash.find("\n\rnotes.txt  run.sh  sub\n"), std::string::npos) << bash;
  EXPECT_NE(bash.find("\n\r[2/2] Linking\n"), std::string::npos) << bash;

  // vim: a move to column 1 of a row is a line end; "ESC[>4;2m" matches nothing and stays.
  const std::string vim = clean("vim-edit.raw");
  EXPECT_NE(vim.find("\nhello, terminal\n"), std::string::npos) << vim;
  EXPECT_NE(vim.find("\x1b[>4;2m"), std::string::npos);
  EXPECT_EQ(vim.find("\x1b[?1049h"), std::string::npos);

  // Wine's console host: a space at a line's end arrives as an erase and a move, and stays.
  EXPECT_EQ(clean("wine-console.raw"), "[1/2] Copying the files \r\ntrailing space  \r\n[2/2] Done\r\n");
}

TEST(Clean, SameAsThePlainPassesOnOtherProjectsCaptures) {
  const std::filesystem::path dir = peerFolder("ansi");
  if (dir.empty()) GTEST_SKIP() << peerMissing("ansi");
  for (const char* f : {"alacritty_fish_cc.recording", "alacritty_tmux_git_log.recording",
                        "alacritty_vim_simple_edit.recording", "terminal-to-html_pwsh.sh.raw"})
    expectPlainOnChunks(capture(dir / f), f);
}

TEST(Clean, RealCaptures) {
  const std::filesystem::path dir = peerFolder("ansi");
  if (dir.empty()) GTEST_SKIP() << peerMissing("ansi");
  const auto peer = [&](const char* f) { return capture(dir / f); };
  // curl's meter redrawn with bare CRs after a grey command echo; CRLF elsewhere.
  const std::string curl = term::Clean(peer("terminal-to-html_curl.sh.raw"));
  EXPECT_EQ(curl.rfind("$ curl -o /tmp/file.txt https://example.com/file.txt\n  % Total", 0), 0u);
  EXPECT_NE(curl.find("\r  0     0    0     0"), std::string::npos);
  EXPECT_EQ(curl.find('\x1b'), std::string::npos);
  EXPECT_EQ(curl.find("\r\n"), std::string::npos);

  // docker's rewritten lines: up, erase, CR, text, CR, down, LF.
  const std::string docker = term::Clean(peer("terminal-to-html_docker-pull.sh.raw"));
  EXPECT_NE(docker.find("\n\r07e62ecb726a: Preparing \n\r331743f747fb: Preparing \n"), std::string::npos);
  EXPECT_EQ(docker.find('\x1b'), std::string::npos);

  // Buildkite's timestamps are application commands, which no pattern takes.
  const std::string pwsh = term::Clean(peer("terminal-to-html_pwsh.sh.raw"));
  EXPECT_EQ(pwsh.rfind("\x1b_bk;t=1726012176445\x07~~~ Running global environment hook\n"
                       "\x1b_bk;t=1726012176446\x07$ /opt/homebrew/etc/buildkite-agent/hooks/environment\n",
                       0),
            0u);

  // fish: titles and colours go, the charset designator stays.
  const std::string fish = term::Clean(peer("alacritty_fish_cc.recording"));
  EXPECT_EQ(fish.rfind("\x1b(BWelcome to fish, the friendly interactive shell\n"
                       "Type help for instructions on how to use fish\n",
                       0),
            0u);
  EXPECT_EQ(fish.find("\x1b]"), std::string::npos);

  // vim: a move to column 1 of a row is a line end; "ESC[>c" matches nothing and stays.
  const std::string vim = term::Clean(peer("alacritty_vim_simple_edit.recording"));
  EXPECT_NE(vim.find("\n\xe2\x96\xbd\n  \n"), std::string::npos);
  EXPECT_NE(vim.find("\x1b[>c"), std::string::npos);
  EXPECT_EQ(vim.find("\x1b[?25l"), std::string::npos);
}

}  // namespace
