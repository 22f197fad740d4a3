/*
 * Copies and lists the fields of anything that can be visited by a FieldVisitor, without knowing
 * its type. A copy is two visits: Recorder turns the source into a flat list of slots, then Player
 * hands those slots out in the same order to the destination. Matching is purely by position, as
 * neither looks at field names, so both visits must go through the same fields in the same order.
 * Lister makes a single reading visit and turns each field into a path, a type name and a text
 * value.
 */
#include "engine/io/FieldCopy.h"

#include <fmt/format.h>

#include <variant>
#include <vector>

namespace updraft {
namespace {

using Slot = std::variant<bool, int32_t, float, std::string, Vec2, Vec3, Vec4, Quat, Object*, const AssetRefBase*,
                          size_t>;

// Reads every field of the source, in declaration order, into a flat list.
class Recorder final : public FieldVisitor {
 public:
  std::vector<Slot> slots;
  void Value(const char*, bool& v) override { slots.emplace_back(v); }
  void Value(const char*, int32_t& v) override { slots.emplace_back(v); }
  void Value(const char*, float& v) override { slots.emplace_back(v); }
  void Value(const char*, std::string& v) override { slots.emplace_back(v); }
  void Value(const char*, Vec2& v) override { slots.emplace_back(v); }
  void Value(const char*, Vec3& v) override { slots.emplace_back(v); }
  void Value(const char*, Vec4& v) override { slots.emplace_back(v); }
  void Value(const char*, Quat& v) override { slots.emplace_back(v); }
  // Keeps the source's own target; translating it through the remap table is left to Player.
  void Reference(const char*, RefBase& r, RefResolver) override { slots.emplace_back(r.object()); }
  // Only the address is kept, so the source's asset reference must stay alive and in place until
  // the destination has been visited.
  void Asset(const char*, AssetRefBase& a) override { slots.emplace_back(static_cast<const AssetRefBase*>(&a)); }
  bool BeginRecord(const char*) override { return true; }
  void EndRecord() override {}
  size_t BeginList(const char*, size_t n) override {
    // The length takes a slot of its own, ahead of the elements, so Player meets it before it
    // needs any of them.
    slots.emplace_back(n);
    return n;
  }
  void EndList() override {}
  bool Writes() const override { return false; }
};

// Writes the recorded list into the destination, in the same order.
class Player final : public FieldVisitor {
 public:
  // Both arguments are held by reference and must outlive the player.
  Player(const std::vector<Slot>& s, const RemapTable& m) : slots_(s), remap_(m) {}
  template <class T>
  void Take(T& v) {
    // A missing slot or one of another type leaves v as it was. The position moves on either way,
    // so one mismatch does not shift the fields after it.
    if (at_ < slots_.size())
      if (auto* p = std::get_if<T>(&slots_[at_])) v = *p;
    ++at_;
  }
  void Value(const char*, bool& v) override { Take(v); }
  void Value(const char*, int32_t& v) override { Take(v); }
  void Value(const char*, float& v) override { Take(v); }
  void Value(const char*, std::string& v) override { Take(v); }
  void Value(const char*, Vec2& v) override { Take(v); }
  void Value(const char*, Vec3& v) override { Take(v); }
  void Value(const char*, Vec4& v) override { Take(v); }
  void Value(const char*, Quat& v) override { Take(v); }
  void Reference(const char*, RefBase& r, RefResolver) override {
    Object* o = nullptr;
    Take(o);
    // A target found in the table is swapped for its mapped object, so references between objects
    // copied together point at the copies. Any other target, null included, is kept when the table
    // has no entry for it.
    auto it = remap_.find(o);
    r.Reset(it != remap_.end() ? it->second : o);
  }
  void Asset(const char*, AssetRefBase& a) override {
    const AssetRefBase* src = nullptr;
    Take(src);
    // src stays null when no matching slot was found, and then the asset is left alone; copying
    // onto itself is skipped too.
    if (src && src != &a) a.CopyFrom(*src);
  }
  bool BeginRecord(const char*) override { return true; }
  void EndRecord() override {}
  size_t BeginList(const char*, size_t current) override {
    // Starts from the destination's own length, which is what the visit gets back if no length was
    // recorded here.
    size_t n = current;
    Take(n);
    return n;
  }
  void EndList() override {}
  bool Writes() const override { return true; }

 private:
  const std::vector<Slot>& slots_;
  const RemapTable& remap_;
  size_t at_ = 0;
};

// Builds full paths as it goes down. stack_ holds the path of each open record or list, and index_
// the next element number at the same depth. For a list "stops" of records with a field "name",
// the list pushes "stops", its first record takes "stops[0]" and the field is listed as
// "stops[0].name".
class Lister final : public FieldVisitor {
 public:
  explicit Lister(std::vector<FieldInfo>& out) : out_(out) {}
  void Value(const char* n, bool& v) override { Add(n, "bool", v ? "true" : "false"); }
  void Value(const char* n, int32_t& v) override { Add(n, "int", std::to_string(v)); }
  void Value(const char* n, float& v) override { Add(n, "float", fmt::format("{}", v)); }
  void Value(const char* n, std::string& v) override { Add(n, "string", v); }
  void Value(const char* n, Vec2& v) override { Add(n, "Vec2", fmt::format("({}, {})", v.x, v.y)); }
  void Value(const char* n, Vec3& v) override { Add(n, "Vec3", fmt::format("({}, {}, {})", v.x, v.y, v.z)); }
  void Value(const char* n, Vec4& v) override {
    Add(n, "Vec4", fmt::format("({}, {}, {}, {})", v.x, v.y, v.z, v.w));
  }
  void Value(const char* n, Quat& v) override {
    Add(n, "Quat", fmt::format("({}, {}, {}, {})", v.x, v.y, v.z, v.w));
  }
  void Reference(const char* n, RefBase& r, RefResolver) override { Add(n, "Ref", r ? "set" : "none"); }
  void Asset(const char* n, AssetRefBase& a) override { Add(n, "Asset", a.path()); }
  bool BeginRecord(const char* n) override {
    // Name must run before the push: for an unnamed element it reads and advances the counter of
    // the enclosing list, which is on top only until then.
    stack_.push_back(Name(n));
    index_.push_back(0);
    return true;
  }
  void EndRecord() override {
    stack_.pop_back();
    index_.pop_back();
  }
  size_t BeginList(const char* n, size_t size) override {
    stack_.push_back(Name(n));
    index_.push_back(0);
    inList_.push_back(true);
    return size;
  }
  void EndList() override {
    stack_.pop_back();
    index_.pop_back();
    inList_.pop_back();
  }
  bool Writes() const override { return false; }

 private:
  std::string Name(const char* n) {
    std::string prefix = stack_.empty() ? "" : stack_.back();
    if (!n) {
      // An element of the list on top of the stack.
      std::string s = fmt::format("{}[{}]", prefix, index_.empty() ? 0 : index_.back()++);
      return s;
    }
    return prefix.empty() ? n : prefix + "." + n;
  }
  void Add(const char* n, const char* type, std::string value) { out_.push_back({Name(n), type, std::move(value)}); }
  std::vector<FieldInfo>& out_;
  std::vector<std::string> stack_;
  std::vector<size_t> index_;
  std::vector<bool> inList_;
};

}  // namespace

// The source is read in full before the destination is touched. Each call has a list of its own,
// so copies may nest here freely.
void CopyVisitable(const std::function<void(FieldVisitor&)>& visitFrom,
                   const std::function<void(FieldVisitor&)>& visitTo, const RemapTable& remap) {
  Recorder rec;
  visitFrom(rec);
  Player play(rec.slots, remap);
  visitTo(play);
}

void CopyFields(const Component& from, Component& to, const RemapTable& remap) {
  // One list of slots serves every copy (a level's build copies thousands of
  // components); a copy made while another is under way (nothing does that
  // today) gets a list of its own.
  static thread_local std::vector<Slot> shared;
  static thread_local bool inUse = false;
  Recorder rec;
  const bool reuse = !inUse;
  if (reuse) {
    // Swapping takes over the storage grown by earlier copies, and clear drops their old values
    // but keeps that capacity.
    rec.slots.swap(shared);
    rec.slots.clear();
    // Set before the first Visit, so that a copy started from inside it sees the shared list as
    // taken.
    inUse = true;
  }
  // Visit does not change the source when the visitor only reads.
  const_cast<Component&>(from).Visit(rec);
  Player play(rec.slots, remap);
  to.Visit(play);
  if (reuse) {
    // Done only after the second visit, as play reads rec.slots by reference. The used slots stay
    // in the shared list until the next copy clears them, so their pointers may go stale but are
    // not read again.
    rec.slots.swap(shared);
    inUse = false;
  }
}

// Appends to out without clearing it, so several visits can be gathered into one list.
void ListVisit(const std::function<void(FieldVisitor&)>& visit, std::vector<FieldInfo>& out) {
  Lister l(out);
  visit(l);
}

std::vector<FieldInfo> ListFields(Component& component) {
  std::vector<FieldInfo> out;
  ListVisit([&](FieldVisitor& v) { component.Visit(v); }, out);
  return out;
}

}  // namespace updraft
