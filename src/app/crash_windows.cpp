// crash_windows.cpp: an unhandled exception writes crash-<time>-<pid>.dmp beside the application
// log (MiniDumpWriteDump, read later against the release's debug file), notes the exception with
// the stack, and stops through fatal, whose box tells the user where the log is.
#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/crash.h"
#include "app/fatal.h"
#include "app/stack_trace.h"
#include "base/paths.h"
#include "base/win32.h"

namespace {

// The dump's path, or the reason there is none.
std::string writeDump(EXCEPTION_POINTERS* info) {
  char name[64];
  std::time_t now = std::time(nullptr);
  std::strftime(name, sizeof name, "crash-%Y%m%dT%H%M%S", std::localtime(&now));
  std::string file = std::string(name) + "-" + std::to_string(GetCurrentProcessId()) + ".dmp";
  std::filesystem::path path = pathOf(logPath()).parent_path() / file;
  Handle out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return "no dump: " + lastError().text;
  MINIDUMP_EXCEPTION_INFORMATION where{GetCurrentThreadId(), info, FALSE};
  auto kind = MINIDUMP_TYPE(MiniDumpWithIndirectlyReferencedMemory | MiniDumpWithThreadInfo);
  if (!MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), out.get(), kind, &where, nullptr, nullptr))
    return "no dump: " + lastError().text;
  return "dump " + pathText(path);
}

LONG WINAPI onException(EXCEPTION_POINTERS* info) {
  // One crash at a time: a second thread waits here until the first has stopped the process.
  static SRWLOCK once = SRWLOCK_INIT;
  AcquireSRWLockExclusive(&once);
  char what[80];
  std::snprintf(what, sizeof what, "crash: exception 0x%08lx at %p",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                info->ExceptionRecord->ExceptionAddress);
  std::string dump = writeDump(info);
  note(std::string(what) + ", " + dump + "\n" + stackTrace());
  fatal(Error{std::string(what) + " (" + dump + ")"});
}

}  // namespace

void catchCrashes() { SetUnhandledExceptionFilter(onException); }
