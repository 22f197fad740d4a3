#pragma once
// Authored fields. Every component and record declares its fields once:
//
//   void Visit(FieldVisitor& v) override {
//     Field(v, "speed", speed);
//     Field(v, "target", target);      // Ref<T>: remapped when copied
//     Field(v, "points", points);      // std::vector of any visitable type
//   }
//
// The same declaration drives JSON loading (keys equal field names), copying
// with reference remapping (Instantiate) and listing fields for inspection.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace updraft {

class GameObject;

// How a reference field finds its target on a game object: the object itself
// for Ref<GameObject>, else the first component of the field's type.
using RefResolver = Object* (*)(GameObject*);

// A reference to an authored asset file (mesh, material, sprite, template)
// by its path; the module that owns the asset type resolves it.
class AssetRefBase {
 public:
  virtual ~AssetRefBase() = default;
  const std::string& path() const { return path_; }
  // Sets the path and loads what it names; false (and logged) when it fails.
  virtual bool SetPath(const std::string& path) = 0;
  virtual void CopyFrom(const AssetRefBase& other) = 0;

 protected:
  std::string path_;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Value(const char* name, bool& v) = 0;
  virtual void Value(const char* name, int32_t& v) = 0;
  virtual void Value(const char* name, float& v) = 0;
  virtual void Value(const char* name, std::string& v) = 0;
  virtual void Value(const char* name, Vec2& v) = 0;
  virtual void Value(const char* name, Vec3& v) = 0;
  virtual void Value(const char* name, Vec4& v) = 0;
  virtual void Value(const char* name, Quat& v) = 0;
  virtual void Reference(const char* name, RefBase& ref, RefResolver resolve) = 0;
  virtual void Asset(const char* name, AssetRefBase& asset) = 0;
  // Nested records: Visit of the record runs between Begin and End when
  // BeginRecord returns true.
  virtual bool BeginRecord(const char* name) = 0;
  virtual void EndRecord() = 0;
  // Lists: returns the size the list must have; the caller resizes, then
  // visits each element with a null name.
  virtual size_t BeginList(const char* name, size_t currentSize) = 0;
  virtual void EndList() = 0;
  // True for visitors that write into the fields (JSON reading, copying).
  virtual bool Writes() const = 0;
};

template <class T>
concept Visitable = requires(T& t, FieldVisitor& v) { t.Visit(v); };

template <class T>
Object* ResolveRef(GameObject* go);

inline void Field(FieldVisitor& v, const char* name, bool& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, int32_t& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, float& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, std::string& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, Vec2& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, Vec3& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, Vec4& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, Quat& x) { v.Value(name, x); }
inline void Field(FieldVisitor& v, const char* name, AssetRefBase& x) { v.Asset(name, x); }

// Enumerations are stored as their integer values.
template <class E>
  requires std::is_enum_v<E>
void Field(FieldVisitor& v, const char* name, E& x) {
  int32_t i = static_cast<int32_t>(x);
  v.Value(name, i);
  if (v.Writes()) x = static_cast<E>(i);
}

template <class T>
void Field(FieldVisitor& v, const char* name, Ref<T>& x) {
  v.Reference(name, x, &ResolveRef<T>);
}

template <Visitable T>
void Field(FieldVisitor& v, const char* name, T& x) {
  if (v.BeginRecord(name)) {
    x.Visit(v);
    v.EndRecord();
  }
}

template <class T>
void Field(FieldVisitor& v, const char* name, std::vector<T>& list) {
  size_t n = v.BeginList(name, list.size());
  if (n != list.size()) list.resize(n);
  for (auto& item : list) Field(v, nullptr, item);
  v.EndList();
}

// std::vector<bool> has no references to its elements.
inline void Field(FieldVisitor& v, const char* name, std::vector<bool>& list) {
  size_t n = v.BeginList(name, list.size());
  list.resize(n);
  for (size_t i = 0; i < n; ++i) {
    bool b = list[i];
    v.Value(nullptr, b);
    list[i] = b;
  }
  v.EndList();
}

// One authored field as an inspector shows it.
struct FieldInfo {
  std::string path;  // "points[2].x" style
  std::string type;  // "float", "Vec3", "Ref", "Asset", ...
  std::string value;
};

}  // namespace updraft

#include "engine/core/GameObject.h"

namespace updraft {
template <class T>
Object* ResolveRef(GameObject* go) {
  if (!go) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return go;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return &go->transform();
  } else {
    return go->template GetComponent<T>();
  }
}
}  // namespace updraft
