#pragma once
// How placings read on the screens: one-based numbers with their English
// ordinal suffix ("1" "ST", "2" "ND", "11" "TH", "21" "ST").
#include <cstdint>
#include <string>

namespace updraft {
class Text;
}

namespace updraft::game {

class StringUtils {
 public:
  // "st", "nd", "rd" or "th" for a one-based number; "th" for 0 and below.
  static std::string GetCardinalNumberExtension(int32_t value);
  // Writes a zero-based placing as its one-based number and upper-case
  // suffix; either text may be missing.
  static void SetPlacingText(Text* number, Text* initials, int32_t placing);
};

}  // namespace updraft::game
