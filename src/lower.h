// lower.h: lower-casing of names for comparisons that ignore letter case.
#pragma once
#include <string>
#include <string_view>

// `s` with every character mapped to its simple lower-case form; bytes that are not UTF-8 stay.
std::string lower(std::string_view s);
