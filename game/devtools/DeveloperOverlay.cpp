/*
 * Shows a text panel about the user's racer and, while visible, refreshes it in each late update
 * and draws the recorded physics shapes and the rivals' flight lines. SetVisible is the one
 * switch: Start applies the authored flag through it and the toggle key flips it. It also sets the
 * shared GizmosUtils::drawGizmos flag and the physics world's shape recording, so the drawing here
 * depends on it having run.
 */
#include "game/devtools/DeveloperOverlay.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DebugDraw.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/characters/AIController.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/devtools/GizmosUtils.h"
#include "game/devtools/Status_View.h"
#include "game/level/LevelConstructor.h"

namespace updraft::game {
namespace {

const Color kPanelColor{0.05f, 0.07f, 0.12f, 0.62f};
const Color kTextColor{0.85f, 1.0f, 0.75f, 1.0f};
const Color kColliderColor{0.3f, 1.0f, 0.4f, 1.0f};
const Color kTriggerColor{1.0f, 0.85f, 0.2f, 1.0f};
// One colour a rival's line, in line order.
const Color kLineColors[] = {{1.0f, 0.3f, 0.9f, 1.0f}, {0.2f, 0.9f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.1f, 1.0f}};

// Both anchors and the pivot share one point, so `size` is the element's full size and `position`
// runs from that point of the parent. With the anchor (0, 1), the top left, a position of (24,
// -170) means 24 to the right and 170 down.
RectTransform* Element(Scene& scene, const char* name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* go = scene.CreateObject(name, parent);
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}

Text* Label(Scene& scene, const char* name, Transform* parent, Vec2 position, Vec2 size, float fontSize) {
  auto* text = Element(scene, name, parent, Vec2(0, 1), position, size)->gameObject().AddComponent<Text>();
  text->fontSize = fontSize;
  text->color = kTextColor;
  text->raycastTarget = false;
  text->wrap = false;
  return text;
}

}  // namespace

// Goes through SetVisible even when hidden, so that the shared gizmo flag and the shape recording
// agree with the authored value.
void DeveloperOverlay::Start() { SetVisible(visible); }

void DeveloperOverlay::Update() {
  if (Input::KeyWentDown(kToggleKey)) SetVisible(!visible);
}

void DeveloperOverlay::SetVisible(bool show) {
  visible = show;
  GizmosUtils::drawGizmos = show;
  // The canvas is built on the first show only; later toggles just switch it on and off, and an
  // overlay that is never shown creates no objects.
  if (show && !canvas_) Build();
  if (auto* c = canvas_.get()) c->SetActive(show);
  if (auto* world = gameObject().scene().GetSystem<PhysicsWorld>()) world->SetRecordDebugShapes(show);
}

// Top left, below the notch band, out of the thumb's way; it takes no taps.
void DeveloperOverlay::Build() {
  Scene& scene = gameObject().scene();
  GameObject* root = scene.CreateObject("Developer Overlay", &transform());
  root->AddComponent<Canvas>()->sortingOrder = 1000;
  auto* panel = Element(scene, "Panel", &root->transform(), Vec2(0, 1), Vec2(24, -170), Vec2(600, 290));
  auto* background = panel->gameObject().AddComponent<Image>();
  background->color = kPanelColor;
  background->shape = ImageShape::RoundedRect;
  background->cornerRadius = 18;
  background->raycastTarget = false;
  Text* fps = Label(scene, "FPS", &panel->transform(), Vec2(24, -18), Vec2(560, 56), 44);
  auto* status = panel->gameObject().AddComponent<Status_View>();
  status->fpsText = fps;
  details_ = Label(scene, "Racer", &panel->transform(), Vec2(24, -82), Vec2(560, 200), 34);
  canvas_ = root;
}

std::string DeveloperOverlay::RacerLines() {
  auto user = GameplayManager::UserPlayer();
  const CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return "No racer";
  const Vec3 p = racer->transform().position();
  // Progress is a fraction, so 0.42 reads as "42 %".
  return fmt::format("State: {}\nSpeed: {:.1f} m/s\nHeight: {:.1f} m\nProgress: {:.0f} %", ToString(racer->behaviourState),
                     glm::length(racer->velocity), p.y, LevelConstructor::GetLevelProgress(p) * 100.0f);
}

void DeveloperOverlay::LateUpdate() {
  if (!visible) return;
  if (auto* text = details_.get()) text->SetText(RacerLines());
  DrawColliders();
  DrawAILines();
}

void DeveloperOverlay::DrawColliders() const {
  auto* world = gameObject().scene().GetSystem<PhysicsWorld>();
  if (!world) return;
  for (const DebugShape& d : world->debugShapes()) {
    const Color c = d.isTrigger ? kTriggerColor : kColliderColor;
    switch (d.type) {
      case ColliderShape::Sphere: DebugDraw::WireSphere(d.position, d.size.x, c); break;
      case ColliderShape::Capsule: {
        // Half the distance between the centres of the end caps, along the capsule's turned y
        // axis; size.x is the radius and size.y the whole height. A height of 2 with radius 0.5
        // puts the caps 0.5 either side of the middle. The clamp at 0 makes a capsule shorter than
        // its two caps collapse into a sphere instead of flipping the axis.
        const Vec3 axis = d.rotation * Vec3(0, 1, 0) * std::max(0.0f, d.size.y * 0.5f - d.size.x);
        DebugDraw::WireSphere(d.position + axis, d.size.x, c);
        DebugDraw::WireSphere(d.position - axis, d.size.x, c);
        DebugDraw::Line(d.position + axis, d.position - axis, c);
        break;
      }
      default: DebugDraw::WireCube(d.position, d.size, c); break;
    }
  }
}

void DeveloperOverlay::DrawAILines() {
  // A copy of the list: its shared pointers keep the entries alive through the loop.
  auto players = GameplayManager::players;
  if (!players) return;
  for (const auto& entry : *players) {
    const CharacterBehaviour* racer = entry ? entry->character.get() : nullptr;
    const AIController* pilot = racer ? racer->gameObject().GetComponent<AIController>() : nullptr;
    // Racers without an AIController, and pilots that have no line yet, draw nothing.
    if (!pilot || !pilot->behaviourLine()) continue;
    DebugDraw::color = kLineColors[static_cast<size_t>(pilot->lineIndex) % std::size(kLineColors)];
    GizmosUtils::DrawLine(*pilot->behaviourLine());
  }
}

}  // namespace updraft::game
