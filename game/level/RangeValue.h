#pragma once
// Authored ranges a value is drawn from, both bounds included.
#include <cstdint>
#include <utility>

#include "engine/io/Fields.h"

namespace updraft::game {

template <class T>
class IRangeValue {
 public:
  virtual ~IRangeValue() = default;
  virtual T Random() = 0;
};

// A min and max pair with the authored fields "min" and "max". Reversed
// bounds are put in order (in this shared object) by the first draw.
template <class T>
class RangeValue : public IRangeValue<T> {
 public:
  T min = 0;
  T max = 0;

  RangeValue() = default;
  RangeValue(T minValue, T maxValue) : min(minValue), max(maxValue) {}

  void Visit(FieldVisitor& v) {
    updraft::Field(v, "min", min);
    updraft::Field(v, "max", max);
  }

 protected:
  void PutInOrder() {
    if (max < min) std::swap(min, max);
  }
};

class RangeValueInt : public RangeValue<int32_t> {
 public:
  using RangeValue::RangeValue;
  int32_t Random() override;
};

class RangeValueFloat : public RangeValue<float> {
 public:
  using RangeValue::RangeValue;
  float Random() override;
};

}  // namespace updraft::game
