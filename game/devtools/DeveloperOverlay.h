#pragma once
// The developer overlay, toggled by F3 in the window: the frame rate, the
// player's racer (state, speed, height, level progress), the colliders of
// the physics world and the rivals' baked flight lines as debug shapes.
// While it shows, every component with debug shapes of its own draws them.
#include "engine/core/Component.h"
#include "engine/io/Fields.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"

namespace updraft {
class Text;
}

namespace updraft::game {

class DeveloperOverlay : public Component {
  UPDRAFT_COMPONENT(DeveloperOverlay)

 public:
  bool visible = false;  // authored: shown from the start

  void Visit(FieldVisitor& v) override { Field(v, "visible", visible); }
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  void SetVisible(bool show);
  // The read-out lines about the player's racer.
  static std::string RacerLines();

  static constexpr Key kToggleKey = Key::F3;

 private:
  void Build();
  void DrawColliders() const;
  static void DrawAILines();

  Ref<GameObject> canvas_;
  Ref<Text> details_;
};

}  // namespace updraft::game
