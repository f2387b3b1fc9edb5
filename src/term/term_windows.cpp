// term_windows.cpp: programs in a pseudo console of their own, stopping a whole process tree, and
// helper commands that never show a window.
#include <bit>
#include <climits>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "term/launch_windows.h"
#include "term/term.h"
#include "win32.h"

namespace term {
namespace {

// 250 columns by 50 rows, as the pseudo console takes it: one 32-bit word.
constexpr COORD consoleSize{250, 50};
static_assert(std::bit_cast<std::uint32_t>(consoleSize) == 3277050);
static_assert(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE == 0x20016);
static_assert(sizeof(STARTUPINFOEXW) == 112);
constexpr DWORD consoleFlags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
static_assert(consoleFlags == 0x80400);

// Looked up at run time: on a Windows without pseudo consoles Start fails instead of the program
// failing to load.
struct ConsoleApi {
  decltype(&CreatePseudoConsole) create = nullptr;
  decltype(&ClosePseudoConsole) close = nullptr;
};

const ConsoleApi& consoleApi() {
  static const ConsoleApi api = [] {
    ConsoleApi a;
    if (HMODULE k = GetModuleHandleW(L"kernel32.dll")) {
      a.create = std::bit_cast<decltype(a.create)>(GetProcAddress(k, "CreatePseudoConsole"));
      a.close = std::bit_cast<decltype(a.close)>(GetProcAddress(k, "ClosePseudoConsole"));
    }
    if (!a.create || !a.close) a = {};
    return a;
  }();
  return api;
}

// A pseudo console until the waiter takes it over.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() {
    if (pc_) consoleApi().close(pc_);
  }
  HPCON* out() { return &pc_; }
  HPCON get() const { return pc_; }
  HPCON release() { return std::exchange(pc_, nullptr); }

 private:
  HPCON pc_ = nullptr;
};

Error hresultError(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return systemError(HRESULT_CODE(hr));
  return systemError(static_cast<DWORD>(hr));
}

class PipeReader final : public ReadStream {
 public:
  PipeReader(Handle h, std::string name) : h_(std::move(h)), name_(std::move(name)) {}
  Result<std::size_t> Read(char* buf, std::size_t n) override {
    if (!h_) return std::unexpected(Error{"read " + name_ + ": file already closed"});
    if (n == 0) return 0;
    DWORD want = n > INT_MAX ? INT_MAX : static_cast<DWORD>(n);
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(h_.get(), buf, want, &got, nullptr)) {
        DWORD e = GetLastError();
        if (e == ERROR_BROKEN_PIPE) return 0;  // every writer has gone: the end of the stream
        return std::unexpected(wrap("read " + name_ + ": ", systemError(e)));
      }
      if (got > 0) return got;
    }
  }
  void close() override { h_.reset(); }

 private:
  Handle h_;
  std::string name_;
};

class PipeWriter final : public WriteStream {
 public:
  PipeWriter(Handle h, std::string name) : h_(std::move(h)), name_(std::move(name)) {}
  Result<std::size_t> Write(const char* buf, std::size_t n) override {
    if (!h_) return std::unexpected(Error{"write " + name_ + ": file already closed"});
    std::size_t done = 0;
    while (done < n) {
      DWORD put = 0;
      DWORD want = n - done > INT_MAX ? INT_MAX : static_cast<DWORD>(n - done);
      if (!WriteFile(h_.get(), buf + done, want, &put, nullptr))
        return std::unexpected(wrap("write " + name_ + ": ", lastError()));
      done += put;
    }
    return done;
  }
  void close() override { h_.reset(); }

 private:
  Handle h_;
  std::string name_;
};

// Every started setup sits in a job that ends with its last handle, so that Kill reaches
// processes whose parent has already ended and an installer that dies takes the tree with it.
struct Jobs {
  std::mutex mu;
  std::map<int, std::shared_ptr<Handle>> byPid;
};

// Never destroyed: a waiter may still be ending while the program exits.
Jobs& jobs() {
  static Jobs* j = new Jobs;
  return *j;
}

std::shared_ptr<Handle> treeJob(HANDLE process) {
  auto job = std::make_shared<Handle>(CreateJobObjectW(nullptr, nullptr));
  if (!*job) return nullptr;
  // A program that asks to leave the job may, as it could without one; refusing would make its
  // CreateProcess fail.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!SetInformationJobObject(job->get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits) ||
      !AssignProcessToJobObject(job->get(), process))
    return nullptr;  // taskkill alone then
  return job;
}

// TerminateJobObject only asks; Kill promises the processes are gone when it returns.
void awaitEmpty(HANDLE job) {
  for (int i = 0; i < 500; ++i) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                   nullptr) ||
        info.ActiveProcesses == 0)
      return;
    Sleep(10);
  }
}

struct Exit {
  DWORD code = 0;
};

void waiter(Handle process, HPCON console, int pid, std::shared_ptr<Exit> exit,
            std::promise<void> done) {
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  exit->code = code;
  std::shared_ptr<Handle> job;
  {
    Jobs& all = jobs();
    std::scoped_lock lock(all.mu);
    if (auto it = all.byPid.find(pid); it != all.byPid.end()) {
      job = std::move(it->second);
      all.byPid.erase(it);
    }
  }
  // What a finished setup leaves running (a compiler server) lives on, as it would without the
  // job; only Kill ends a tree.
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(job->get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  job.reset();
  process.reset();
  consoleApi().close(console);  // ends the output stream once the reader has taken the rest
  done.set_value();
}

class ConsoleProc final : public Proc {
 public:
  ConsoleProc(Handle conout, Handle conin, int pid, std::shared_ptr<Exit> exit,
              std::future<void> done)
      : conout_(std::move(conout), "conout"),
        conin_(std::move(conin), "conin"),
        pid_(pid),
        exit_(std::move(exit)),
        done_(std::move(done)) {}
  ReadStream& Reader() override { return conout_; }
  WriteStream& Writer() override { return conin_; }
  int Pid() const override { return pid_; }
  std::int64_t Wait() override {
    if (done_.valid()) {
      done_.get();
      conin_.close();
      conout_.close();
    }
    return exit_->code;
  }

 private:
  PipeReader conout_;
  PipeWriter conin_;
  int pid_;
  std::shared_ptr<Exit> exit_;
  std::future<void> done_;
};

struct ListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST l) const { DeleteProcThreadAttributeList(l); }
};
using AttributeList =
    std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, ListDeleter>;

// An attribute list in `storage` with room for `count` attributes.
Result<AttributeList> attributeList(std::vector<std::byte>& storage, DWORD count) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, count, 0, &size);
  storage.resize(size);
  auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, count, 0, &size))
    return std::unexpected(lastError());
  return AttributeList(list);
}

std::vector<std::wstring> widenAll(const std::vector<std::string>& args) {
  std::vector<std::wstring> w;
  w.reserve(args.size());
  for (const auto& a : args) w.push_back(widen(a));
  return w;
}

}  // namespace

Result<std::unique_ptr<Proc>> Start(const std::filesystem::path& dir, const std::string& name,
                                    const std::vector<std::string>& args) {
  auto program = lookPath(name);
  if (!program) return std::unexpected(program.error());

  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, nullptr, 0)) return std::unexpected(lastError());
  Handle inRead(r), inWrite(w);
  if (!CreatePipe(&r, &w, nullptr, 0)) return std::unexpected(lastError());
  Handle outRead(r), outWrite(w);

  const ConsoleApi& api = consoleApi();
  Console console;
  HRESULT made = api.create
                     ? api.create(consoleSize, inRead.get(), outWrite.get(), 0, console.out())
                     : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  // The console holds its own duplicates of these two ends.
  inRead.reset();
  outWrite.reset();
  Handle conin = std::move(inWrite), conout = std::move(outRead);
  if (FAILED(made))
    return std::unexpected(
        wrap("no pseudo console (Windows 10 1809 or later is needed): ", hresultError(made)));

  std::vector<std::byte> storage;
  auto list = attributeList(storage, 1);
  if (!list) return std::unexpected(list.error());
  if (!UpdateProcThreadAttribute(list->get(), 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                 console.get(), sizeof(HPCON), nullptr, nullptr))
    return std::unexpected(lastError());

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  // Null standard handles: the child's come from the pseudo console, not from the installer.
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.lpAttributeList = list->get();

  std::wstring line = commandLine(*program, widenAll(args));
  std::wstring folder = dir.native();
  PROCESS_INFORMATION pi{};
  // Suspended until it is in its job, so that nothing it starts can escape the job.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      consoleFlags | CREATE_SUSPENDED, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si.StartupInfo, &pi))
    return std::unexpected(lastError());
  Handle process(pi.hProcess), thread(pi.hThread);
  int pid = static_cast<int>(pi.dwProcessId);

  auto job = treeJob(process.get());
  if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    Error e = lastError();
    TerminateProcess(process.get(), 1);
    return std::unexpected(e);
  }
  thread.reset();
  if (job) {
    Jobs& all = jobs();
    std::scoped_lock lock(all.mu);
    all.byPid[pid] = std::move(job);
  }

  auto exit = std::make_shared<Exit>();
  std::promise<void> done;
  auto proc = std::make_unique<ConsoleProc>(std::move(conout), std::move(conin), pid, exit,
                                            done.get_future());
  std::thread(waiter, std::move(process), console.release(), pid, exit, std::move(done)).detach();
  return proc;
}

void Kill(int pid) {
  std::shared_ptr<Handle> job;
  {
    Jobs& all = jobs();
    std::scoped_lock lock(all.mu);
    if (auto it = all.byPid.find(pid); it != all.byPid.end()) job = it->second;
  }
  if (job) {
    TerminateJobObject(job->get(), 1);
    awaitEmpty(job->get());
  }
  (void)Command("taskkill", {"/T", "/F", "/PID", std::to_string(pid)}).run();
}

namespace {

Result<Handle> nullDevice() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle h(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &sa, OPEN_EXISTING, 0, nullptr));
  if (!h) return std::unexpected(lastError());
  return h;
}

bool sameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The installer's environment with `changes` applied, as CreateProcessW takes it.
std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::wstring> vars;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += std::wcslen(p) + 1) vars.emplace_back(p);
    FreeEnvironmentStringsW(env);
  }
  for (const auto& [k, v] : changes) {
    std::wstring key = widen(k), entry = key + L"=" + widen(v);
    bool replaced = false;
    for (auto& var : vars) {
      // Names may begin with "=" (the per-drive folders), so the separator is looked for after it.
      auto eq = var.find(L'=', 1);
      if (eq != std::wstring::npos && sameName(std::wstring_view(var).substr(0, eq), key)) {
        var = entry;
        replaced = true;
      }
    }
    if (!replaced) vars.push_back(entry);
  }
  std::wstring block;
  for (const auto& var : vars) block.append(var).push_back(L'\0');
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// Starts the command hidden and windowless with `out` as its standard output (NUL when null).
Result<Handle> launch(const std::string& name, const std::vector<std::string>& args,
                      const std::filesystem::path& dir,
                      const std::vector<std::pair<std::string, std::string>>& env, HANDLE out) {
  auto program = lookPath(name);
  if (!program) return std::unexpected(program.error());
  auto nul = nullDevice();
  if (!nul) return std::unexpected(nul.error());
  if (!out) out = nul->get();

  // Only these handles are inherited, so a command started at the same moment on another task
  // cannot keep this one's pipe open.
  std::vector<HANDLE> inherit{nul->get()};
  if (out != nul->get()) inherit.push_back(out);
  std::vector<std::byte> storage;
  auto list = attributeList(storage, 1);
  if (!list) return std::unexpected(list.error());
  if (!UpdateProcThreadAttribute(list->get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                 inherit.size() * sizeof(HANDLE), nullptr, nullptr))
    return std::unexpected(lastError());

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = nul->get();
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = nul->get();
  si.lpAttributeList = list->get();

  std::wstring block = env.empty() ? std::wstring() : environmentBlock(env);
  std::wstring line = commandLine(*program, widenAll(args));
  std::wstring folder = dir.native();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                      block.empty() ? nullptr : block.data(),
                      folder.empty() ? nullptr : folder.c_str(), &si.StartupInfo, &pi))
    return std::unexpected(lastError());
  CloseHandle(pi.hThread);
  return Handle(pi.hProcess);
}

Result<std::int64_t> exitCode(const Handle& process) {
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0)
    return std::unexpected(lastError());
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return std::unexpected(lastError());
  return code;
}

}  // namespace

Result<std::int64_t> Command::run() {
  auto process = launch(name_, args_, dir_, env_, nullptr);
  if (!process) return std::unexpected(process.error());
  return exitCode(*process);
}

Result<std::pair<std::string, std::int64_t>> Command::output() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return std::unexpected(lastError());
  Handle read(r), write(w);
  SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
  auto process = launch(name_, args_, dir_, env_, write.get());
  if (!process) return std::unexpected(process.error());
  write.reset();  // the child's copy is now the only writer: its end is the end of the stream

  PipeReader reader(std::move(read), "stdout");
  std::string out;
  char buf[65536];
  for (;;) {
    auto n = reader.Read(buf, sizeof buf);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    out.append(buf, *n);
  }
  auto code = exitCode(*process);
  if (!code) return std::unexpected(code.error());
  return std::pair{std::move(out), *code};
}

Failure Command::start() {
  // Windows has nothing to reap: letting go of the handles is all a waiter would do.
  auto process = launch(name_, args_, dir_, env_, nullptr);
  if (!process) return process.error();
  return std::nullopt;
}

}  // namespace term
