// release.h: whether the code host lists an installer release other than this one.
#pragma once
#include <string>
#include <string_view>

struct Offer {
  std::string tag, url;  // both empty: nothing to offer
};

// Asks the release list of `repo`; every failure gives the empty offer, and so does an answer
// longer than 1 MB. At most 5 seconds.
Offer latest(const std::string& repo, std::string_view version);
// The first published release of the list `list` (JSON bytes), unless it is `version`, its tag is
// empty or longer than 64 characters or holds a control character, or its page is not an https address.
Offer newer(std::string_view list, std::string_view version);
