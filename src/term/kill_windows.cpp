// kill_windows.cpp: stopping a setup's whole process tree through the job it was started in.
#include <map>
#include <mutex>

#include "base/win32.h"
#include "term/launch_windows.h"
#include "term/term.h"

namespace term {
namespace {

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

}  // namespace

std::shared_ptr<Handle> treeJob(HANDLE process) {
  auto job = std::make_shared<Handle>(CreateJobObjectW(nullptr, nullptr));
  if (!*job) return nullptr;
  // A program that asks to leave the job may, as it could without one; refusing would make its
  // CreateProcess fail.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!SetInformationJobObject(job->get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !AssignProcessToJobObject(job->get(), process))
    return nullptr;  // taskkill alone then
  return job;
}

namespace {

// TerminateJobObject only asks; Kill promises the processes are gone when it returns.
void awaitEmpty(HANDLE job) {
  for (int i = 0; i < 500; ++i) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
        info.ActiveProcesses == 0)
      return;
    Sleep(10);
  }
}

}  // namespace

void keepTree(int pid, std::shared_ptr<Handle> job) {
  Jobs& all = jobs();
  std::scoped_lock lock(all.mu);
  all.byPid[pid] = std::move(job);
}

std::shared_ptr<Handle> releaseTree(int pid) {
  Jobs& all = jobs();
  std::scoped_lock lock(all.mu);
  auto it = all.byPid.find(pid);
  if (it == all.byPid.end()) return nullptr;
  auto job = std::move(it->second);
  all.byPid.erase(it);
  return job;
}

std::size_t stopJob(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
    info.ActiveProcesses = 0;
  TerminateJobObject(job, 1);
  awaitEmpty(job);
  return info.ActiveProcesses;
}

void Kill(int pid) {
  // Held first: while it is, the number stays this process's, and taskkill reaches it.
  Handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
  if (!process) return;
  std::shared_ptr<Handle> job;
  {
    Jobs& all = jobs();
    std::scoped_lock lock(all.mu);
    auto it = all.byPid.find(pid);
    // Not the installer's program (any more): another process may have its number now.
    if (it == all.byPid.end()) return;
    job = it->second;
  }
  if (job) stopJob(job->get());
  // Kill reports nothing: a tree that is gone already makes taskkill fail, and that is success.
  (void)Command("taskkill", {"/T", "/F", "/PID", std::to_string(pid)}).run();
  // Where taskkill did not reach it, the program itself still ends.
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), 5000);
}

}  // namespace term
