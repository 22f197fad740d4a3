#include "game/characters/CharacterRagdoll.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void CharacterRagdoll::Visit(FieldVisitor& v) {
  Field(v, "bodyHips", bodyHips);
  Field(v, "boneExceptions", boneExceptions);
}

void CharacterRagdoll::Awake() {
  // A body with no hips authored is followed at the racer itself.
  if (!bodyHips) bodyHips = &Hips();
  bodys.clear();
  SearchBody(transform());
  SetRagdoll(true);
}

Transform& CharacterRagdoll::Hips() const {
  if (Transform* hips = bodyHips.get()) return *hips;
  if (auto* racer = GetComponentInParent<CharacterBehaviour>()) return racer->transform();
  return transform();
}

bool CharacterRagdoll::ValidateBone(std::string_view name) const {
  for (const std::string& fragment : boneExceptions)
    if (name.find(fragment) != std::string_view::npos) return false;
  return true;
}

void CharacterRagdoll::SearchBody(Transform& root) {
  if (auto* rb = root.gameObject().GetComponent<Rigidbody>()) {
    rb->SetKinematic(true);
    if (ValidateBone(root.gameObject().name)) bodys.emplace_back(rb);
  }
  for (Transform* child : root.children()) SearchBody(*child);
}

void CharacterRagdoll::SetRagdoll(bool state) {
  ragdoll_ = state;
  for (const Ref<Rigidbody>& ref : bodys) {
    Rigidbody* rb = ref.get();
    if (!rb) continue;
    rb->SetKinematic(!state);
    if (auto* col = rb->gameObject().GetComponent<Collider>()) col->SetEnabled(state);
  }
}

}  // namespace updraft::game
