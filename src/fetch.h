// fetch.h: source archives from the code host.
#pragma once
#include <filesystem>
#include <string>

#include "cancel.h"
#include "error.h"

// Brings `repo` at `ref` into `dest`, the archive's top folder dropped. A `dest` holding a
// ".git" folder is a working copy and stays as it is. Raising `cancel` aborts the transfer.
Failure fetch(const std::string& repo, const std::string& ref, const std::filesystem::path& dest,
              const CancelFlag& cancel);

// Unpacks the ZIP file at `zipPath` into `dest`, refusing entries that would land outside it.
Failure unzip(const std::filesystem::path& zipPath, const std::filesystem::path& dest);
