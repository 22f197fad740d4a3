/*
 * Moves authored fields between JSON and memory by following a record's Visit with a stack that
 * mirrors the nesting of the document. Reading looks each value up through the top frame and
 * converts it; a wrong kind is logged and counted, and the visit goes on. Non-null references are
 * only queued for the caller. Writing puts each value into the container on top of the stack. A
 * frame that was pushed must be popped by its End call, or later fields land in the wrong
 * container.
 */
#include "engine/io/JsonFields.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "engine/core/Log.h"

namespace updraft {

// `out` is assigned only after the whole text has parsed, so a failure leaves its old value. The
// parse_error handler must come first, as that type derives from the general exception.
bool ParseJson(const std::string& text, Json& out, const std::string& where) {
  try {
    out = Json::parse(text);
    return true;
  } catch (const Json::parse_error& e) {
    Log::Error("{}: malformed JSON at byte {}: {}", where, e.byte, e.what());
    return false;
  } catch (const Json::exception& e) {
    // Not only syntax: a number too large for a double (1e400) is an
    // out-of-range error, and no error of the text may end the game.
    Log::Error("{}: unreadable JSON: {}", where, e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------
JsonReader::JsonReader(const Json& root, std::string where, std::vector<PendingRef>* refs)
    : where_(std::move(where)), refs_(refs) {
  // Only the address of `root` is kept, so the document must outlive the reader.
  stack_.push_back({&root, 0, {}});
}

// A null pointer means there is nothing to read and the field keeps its value. A JSON null that is
// present comes back as a real node, for the caller to interpret.
const Json* JsonReader::Child(const char* name) {
  Frame& f = stack_.back();
  if (!f.node) return nullptr;
  if (name) {
    if (!f.node->is_object()) return nullptr;
    auto it = f.node->find(name);
    return it == f.node->end() ? nullptr : &*it;
  }
  if (!f.node->is_array() || f.next >= f.node->size()) return nullptr;
  return &(*f.node)[f.next++];
}

std::string JsonReader::PathOf(const char* name) const {
  const Frame& f = stack_.back();
  if (name) return f.path.empty() ? std::string(name) : f.path + "." + name;
  // Child has already stepped past the element, hence the minus one: once the third element of
  // `points` is read, `next` is 3 and the path is "points[2]".
  return fmt::format("{}[{}]", f.path, f.next == 0 ? 0 : f.next - 1);
}

void JsonReader::Mismatch(const char* name, const char* expected) {
  ++errors_;
  Log::Error("{}: field \"{}\" should be {}", where_, PathOf(name), expected);
}

void JsonReader::Value(const char* name, bool& v) {
  if (const Json* j = Child(name)) {
    if (j->is_boolean()) v = j->get<bool>();
    else if (j->is_number_integer()) v = j->get<int>() != 0;
    else Mismatch(name, "a boolean");
  }
}

// Unsigned is tested first because is_number_integer also holds for it, and a value above the
// int64 range would wrap if read as signed. 3000000000 is stored as 2147483647; 2.9 gives 2.
void JsonReader::Value(const char* name, int32_t& v) {
  if (const Json* j = Child(name)) {
    // Out-of-range values are clamped rather than wrapped.
    if (j->is_number_unsigned()) v = static_cast<int32_t>(std::min<uint64_t>(j->get<uint64_t>(), INT32_MAX));
    else if (j->is_number_integer()) v = static_cast<int32_t>(std::clamp<int64_t>(j->get<int64_t>(), INT32_MIN, INT32_MAX));
    else if (j->is_number()) v = static_cast<int32_t>(std::clamp(j->get<double>(), double(INT32_MIN), double(INT32_MAX)));
    else if (j->is_boolean()) v = j->get<bool>() ? 1 : 0;
    else Mismatch(name, "an integer");
  }
}

void JsonReader::Value(const char* name, float& v) {
  if (const Json* j = Child(name)) {
    if (j->is_number()) v = j->get<float>();
    else Mismatch(name, "a number");
  }
}

void JsonReader::Value(const char* name, std::string& v) {
  if (const Json* j = Child(name)) {
    if (j->is_string()) v = j->get<std::string>();
    else if (j->is_null()) v.clear();
    else Mismatch(name, "a string");
  }
}

// An array must hold exactly N numbers. An object may be partial: {"y": 2} read over (1, 5, 3)
// gives (1, 2, 3), and members that are not numbers are passed over without an error.
template <int N, class V>
bool JsonReader::ReadVec(const Json& j, V& out) {
  static const char* keys[] = {"x", "y", "z", "w"};
  if (j.is_array() && j.size() == N) {
    V read = out;  // all or nothing: a bad element leaves the field alone
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number()) return false;
      read[i] = j[i].get<float>();
    }
    out = read;
    return true;
  }
  if (j.is_object()) {
    for (int i = 0; i < N; ++i)
      if (auto it = j.find(keys[i]); it != j.end() && it->is_number()) out[i] = it->get<float>();
    return true;
  }
  return false;
}

void JsonReader::Value(const char* name, Vec2& v) {
  if (const Json* j = Child(name))
    if (!ReadVec<2>(*j, v)) Mismatch(name, "[x, y]");
}

void JsonReader::Value(const char* name, Vec3& v) {
  if (const Json* j = Child(name))
    if (!ReadVec<3>(*j, v)) Mismatch(name, "[x, y, z]");
}

namespace {
// "#FF8000" gives 255/255, 128/255 and 0/255, about (1, 0.502, 0), with alpha 1 for want of a
// fourth pair. Digits are checked first because strtol stops quietly at a bad one.
bool ParseHexColor(const std::string& s, Vec4& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  auto channel = [&](size_t at) { return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
  out = Vec4(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
  return true;
}
}  // namespace

void JsonReader::Value(const char* name, Vec4& v) {
  if (const Json* j = Child(name)) {
    if (j->is_string()) {
      if (!ParseHexColor(j->get<std::string>(), v)) Mismatch(name, "a colour \"#RRGGBB\"");
      return;
    }
    if (j->is_array() && j->size() == 3) {
      Vec3 rgb;
      if (ReadVec<3>(*j, rgb)) {
        v = Vec4(rgb, 1.0f);
        return;
      }
    }
    if (!ReadVec<4>(*j, v)) Mismatch(name, "[x, y, z, w]");
  }
}

void JsonReader::Value(const char* name, Quat& v) {
  if (const Json* j = Child(name)) {
    if (j->is_array() && j->size() == 3) {
      Vec3 e;
      if (ReadVec<3>(*j, e)) {
        v = math::Euler(e);
        return;
      }
    }
    Vec4 q;
    if (j->is_array() && j->size() == 4 && ReadVec<4>(*j, q)) {
      // The file order is x, y, z, w, but the constructor takes w first. Normalizing turns [0, 0,
      // 0, 2] into [0, 0, 0, 1].
      v = glm::normalize(Quat(q.w, q.x, q.y, q.z));
      return;
    }
    Mismatch(name, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
  }
}

void JsonReader::Reference(const char* name, RefBase& ref, RefResolver resolve) {
  const Json* j = Child(name);
  if (!j) return;
  if (j->is_null()) {
    ref.Reset();
    return;
  }
  if (!j->is_object() || (!j->contains("object") && !j->contains("template"))) {
    Mismatch(name, "{\"object\": id} or {\"template\": path}");
    return;
  }
  if (!refs_) {
    Mismatch(name, "a reference inside a scene or template file");
    return;
  }
  // The field's address is stored, so the field must not move until the caller has resolved the
  // queue. List elements are already in place, since Field resizes the vector before visiting
  // them.
  refs_->push_back(PendingRef{&ref, resolve, *j});
}

void JsonReader::Asset(const char* name, AssetRefBase& asset) {
  const Json* j = Child(name);
  if (!j) return;
  // Null leaves the asset as it is, unlike strings and references, which null clears.
  if (j->is_null()) return;
  if (!j->is_string()) {
    Mismatch(name, "an asset path");
    return;
  }
  if (!asset.SetPath(j->get<std::string>())) ++errors_;
}

bool JsonReader::BeginRecord(const char* name) {
  const Json* j = Child(name);
  if (!j) return false;
  if (!j->is_object()) {
    Mismatch(name, "an object");
    return false;
  }
  std::string path = PathOf(name);
  stack_.push_back({j, 0, std::move(path)});
  return true;
}

void JsonReader::EndRecord() { stack_.pop_back(); }

size_t JsonReader::BeginList(const char* name, size_t currentSize) {
  const Json* j = Child(name);
  if (j && !j->is_array()) {
    Mismatch(name, "a list");
    j = nullptr;
  }
  std::string path = PathOf(name);
  // A frame is pushed even for a missing or mistyped list, because Field calls EndList regardless.
  // Its null node makes every element keep its value, and the returned current size keeps the
  // length.
  stack_.push_back({j, 0, std::move(path)});
  return j ? j->size() : currentSize;
}

void JsonReader::EndList() { stack_.pop_back(); }

// ---------------------------------------------------------------------------
JsonWriter::JsonWriter() : root_(Json::object()) { stack_.push_back(&root_); }
JsonWriter::JsonWriter(std::function<int(const Object*)> idOf) : JsonWriter() { idOf_ = std::move(idOf); }

void JsonWriter::Put(const char* name, Json value) {
  Json* top = stack_.back();
  if (name) (*top)[name] = std::move(value);
  else top->push_back(std::move(value));
}

void JsonWriter::Reference(const char* name, RefBase& ref, RefResolver) {
  Object* o = ref.object();
  if (o && idOf_) {
    int id = idOf_(o);
    if (id >= 0) {
      Put(name, Json{{"object", id}});
      return;
    }
  }
  Put(name, nullptr);
}

bool JsonWriter::BeginRecord(const char* name) {
  Put(name, Json::object());
  Json* top = stack_.back();
  // The pointer is taken once the child is in its parent. It stays valid while the child is open,
  // since nothing is added to the parent until the child is popped.
  stack_.push_back(name ? &(*top)[name] : &top->back());
  return true;
}

void JsonWriter::EndRecord() { stack_.pop_back(); }

size_t JsonWriter::BeginList(const char* name, size_t currentSize) {
  Put(name, Json::array());
  Json* top = stack_.back();
  stack_.push_back(name ? &(*top)[name] : &top->back());
  return currentSize;
}

void JsonWriter::EndList() { stack_.pop_back(); }

}  // namespace updraft
