// build.h: the build the frame loop drives: one task at a time, each a BuildRun of its own.
#pragma once
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/cancel.h"

// The recomp's own source at `commit`, then the manifest's.
std::vector<source> buildSources(const manifest& m);
// Removes what earlier downloads left that no build of this installer resumes (start-up).
void sweepDownloads(const App& a);

class Build : public Builder {
 public:
  explicit Build(App& a) : a_(a) {}
  ~Build() override;
  void start() override;
  void cancel() override;
  void stop() override;
  void wait() override;

 private:
  // A task and its cancel flag; going, it raises the flag and waits for the thread.
  struct Task {
    std::thread thread;
    std::shared_ptr<CancelFlag> cancel;
    Task() = default;
    Task(Task&&) = default;
    Task& operator=(Task&&) = default;
    ~Task();
  };
  App& a_;
  Task task_;  // the newest build's
};
