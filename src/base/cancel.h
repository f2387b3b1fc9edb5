// cancel.h: a request to stop long work (a download), raised by one task and read by another.
#pragma once
#include <atomic>

using CancelFlag = std::atomic<bool>;
