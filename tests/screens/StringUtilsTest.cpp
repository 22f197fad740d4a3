/*
 * Compares the number and suffix texts that StringUtils produces with tables of expected strings.
 * One test writes a zero-based placing into two Text components, the number in one and an
 * upper-case suffix in the other. The other test asks for the lower-case suffix of a number taken
 * as it is.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "game/ui/StringUtils.h"

namespace updraft::game {
namespace {

TEST(StringUtils, PlacingsReadAsOneBasedNumbersWithTheirSuffix) {
  struct Case {
    int32_t placing;
    const char* number;
    const char* suffix;
  };
  const Case cases[] = {
      {-1, "0", "TH"},    {0, "1", "ST"},     {1, "2", "ND"},     {2, "3", "RD"},
      {3, "4", "TH"},     {10, "11", "TH"},   {11, "12", "TH"},   {12, "13", "TH"},
      {20, "21", "ST"},   {21, "22", "ND"},   {110, "111", "ST"}, {111, "112", "ND"},
  };
  Scene scene;
  auto* number = scene.CreateObject("Number")->AddComponent<Text>();
  auto* initials = scene.CreateObject("Initials")->AddComponent<Text>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placing);
    // The number shown is the placing plus one, and the suffix follows the shown number: placing 0
    // gives "1" and "ST", placing 12 gives "13" and "TH".
    StringUtils::SetPlacingText(number, initials, c.placing);
    EXPECT_EQ(number->text, c.number);
    EXPECT_EQ(initials->text, c.suffix);
  }
  // Either text may be missing.
  StringUtils::SetPlacingText(nullptr, initials, 1);
  EXPECT_EQ(initials->text, "ND");
  StringUtils::SetPlacingText(number, nullptr, 2);
  EXPECT_EQ(number->text, "3");
}

TEST(StringUtils, SuffixOfNumbersAndOfZeroAndBelow) {
  struct Case {
    int32_t value;
    const char* suffix;
  };
  // No one is added here, so 1 itself gives "st". Zero and negative values take "th", and so does
  // 13, although 23 gives "rd".
  for (Case c : {Case{-5, "th"}, Case{0, "th"}, Case{1, "st"}, Case{4, "th"}, Case{13, "th"}, Case{20, "th"},
                 Case{23, "rd"}, Case{100, "th"}, Case{101, "st"}, Case{1002, "nd"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(StringUtils::GetCardinalNumberExtension(c.value), c.suffix);
  }
}

}  // namespace
}  // namespace updraft::game
