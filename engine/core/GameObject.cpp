/*
 * Keeps an object's active flag and component list, and hands the consequences to the scene:
 * RefreshTree after a change of flag or parent, Register and SetLive for an attached component.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace updraft {

GameObject::GameObject(Scene* scene, std::string objectName)
    : name(std::move(objectName)), scene_(scene), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::SetFrameCalls(Component& c, bool update, bool lateUpdate) {
  c.wantsUpdate_ = update;
  c.wantsLateUpdate_ = lateUpdate;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!IsDestroyed()) scene_->RefreshTree(this);
}

void GameObject::Attach(std::unique_ptr<Component> c, bool wake) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->destroyed_ = IsDestroyed();
  components_.push_back(std::move(c));
  scene_->Register(raw);
  if (!wake || dormant_ || !activeInHierarchy_ || raw->IsDestroyed() || scene_->isTemplateStore) return;
  raw->awake_ = true;
  raw->Awake();
  // Checked again because Awake can disable or destroy the component, or deactivate the object,
  // and then it must not go live.
  if (raw->enabled_ && !raw->IsDestroyed() && activeInHierarchy_) scene_->SetLive(raw, true);
}

void GameObject::OnParentChanged() {
  if (!IsDestroyed()) scene_->RefreshTree(this);
}

}  // namespace updraft
