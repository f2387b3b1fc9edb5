// fetch_text.h: the work screen's step line while a source downloads and unpacks, and its share
// for the title.
#pragma once
#include <string>
#include <string_view>

#include "sources/fetch.h"

// "Getting the recomp's source: 12.4 of 48.0 MB · 3.1 MB/s · about 12 s left", or without a
// known length "Getting the recomp's source: 12.4 MB · 3.1 MB/s"; the rate and the time left once
// the rate is known. Unpacking: "Unpacking: 1,204 of 20,552 files". `label` names the download.
std::string fetchText(std::string_view label, const Progress& p);

// The downloaded share of the archive, 0 to 1; -1 when its length is not known or it unpacks.
double downloadedShare(const Progress& p);

// 20552 -> "20,552".
std::string grouped(std::uint64_t n);
