// start_windows.cpp: programs in a pseudo console of their own.
#include <bit>
#include <climits>
#include <cstring>
#include <future>
#include <thread>

#include "base/win32.h"
#include "term/launch_windows.h"
#include "term/term.h"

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

// Whether the installer's own standard handles are none or a console's. The system then gives a
// child in a pseudo console that console's handles (Windows fills null ones; Wine leaves null
// ones null, and the child's output is lost). A file or pipe the installer writes to must not
// reach the child: those are replaced by null ones.
bool streamsAreConsole() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    if (h && h != INVALID_HANDLE_VALUE && !GetConsoleMode(h, &mode)) return false;
  }
  return true;
}

Error hresultError(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return systemError(HRESULT_CODE(hr));
  return systemError(static_cast<DWORD>(hr));
}


struct Exit {
  DWORD code = 0;
  std::size_t left = 0;  // processes the program left running in its job, stopped at its end
};

void waiter(Handle process, HPCON console, int pid, std::shared_ptr<Exit> exit, std::promise<void> done) {
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  exit->code = code;
  // What the program left running in its job (a compiler server, say) is stopped with it, as
  // Kill stops a tree.
  if (std::shared_ptr<Handle> job = releaseTree(pid)) exit->left = stopJob(job->get());
  process.reset();
  consoleApi().close(console);  // ends the output stream once the reader has taken the rest
  done.set_value();
}

class ConsoleProc final : public Proc {
 public:
  ConsoleProc(Handle conout, Handle conin, int pid, std::shared_ptr<Exit> exit, std::future<void> done)
      : conout_(std::move(conout), "conout"),
        conin_(std::move(conin), "conin"),
        pid_(pid),
        exit_(std::move(exit)),
        done_(std::move(done)) {}
  ReadStream& Reader() override { return conout_; }
  WriteStream& Writer() override { return conin_; }
  int Pid() const override { return pid_; }
  std::size_t LeftRunning() override {
    Wait();
    return exit_->left;
  }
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
  HRESULT made = api.create ? api.create(consoleSize, inRead.get(), outWrite.get(), 0, console.out())
                            : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  // The console holds its own duplicates of these two ends.
  inRead.reset();
  outWrite.reset();
  Handle conin = std::move(inWrite), conout = std::move(outRead);
  if (FAILED(made))
    return std::unexpected(wrap("no pseudo console (Windows 10 1809 or later is needed): ", hresultError(made)));

  std::vector<std::byte> storage;
  auto list = attributeList(storage, 1);
  if (!list) return std::unexpected(list.error());
  if (!UpdateProcThreadAttribute(list->get(), 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console.get(), sizeof(HPCON),
                                 nullptr, nullptr))
    return std::unexpected(lastError());

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  // Null standard handles where the installer's would leak: the child's come from the pseudo
  // console, not from the installer.
  if (!streamsAreConsole()) si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.lpAttributeList = list->get();

  std::wstring line = commandLine(*program, widenAll(args));
  std::wstring folder = dir.native();
  PROCESS_INFORMATION pi{};
  // Suspended until it is in its job, so that nothing it starts can escape the job.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, consoleFlags | CREATE_SUSPENDED, nullptr,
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
  keepTree(pid, std::move(job));

  auto exit = std::make_shared<Exit>();
  std::promise<void> done;
  auto proc = std::make_unique<ConsoleProc>(std::move(conout), std::move(conin), pid, exit, done.get_future());
  std::thread(waiter, std::move(process), console.release(), pid, exit, std::move(done)).detach();
  return proc;
}

}  // namespace term
