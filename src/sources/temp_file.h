// temp_file.h: a downloaded archive's file: new, of its own, in the system's temporary folder,
// named "recomp-<digits>.zip", and deleted when done with.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "base/error.h"

class TempFile {
 public:
  static Result<std::unique_ptr<TempFile>> create();
  ~TempFile();  // closes and deletes; a failed delete is ignored
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  Failure write(std::string_view bytes);
  Failure close();
  const std::filesystem::path& path() const { return p; }

 private:
  TempFile() = default;
  static Error notOurs(TempFile& t, int err);
  std::filesystem::path p;
  std::ofstream out;
};
