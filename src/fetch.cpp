// fetch.cpp: download and unpacking of source archives.
#include "fetch.h"

Failure fetch(const std::string&, const std::string&, const std::filesystem::path&, const CancelFlag&) {
  return Error{"not built yet"};
}
Failure unzip(const std::filesystem::path&, const std::filesystem::path&) { return Error{"not built yet"}; }
