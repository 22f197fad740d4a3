#pragma once
// Copies authored fields from one component (or record) to another of the same
// type, through their one Visit declaration. References found in `remap`
// point at the mapped object; others are copied as they are.
#include <functional>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/io/Fields.h"

namespace updraft {

using RemapTable = std::unordered_map<const Object*, Object*>;

void CopyFields(const Component& from, Component& to, const RemapTable& remap);

// Records and other visitable values.
void CopyVisitable(const std::function<void(FieldVisitor&)>& visitFrom,
                   const std::function<void(FieldVisitor&)>& visitTo, const RemapTable& remap);

// Every field of a component as an inspector lists it.
std::vector<FieldInfo> ListFields(Component& component);

void ListVisit(const std::function<void(FieldVisitor&)>& visit, std::vector<FieldInfo>& out);

template <Visitable T>
std::vector<FieldInfo> ListFields(T& record) {
  std::vector<FieldInfo> out;
  ListVisit([&](FieldVisitor& v) { record.Visit(v); }, out);
  return out;
}

}  // namespace updraft
