// command_windows.cpp: helper commands that never show a window.
#include "base/win32.h"
#include "term/launch_windows.h"
#include "term/term.h"

namespace term {
namespace {

Result<Handle> nullDevice() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle h(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                       0, nullptr));
  if (!h) return std::unexpected(lastError());
  return h;
}

bool sameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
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
Result<Handle> launch(const std::string& name, const std::vector<std::string>& args, const std::filesystem::path& dir,
                      const std::vector<std::pair<std::string, std::string>>& env, bool verbatim, HANDLE out) {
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
  std::wstring line = commandLine(*program, verbatim ? std::vector<std::wstring>{} : widenAll(args));
  if (verbatim)
    for (const auto& a : args) line.append(L" ").append(widen(a));
  std::wstring folder = dir.native();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                      block.empty() ? nullptr : block.data(), folder.empty() ? nullptr : folder.c_str(),
                      &si.StartupInfo, &pi))
    return std::unexpected(lastError());
  CloseHandle(pi.hThread);
  return Handle(pi.hProcess);
}

Result<std::int64_t> exitCode(const Handle& process) {
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return std::unexpected(lastError());
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return std::unexpected(lastError());
  return code;
}

}  // namespace

Result<std::int64_t> Command::run() {
  auto process = launch(name_, args_, dir_, env_, verbatim_, nullptr);
  if (!process) return std::unexpected(process.error());
  KnownToKill known(int(GetProcessId(process->get())));
  if (started_) started_(int(GetProcessId(process->get())));
  return exitCode(*process);
}

Result<std::pair<std::string, std::int64_t>> Command::output() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return std::unexpected(lastError());
  Handle read(r), write(w);
  SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
  auto process = launch(name_, args_, dir_, env_, verbatim_, write.get());
  if (!process) return std::unexpected(process.error());
  KnownToKill known(int(GetProcessId(process->get())));
  if (started_) started_(int(GetProcessId(process->get())));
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
  auto process = launch(name_, args_, dir_, env_, verbatim_, nullptr);
  if (!process) return process.error();
  if (started_) started_(int(GetProcessId(process->get())));
  return std::nullopt;
}

}  // namespace term
