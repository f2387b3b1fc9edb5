// play.h: what the screens ask of playing: a launcher's button label.
#pragma once
#include <string>

// "Play " and the launcher's file name without its extension and a trailing "(recomp)".
std::string playLabel(const std::string& path);
