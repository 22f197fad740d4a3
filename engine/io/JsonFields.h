#pragma once
// Reading and writing authored fields as JSON, keys equal to field names.
// Reading matches keys by name: missing keys keep the field's value, unknown
// keys are ignored, a value of the wrong kind is logged and skipped.
//
// Value forms: numbers, booleans, strings; Vec2/3/4 as [x, y, ...] or
// {"x":..}; colours also as "#RRGGBB" or "#RRGGBBAA"; rotations as Euler
// degrees [x, y, z] or a quaternion [x, y, z, w]; references as
// {"object": <id in the same file>} or {"template": "Prefabs/Name"}; assets as
// their path string.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/Fields.h"

namespace updraft {

using Json = nlohmann::json;

// A reference read from a file, resolved once every object of the file exists.
struct PendingRef {
  RefBase* ref;
  RefResolver resolve;
  Json value;
};

class JsonReader final : public FieldVisitor {
 public:
  // `where` names the file for log lines; `refs`, when given, collects
  // references for the caller to resolve.
  JsonReader(const Json& root, std::string where, std::vector<PendingRef>* refs = nullptr);

  void Value(const char* name, bool& v) override;
  void Value(const char* name, int32_t& v) override;
  void Value(const char* name, float& v) override;
  void Value(const char* name, std::string& v) override;
  void Value(const char* name, Vec2& v) override;
  void Value(const char* name, Vec3& v) override;
  void Value(const char* name, Vec4& v) override;
  void Value(const char* name, Quat& v) override;
  void Reference(const char* name, RefBase& ref, RefResolver resolve) override;
  void Asset(const char* name, AssetRefBase& asset) override;
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  size_t BeginList(const char* name, size_t currentSize) override;
  void EndList() override;
  bool Writes() const override { return true; }

  int errors() const { return errors_; }

 private:
  struct Frame {
    const Json* node;
    size_t next = 0;   // next element, inside lists
    std::string path;  // "items[2].speed" style, for log lines
  };
  const Json* Child(const char* name);
  // The path of the field just read by Child(name).
  std::string PathOf(const char* name) const;
  void Mismatch(const char* name, const char* expected);
  template <int N, class V>
  bool ReadVec(const Json& j, V& out);

  std::vector<Frame> stack_;
  std::string where_;
  std::vector<PendingRef>* refs_;
  int errors_ = 0;
};

class JsonWriter final : public FieldVisitor {
 public:
  JsonWriter();
  // Writes references as {"object": id} through `idOf`; without it as null.
  explicit JsonWriter(std::function<int(const Object*)> idOf);
  const Json& result() const { return root_; }

  void Value(const char* name, bool& v) override { Put(name, v); }
  void Value(const char* name, int32_t& v) override { Put(name, v); }
  void Value(const char* name, float& v) override { Put(name, v); }
  void Value(const char* name, std::string& v) override { Put(name, v); }
  void Value(const char* name, Vec2& v) override { Put(name, Json::array({v.x, v.y})); }
  void Value(const char* name, Vec3& v) override { Put(name, Json::array({v.x, v.y, v.z})); }
  void Value(const char* name, Vec4& v) override { Put(name, Json::array({v.x, v.y, v.z, v.w})); }
  void Value(const char* name, Quat& v) override { Put(name, Json::array({v.x, v.y, v.z, v.w})); }
  void Reference(const char* name, RefBase& ref, RefResolver resolve) override;
  void Asset(const char* name, AssetRefBase& asset) override { Put(name, asset.path()); }
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  size_t BeginList(const char* name, size_t currentSize) override;
  void EndList() override;
  bool Writes() const override { return false; }

 private:
  void Put(const char* name, Json value);
  Json root_;
  std::vector<Json*> stack_;
  std::function<int(const Object*)> idOf_;
};

// Reads a visitable record from JSON; returns false when anything was off
// (the log says what), keeping what could be read.
template <Visitable T>
bool FromJson(const Json& j, T& record, const std::string& where = "record") {
  JsonReader r(j, where);
  record.Visit(r);
  return r.errors() == 0;
}

template <Visitable T>
Json ToJson(T& record) {
  JsonWriter w;
  record.Visit(w);
  return w.result();
}

// Parses text; on failure logs `where` with the position of the error.
bool ParseJson(const std::string& text, Json& out, const std::string& where);

}  // namespace updraft
