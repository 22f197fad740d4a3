#pragma once
#include <cstdint>

namespace updraft::game {

// The grade of an airstrip landing region; the names also appear as text.
enum class AirstripRegionType : int32_t {
  Unknown = 0,
  Bad = 1,
  Good = 2,
  Perfect = 3,
};

inline const char* ToString(AirstripRegionType type) {
  switch (type) {
    case AirstripRegionType::Unknown: return "Unknown";
    case AirstripRegionType::Bad: return "Bad";
    case AirstripRegionType::Good: return "Good";
    case AirstripRegionType::Perfect: return "Perfect";
  }
  return "Unknown";
}

}  // namespace updraft::game
