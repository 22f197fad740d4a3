#pragma once
// Field helpers for authored records: reference objects held by shared
// pointer (shared by every copy of the record that holds them), and reading
// a record whose fields may name templates ({"template": "Prefabs/..."}).
#include <memory>
#include <string>

#include "engine/io/Fields.h"
#include "engine/io/JsonFields.h"

namespace updraft::game {

// A shared reference object. Reading creates it when the key is present;
// writing skips it while it is absent.
template <Visitable T>
void Field(FieldVisitor& v, const char* name, std::shared_ptr<T>& x) {
  if (v.Writes()) {
    auto target = x ? x : std::make_shared<T>();
    if (v.BeginRecord(name)) {
      target->Visit(v);
      v.EndRecord();
      x = target;
    }
  } else if (x) {
    if (v.BeginRecord(name)) {
      x->Visit(v);
      v.EndRecord();
    }
  }
}

using updraft::Field;

// Reads a record from JSON and resolves its template references. False
// (logged) when something was off; what could be read stays.
bool ReadRecordJson(const Json& json, const std::function<void(FieldVisitor&)>& visit, const std::string& where);

template <class T>
bool ReadRecord(const Json& json, T& record, const std::string& where) {
  return ReadRecordJson(json, [&](FieldVisitor& v) { record.Visit(v); }, where);
}

}  // namespace updraft::game
