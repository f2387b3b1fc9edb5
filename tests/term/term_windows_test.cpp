// The runner on Windows: programs in a real pseudo console, trees stopped, windowless commands.
// Runs under Wine inside a pseudo terminal; the programs started are term_child.exe.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/win32.h"
#include "env_var.h"
#include "scratch.h"
#include "term/launch_windows.h"
#include "term/term.h"

namespace fs = std::filesystem;

namespace {

fs::path here() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path();
}

std::string child() { return narrow((here() / L"term_child.exe").native()); }

// The pseudo console's rendering with its escape sequences dropped and cursor moves turned into
// spaces and line ends: enough to find what a child wrote.
std::string plain(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\x1b') {
      if (raw[i] != '\r') out += raw[i];
      continue;
    }
    if (i + 1 < raw.size() && raw[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[j]))) ++j;
      if (j >= raw.size()) break;
      std::string params(raw.substr(i + 2, j - i - 2));
      if (raw[j] == 'C') out.append(params.empty() ? 1 : std::stoul(params), ' ');
      if (raw[j] == 'H') out += '\n';
      i = j;
    } else if (i + 1 < raw.size() && raw[i + 1] == ']') {
      std::size_t j = raw.find('\x07', i);
      if (j == std::string_view::npos) break;
      i = j;
    } else {
      ++i;  // ESC = and the like
    }
  }
  return out;
}

std::string unhex(std::string_view h) {
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    s += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return s;
}

// The values of the child's "key:<hex>" lines, in order.
std::vector<std::string> fields(const std::string& text, const std::string& key) {
  std::vector<std::string> values;
  for (std::size_t at = text.find(key + ":"); at != std::string::npos; at = text.find(key + ":", at + 1)) {
    std::size_t start = at + key.size() + 1, end = start;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    values.push_back(unhex(std::string_view(text).substr(start, end - start)));
  }
  return values;
}

struct Ran {
  std::string out;
  std::int64_t code = -1;
  std::size_t left = 0;
};

// Starts the child in a pseudo console, reads it to the end of the stream, then waits.
Ran inConsole(const fs::path& dir, const std::vector<std::string>& args, const std::string& program = child()) {
  Ran ran;
  auto proc = term::Start(dir, program, args);
  if (!proc) {
    ADD_FAILURE() << proc.error().text;
    return ran;
  }
  char buf[4096];
  for (;;) {
    auto n = (*proc)->Read(buf, sizeof buf);
    if (!n || *n == 0) break;
    ran.out.append(buf, *n);
  }
  ran.code = (*proc)->Wait();
  EXPECT_EQ((*proc)->Wait(), ran.code) << "a second Wait";
  ran.left = (*proc)->LeftRunning();
  return ran;
}

// Words that the standard parser splits in surprising ways.
const std::vector<std::vector<std::wstring>> hardArgs = {
    {L""},
    {L"", L"", L"x"},
    {L"two words", L"tab\there", L" lead", L"trail "},
    {L"say \"hi\"", L"\"", L"\"\"", L"a\"b"},
    {L"C:\\dir\\", L"C:\\with space\\", L"\\\\server\\share\\"},
    {L"a\\\"b", L"a\\\\\"b", L"end\\\\", L"\\\"", L"\\ \"\\"},
    {L"plain", L"semi;colon", L"&|<>^%PATH%", L"new\nline"},
    {L"\x00fcnicode \x4e2d\x6587"},
};

std::vector<std::string> narrowAll(const std::vector<std::wstring>& w) {
  std::vector<std::string> s;
  for (const auto& a : w) s.push_back(narrow(a));
  return s;
}

TEST(CommandLine, RoundTripsThroughTheSystemParser) {
  const std::vector<std::wstring> programs = {L"C:\\Tools\\child.exe", L"C:\\Program Files\\child.exe",
                                              L"C:\\tab\there\\child.exe", L""};
  for (const auto& program : programs) {
    for (const auto& args : hardArgs) {
      std::wstring line = term::commandLine(program, args);
      int argc = 0;
      wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
      ASSERT_NE(argv, nullptr);
      std::vector<std::wstring> got(argv, argv + argc);
      LocalFree(argv);
      std::vector<std::wstring> want{program};
      want.insert(want.end(), args.begin(), args.end());
      EXPECT_EQ(got, want) << narrow(line);
    }
  }
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(term::commandLine(L"C:\\Tools\\child.exe", {L"plain", L"C:\\dir\\", L"-x=1"}),
            L"C:\\Tools\\child.exe plain C:\\dir\\ -x=1");
  // A program path given in quotes loses them; the parser takes it up to the closing quote.
  EXPECT_EQ(term::commandLine(L"\"C:\\Tools\\child.exe", {}), L"\"C:\\Tools\\child.exe\"");
}

class LookPath : public ::testing::Test {
 protected:
  Scratch root{"recomp look path"};
  fs::path a = root / "a", b = root / "b", cwd = root / "cwd";
  fs::path old = fs::current_path();

  void SetUp() override {
    for (const auto& d : {a, b, cwd}) fs::create_directories(d);
    for (const auto& f :
         {a / L"tool.exe", b / L"tool.cmd", b / L"other.bat", cwd / L"only.exe", a / L"v1.2.exe", a / L"v1.2"})
      std::ofstream(f).put('x');
    fs::create_directories(a / L"folder.exe");
    fs::current_path(cwd);
  }
  void TearDown() override { fs::current_path(old); }
};

TEST_F(LookPath, SearchesPathWithItsExtensionsButNeverTheCurrentFolder) {
  const std::wstring A = a.native(), B = b.native();
  const struct {
    const char* name;
    std::wstring path, pathext;
    std::wstring found;  // empty: the lookup fails
  } cases[] = {
      {"tool", A + L";" + B, L"", A + L"\\tool.exe"},
      {"tool", B + L";" + A, L"", B + L"\\tool.cmd"},
      {"tool", A + L";" + B, L".CMD;.BAT", B + L"\\tool.cmd"},
      {"tool", A + L";" + B, L"cmd", B + L"\\tool.cmd"},
      {"tool.exe", B + L";" + A, L"", A + L"\\tool.exe"},
      {"other", L"\"" + B + L"\"", L"", B + L"\\other.bat"},
      {"other", A + L"\\;;" + B + L"\\", L"", B + L"\\other.bat"},
      {"v1.2", A, L"", A + L"\\v1.2"},
      {"v1", A, L".2.exe", A + L"\\v1.2.exe"},
      {"folder", A, L"", L""},
      {"folder.exe", A, L"", L""},
      {"only", A + L";" + B, L"", L""},
      {"only", L".;" + A, L"", L""},
      {"only", L"..\\cwd", L"", L""},
      {".\\only", A, L"", cwd.native() + L"\\only.exe"},
      {"", A, L"", L""},
  };
  for (const auto& c : cases) {
    EnvVar path("PATH", narrow(c.path)), pathext("PATHEXT", narrow(c.pathext));
    auto got = term::lookPath(c.name);
    std::string what = std::string(c.name) + " on " + narrow(c.path) + " with " + narrow(c.pathext);
    if (c.found.empty()) {
      ASSERT_FALSE(got) << what << " found " << narrow(*got);
      EXPECT_EQ(got.error().text, "exec: \"" + std::string(c.name) + "\": executable file not found in %PATH%")
          << what;
    } else {
      ASSERT_TRUE(got) << what << ": " << got.error().text;
      EXPECT_EQ(fs::path(*got), fs::path(c.found)) << what;
    }
  }
}

TEST_F(LookPath, NamesWithAFolderAreTakenAsPaths) {
  EnvVar path("PATH", pathText(b));
  auto found = term::lookPath(narrow((a / L"tool").native()));
  ASSERT_TRUE(found) << found.error().text;
  EXPECT_EQ(fs::path(*found), a / L"tool.exe");
  auto missing = term::lookPath("C:\\nowhere\\tool.exe");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "exec: \"C:\\nowhere\\tool.exe\": file does not exist");
}

TEST(Start, ExitCodesComeBackUnsigned) {
  const struct {
    const char* arg;
    std::int64_t code;
  } cases[] = {{"0", 0}, {"3", 3}, {"0xC0000005", 3221225477LL}, {"0xFFFFFFFF", 4294967295LL}};
  for (const auto& c : cases) EXPECT_EQ(inConsole({}, {"exit", c.arg}).code, c.code) << c.arg;
}

TEST(Start, OutputReachesTheReader) {
  Ran ran = inConsole({}, {"print", "hello-from-the-console"});
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(plain(ran.out).find("hello-from-the-console"), std::string::npos) << ran.out;
}

// The console is closed only after the program has ended, and the stream ends only after what
// it rendered last.
TEST(Start, LastOutputArrivesBeforeTheEnd) {
  Ran ran = inConsole({}, {"lines", "3000"});
  EXPECT_EQ(ran.code, 0);
  std::string text = plain(ran.out);
  auto last = text.rfind("line 3000");
  ASSERT_NE(last, std::string::npos) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  EXPECT_NE(text.find("done", last), std::string::npos);
}

TEST(Start, ProgramThatPrintsNothingEndsTheStream) {
  Ran ran = inConsole({}, {"silent"});
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(plain(ran.out).find_first_not_of(" \n"), std::string::npos) << ran.out;
}

TEST(Start, FolderAndArgumentsWithSpacesArriveWhole) {
  Scratch dir("recomp game folder \xc3\xbc");
  Ran ran = inConsole(dir.path(), {"args", "C:\\My Games\\Some Game\\", "a\"b", ""});
  std::string text = plain(ran.out);
  auto args = fields(text, "arg");
  std::vector<std::string> want{child(), "args", "C:\\My Games\\Some Game\\", "a\"b", ""};
  EXPECT_EQ(args, want) << text;
  auto cwd = fields(text, "cwd");
  ASSERT_EQ(cwd.size(), 1u) << text;
  EXPECT_EQ(fs::path(widen(cwd[0])), dir.path());
}

// cmd writes only to its standard handles, as a setup script's commands do: they must be the
// console's although the installer's own are not set (or are a console of its own, under Wine).
TEST(Start, StandardHandlesAreTheConsoles) {
  Ran ran = inConsole({}, {"/c", "echo", "through-the-standard-handle"}, "cmd");
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(plain(ran.out).find("through-the-standard-handle"), std::string::npos) << ran.out;
}

// The installer's standard output redirected to a pipe is its own: the setup never writes there.
TEST(Start, RedirectedStandardOutputIsNotHandedOn) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  Handle pipeRead(r), pipeWrite(w);
  HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, pipeWrite.get()));
  Ran ran = inConsole({}, {"/c", "echo", "leaked"}, "cmd");
  SetStdHandle(STD_OUTPUT_HANDLE, before);
  EXPECT_EQ(ran.code, 0);
  DWORD waiting = 1;
  ASSERT_TRUE(PeekNamedPipe(pipeRead.get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 0u);
}

TEST(Start, MissingProgramCreatesNothing) {
  auto proc = term::Start({}, "no-such-program-anywhere", {});
  ASSERT_FALSE(proc);
  EXPECT_EQ(proc.error().text, "exec: \"no-such-program-anywhere\": executable file not found in %PATH%");
}

TEST(Start, MissingFolderIsAnError) {
  auto proc = term::Start("C:\\no\\such\\folder", child(), {"silent"});
  EXPECT_FALSE(proc);
}

// Reads `proc` until the child has said "ready"; the pid after "grandchild ".
DWORD readyGrandchild(term::Proc& proc) {
  std::string raw;
  char buf[4096];
  while (plain(raw).find("ready") == std::string::npos) {
    auto n = proc.Read(buf, sizeof buf);
    if (!n || *n == 0) return 0;
    raw.append(buf, *n);
  }
  std::string text = plain(raw);
  auto at = text.find("grandchild ");
  return at == std::string::npos ? 0 : std::stoul(text.substr(at + 11));
}

// The middle process has ended before Kill, so its child hangs in no tree that taskkill sees.
TEST(Kill, EndsTheWholeTree) {
  auto proc = term::Start({}, child(), {"tree"});
  ASSERT_TRUE(proc) << proc.error().text;
  const DWORD pid = readyGrandchild(**proc);
  ASSERT_NE(pid, 0u) << "no grandchild";
  Handle grandchild(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  ASSERT_TRUE(grandchild) << "grandchild " << pid << " is not running";
  ASSERT_EQ(WaitForSingleObject(grandchild.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  term::Kill((*proc)->Pid());
  EXPECT_EQ(WaitForSingleObject(grandchild.get(), 0), WAIT_OBJECT_0) << "the grandchild outlived Kill";
  char buf[4096];
  for (;;) {
    auto n = (*proc)->Read(buf, sizeof buf);
    if (!n || *n == 0) break;
  }
  EXPECT_EQ((*proc)->Wait(), 1);
}

// Kill stops what the installer started and still holds, a helper command too, and nothing else:
// the number of a program that ended may be another process's.
TEST(Kill, OnlyWhatTheInstallerStarted) {
  std::wstring line = L"\"" + widen(child()) + L"\" sleep";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  Handle stranger(pi.hProcess), strangerThread(pi.hThread);
  term::Kill(static_cast<int>(pi.dwProcessId));
  EXPECT_EQ(WaitForSingleObject(stranger.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a stranger was stopped";
  TerminateProcess(stranger.get(), 0);

  std::atomic<int> started{0};
  std::thread helper([&] { (void)term::Command(child(), {"sleep"}).onStart([&](int pid) { started = pid; }).run(); });
  for (int i = 0; i < 1000 && started == 0; ++i) Sleep(10);
  ASSERT_NE(started.load(), 0);
  Handle running(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(started.load())));
  term::Kill(started);
  EXPECT_EQ(WaitForSingleObject(running.get(), 0), WAIT_OBJECT_0) << "the helper outlived Kill";
  helper.join();
}

// The installer's part in the next test, run in a process of its own: it starts a tree, writes
// the grandchild's pid to the file TERM_TEST_HOLDER names, and waits to be killed.
TEST(Holder, StartsATreeAndWaits) {
  const std::string file = getEnv("TERM_TEST_HOLDER").value_or("");
  if (file.empty()) GTEST_SKIP() << "only as the next test's installer";
  auto proc = term::Start({}, child(), {"tree"});
  ASSERT_TRUE(proc) << proc.error().text;
  const DWORD pid = readyGrandchild(**proc);
  std::ofstream(fs::path(widen(file))) << pid << "\n";
  Sleep(INFINITE);
}

// An installer that is killed takes the setup's tree with it: the job ends with its last handle,
// which only the installer held.
TEST(Start, TheTreeEndsWithAKilledInstaller) {
  Scratch dir;
  const fs::path file = dir.path() / L"grandchild.txt";
  EnvVar holder("TERM_TEST_HOLDER", narrow(file.native()));
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=Holder.StartsATreeAndWaits";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  Handle installer(pi.hProcess), thread(pi.hThread);
  DWORD pid = 0;
  for (int i = 0; i < 300 && pid == 0; ++i) {
    std::ifstream(file) >> pid;
    if (pid == 0) Sleep(100);
  }
  ASSERT_NE(pid, 0u) << "the installer's tree did not start";
  Handle grandchild(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  ASSERT_TRUE(grandchild) << "grandchild " << pid << " is not running";
  ASSERT_EQ(WaitForSingleObject(grandchild.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  TerminateProcess(installer.get(), 9);
  WaitForSingleObject(installer.get(), INFINITE);
  EXPECT_EQ(WaitForSingleObject(grandchild.get(), 10000), WAIT_OBJECT_0) << "the grandchild outlived the installer";
  TerminateProcess(grandchild.get(), 0);
}

// What a setup leaves running away from its console (a compiler server) when it ends by itself
// is stopped with it, and counted.
TEST(Start, WhatTheProgramLeftRunningIsStoppedAtItsEnd) {
  Ran ran = inConsole({}, {"leave"});
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.left, 1u);
  std::string text = plain(ran.out);
  auto at = text.find("grandchild ");
  ASSERT_NE(at, std::string::npos) << text;
  Handle grandchild(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, std::stoul(text.substr(at + 11))));
  // Gone, or its handle can no longer be had.
  if (grandchild) {
    EXPECT_EQ(WaitForSingleObject(grandchild.get(), 0), WAIT_OBJECT_0) << "the grandchild outlived its setup";
    TerminateProcess(grandchild.get(), 0);
  }
}

TEST(Start, NothingLeftRunning) {
  Ran ran = inConsole({}, {"exit", "4"});
  EXPECT_EQ(ran.code, 4);
  EXPECT_EQ(ran.left, 0u);
}

TEST(Command, ArgumentsRoundTrip) {
  for (const auto& args : hardArgs) {
    std::vector<std::string> words = narrowAll(args);
    words.insert(words.begin(), "args");
    auto out = term::Command(child(), words).output();
    ASSERT_TRUE(out) << out.error().text;
    auto got = fields(out->first, "arg");
    words.insert(words.begin(), child());
    EXPECT_EQ(got, words) << out->first;
  }
}

TEST(Command, VerbatimArgumentsAreTheCommandLine) {
  // Written as they stand: the quotes are the child's parser's to read, and none are added.
  auto out = term::Command(child(), {"args", "\"two words\" a\\\"b", "  plain"}).verbatim().output();
  ASSERT_TRUE(out) << out.error().text;
  EXPECT_EQ(fields(out->first, "arg"), (std::vector<std::string>{child(), "args", "two words", "a\"b", "plain"}))
      << out->first;
}

TEST(Command, OutputIsTheRawStandardOutput) {
  auto out = term::Command(child(), {"print", "out put"}).output();
  ASSERT_TRUE(out) << out.error().text;
  EXPECT_EQ(out->first, "out put\n");
  EXPECT_EQ(out->second, 0);
}

TEST(Command, RunGivesTheExitCode) {
  const struct {
    const char* arg;
    std::int64_t code;
  } cases[] = {{"7", 7}, {"0xC0000005", 3221225477LL}};
  for (const auto& c : cases) {
    auto code = term::Command(child(), {"exit", c.arg}).run();
    ASSERT_TRUE(code) << code.error().text;
    EXPECT_EQ(*code, c.code) << c.arg;
  }
}

TEST(Command, StartsHidden) {
  auto out = term::Command(child(), {"startup"}).output();
  ASSERT_TRUE(out) << out.error().text;
  EXPECT_EQ(out->first, "useshowwindow=1 show=" + std::to_string(SW_HIDE));
}

TEST(Command, FolderAndEnvironment) {
  Scratch dir("recomp command folder");
  EnvVar inherited("RECOMP_INHERITED", "kept"), mixed("Recomp_Mixed", "old");
  auto cwd = term::Command(child(), {"args"}).dir(dir.path()).output();
  ASSERT_TRUE(cwd) << cwd.error().text;
  auto folders = fields(cwd->first, "cwd");
  ASSERT_EQ(folders.size(), 1u) << cwd->first;
  EXPECT_EQ(fs::path(widen(folders[0])), dir.path());

  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"RECOMP_ADDED", "a b \xc3\xbc"},
      {"RECOMP_MIXED", "new"},  // names differ only in case: one variable, replaced
      {"RECOMP_INHERITED", "kept"},
      {"RECOMP_NEVER_SET", "<unset>"},
  };
  for (const auto& c : cases) {
    auto out = term::Command(child(), {"env", c.name})
                   .env("RECOMP_ADDED", "a b \xc3\xbc")
                   .env("RECOMP_MIXED", "new")
                   .output();
    ASSERT_TRUE(out) << out.error().text;
    EXPECT_EQ(out->first, c.want) << c.name;
  }
}

TEST(Command, StartDoesNotWait) {
  Scratch dir("recomp command start");
  fs::path mark = dir / "started";
  ASSERT_FALSE(term::Command(child(), {"touch", narrow(mark.native())}).start());
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(mark) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(mark));
}

TEST(Command, MissingProgram) {
  const char* name = "no-such-helper-anywhere";
  EXPECT_EQ(term::Command(name, {}).run().error().text,
            "exec: \"no-such-helper-anywhere\": executable file not found in %PATH%");
  EXPECT_TRUE(term::Command(name, {}).output().error().text.starts_with("exec: "));
  EXPECT_TRUE(term::Command(name, {}).start());
}

}  // namespace
