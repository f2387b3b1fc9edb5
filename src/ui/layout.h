// layout.h: the frame's fixed geometry in logical pixels, shared by the header and the screens.
#pragma once

namespace layout {

inline constexpr int width = 900, height = 580;
inline constexpr int headerHeight = 96;       // the accent stripe is its last 4 rows
inline constexpr int left = 36, right = 864;  // the content's margins
inline constexpr int messageY = 548;          // the message line's top

}  // namespace layout
