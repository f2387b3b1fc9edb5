// fetch.h: source archives from the code host.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "base/cancel.h"
#include "base/error.h"

// Brings `repo` at `ref` into `dest`, the archive's top folder dropped. A `dest` holding a
// ".git" folder is a working copy and stays as it is. Raising `cancel` aborts the transfer.
Failure fetch(const std::string& repo, const std::string& ref, const std::filesystem::path& dest,
              const CancelFlag& cancel);

// Unpacks the ZIP file at `zipPath` into `dest`, refusing entries that would land outside it.
Failure unzip(const std::filesystem::path& zipPath, const std::filesystem::path& dest);

// What a transfer may be told beyond what `fetch` uses: how long without any data counts as a
// stall, and a certificate to trust instead of the system's roots (a test's own server).
struct Transfer {
  std::chrono::seconds stall{120};
  std::filesystem::path trust;
};
Failure fetch(const std::string& repo, const std::string& ref, const std::filesystem::path& dest,
              const CancelFlag& cancel, const Transfer& t);
