#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace updraft {

namespace {
// Never reset (StaticState): only whether it moved is ever read, and a reset
// could make a moved counter read as unmoved.
uint64_t g_watchedChangeCount = 0;
// The stamp of the latest move of any transform. Never reset either: a
// reset could make a moved transform read its old version again.
uint64_t g_lastStamp = 0;

// The latest watched moves, in count order, one entry a transform (an older
// entry of a transform that moves again is emptied). Holds every watched
// move counted after g_movesFrom; full, it starts again from the next move.
struct WatchedMove {
  uint64_t count;
  const Transform* transform;
};
constexpr size_t kWatchedMovesKept = 512;
// Never freed: transforms of scenes that outlive this file's statics still
// look at it when they go.
std::vector<WatchedMove>& g_moves = *new std::vector<WatchedMove>();
uint64_t g_movesFrom = 0;
}  // namespace

Transform::~Transform() {
  if (moveEntry_ < g_moves.size() && g_moves[moveEntry_].transform == this) g_moves[moveEntry_].transform = nullptr;
}

void Transform::RecordWatchedMove() {
  if (moveEntry_ < g_moves.size() && g_moves[moveEntry_].transform == this) g_moves[moveEntry_].transform = nullptr;
  if (g_moves.size() >= kWatchedMovesKept) {
    g_moves.clear();
    g_movesFrom = g_watchedChangeCount - 1;  // this move is the first kept
  }
  moveEntry_ = static_cast<uint32_t>(g_moves.size());
  g_moves.push_back(WatchedMove{g_watchedChangeCount, this});
}

bool Transform::WatchedMovesSince(uint64_t since, std::vector<const Transform*>& out) {
  if (since < g_movesFrom || since > g_watchedChangeCount) return false;
  for (size_t i = g_moves.size(); i-- > 0 && g_moves[i].count > since;)
    if (g_moves[i].transform) out.push_back(g_moves[i].transform);
  return true;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  if (parent && parent->IsChildOf(this)) return false;
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (watchedBelow_) AddWatchedAbove(-static_cast<int>(watchedBelow_));
  Detach();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (watchedBelow_) AddWatchedAbove(static_cast<int>(watchedBelow_));
  if (worldPositionStays) {
    if (parent_) {
      Quat pr = parent_->rotation();
      Vec3 ps = parent_->lossyScale();
      localPosition_ = parent_->InverseTransformPoint(wp);
      localRotation_ = glm::normalize(glm::inverse(pr) * wr);
      auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
      localScale_ = Vec3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z));
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  MarkDirty();
  owner_->OnParentChanged();
  return true;
}

void Transform::Detach() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
}

void Transform::DropParent() {
  if (watchedBelow_) AddWatchedAbove(-static_cast<int>(watchedBelow_));
  parent_ = nullptr;
}

void Transform::AddWatchedAbove(int delta) const {
  for (Transform* p = parent_; p; p = p->parent_) p->watchedBelow_ = static_cast<uint32_t>(static_cast<int64_t>(p->watchedBelow_) + delta);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* c : at->children_)
      if (c->owner_->name == part) {
        next = c;
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at == this ? nullptr : at);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

uint64_t Transform::watchedChangeCount() { return g_watchedChangeCount; }

void Transform::Watch(bool on) const {
  if (on) {
    ++watchers_;
  } else if (watchers_ > 0) {
    --watchers_;
  } else {
    return;
  }
  const int delta = on ? 1 : -1;
  watchedBelow_ = static_cast<uint32_t>(static_cast<int64_t>(watchedBelow_) + delta);
  AddWatchedAbove(delta);
}

void Transform::MarkDirty() {
  stamp_ = ++g_lastStamp;
  if (watchedBelow_) {
    ++g_watchedChangeCount;
    RecordWatchedMove();
  }
  MarkWorldDirty();
}

// A dirty transform's children are all dirty already (a child refreshes its
// parent before itself), so the walk stops at the first dirty one.
void Transform::MarkWorldDirty() const {
  if (dirty_) return;
  dirty_ = true;
  for (auto* c : children_) c->MarkWorldDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

Mat4 Transform::LocalMatrix(Vec3 position, const Quat& rotation, Vec3 scale) {
  // Written out: the rotation's columns scaled, the position last (two 4x4
  // products of mostly zeros saved).
  const glm::mat3 r = glm::mat3_cast(rotation);
  Mat4 local;
  local[0] = Vec4(r[0] * scale.x, 0.0f);
  local[1] = Vec4(r[1] * scale.y, 0.0f);
  local[2] = Vec4(r[2] * scale.z, 0.0f);
  local[3] = Vec4(position, 1.0f);
  return local;
}

void Transform::Refresh() const {
  if (!dirty_) return;
  const Mat4 local = LocalMatrix(localPosition_, localRotation_, localScale_);
  if (parent_) {
    world_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
  inverseReady_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}

const Mat4& Transform::worldToLocalMatrix() const {
  Refresh();
  if (!inverseReady_) {
    inverse_ = glm::inverse(world_);
    inverseReady_ = true;
  }
  return inverse_;
}

Vec3 Transform::position() const {
  Refresh();
  return Vec3(world_[3]);
}

Quat Transform::rotation() const {
  Refresh();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(Vec3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vec3 p, const Quat& q) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f));
}

}  // namespace updraft
