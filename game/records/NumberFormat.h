#pragma once
#include <string>

namespace updraft::game {

// A whole number, rounded half away from zero, with thousands grouped by
// commas ("1,234"): how reports and read-outs show counts.
std::string FormatWholeNumber(double value);

}  // namespace updraft::game
