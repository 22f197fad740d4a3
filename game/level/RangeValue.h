#pragma once
// Authored ranges a value is drawn from, both bounds included.
#include <cstdint>

#include "engine/io/Fields.h"

namespace updraft::game {

template <class T>
class IRangeValue {
 public:
  virtual ~IRangeValue() = default;
  virtual T Random() = 0;
};

// Reversed bounds are put in order (in this shared object) by the first draw.
class RangeValueInt : public IRangeValue<int32_t> {
 public:
  int32_t min = 0;
  int32_t max = 0;

  RangeValueInt() = default;
  RangeValueInt(int32_t minValue, int32_t maxValue) : min(minValue), max(maxValue) {}
  int32_t Random() override;

  void Visit(FieldVisitor& v) {
    updraft::Field(v, "min", min);
    updraft::Field(v, "max", max);
  }
};

class RangeValueFloat : public IRangeValue<float> {
 public:
  float min = 0;
  float max = 0;

  RangeValueFloat() = default;
  RangeValueFloat(float minValue, float maxValue) : min(minValue), max(maxValue) {}
  float Random() override;

  void Visit(FieldVisitor& v) {
    updraft::Field(v, "min", min);
    updraft::Field(v, "max", max);
  }
};

}  // namespace updraft::game
