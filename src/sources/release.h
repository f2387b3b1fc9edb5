// release.h: whether the code host lists an installer release other than this one.
#pragma once
#include <string>
#include <string_view>

struct Offer {
  std::string tag, url;  // both empty: nothing to offer
  std::string log;       // a line for the installer's log, when the host refused to answer
};

// Asks the release list of `repo`; every failure gives the empty offer, and so does an answer
// longer than 1 MB. At most 5 seconds. An answer is saved with its ETag in the cache folder and
// asked for with If-None-Match, so that a 304 reuses it without counting against the host's
// limit; a 403 or 429 (that limit reached) is no news, with a line for the log.
Offer latest(const std::string& repo, std::string_view version);
// The first published release of the list `list` (JSON bytes), unless it is `version`, its tag is
// empty or longer than 64 characters or holds a control character, or its page is not an https address.
Offer newer(std::string_view list, std::string_view version);
