/*
 * Works out English ordinal suffixes and writes a placing into two separate texts, number and
 * suffix.
 */
#include "game/ui/StringUtils.h"

#include <cmath>
#include <string>

#include "engine/ui/Text.h"

namespace updraft::game {

std::string StringUtils::GetCardinalNumberExtension(int32_t value) {
  // Past 20 only the last digit decides: 21st, 32nd, and 111st as well.
  if (value > 20) {
    do {
      // Takes off the whole tens: 32 loses 30 and leaves 2, "nd"; 40 leaves 0, "th".
      value -= static_cast<int32_t>(std::floor(static_cast<float>(value) / 10.0f)) * 10;
    } while (value > 10);
  }
  switch (value) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

void StringUtils::SetPlacingText(Text* number, Text* initials, int32_t placing) {
  const int32_t n = placing + 1;
  if (number) number->SetText(std::to_string(n));
  if (initials) {
    std::string suffix = GetCardinalNumberExtension(n);
    // Shifting by the letter offset is enough because the suffixes are plain lower-case a to z.
    for (char& c : suffix) c = static_cast<char>(c - 'a' + 'A');
    initials->SetText(suffix);
  }
}

}  // namespace updraft::game
