/*
 * Lays out the landing strip and answers position queries about it. Initialize rebuilds the graded
 * regions along x from their settings, then works out one z offset per racing line, which
 * GetLandingDirection later adds to the entry-to-exit ray. The lane count comes from
 * LevelManager's settings, so these must be the wanted level's before Initialize runs. Distances
 * are measured from EnterPoint, which falls back to the strip's own position.
 */
#include "game/level/AirstripBehaviour.h"

#include <cctype>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

namespace {
// The word painted on a region: its grade in capitals; none for an ungraded one.
std::string Label(AirstripRegionType type) {
  if (type == AirstripRegionType::Unknown) return {};
  std::string word = ToString(type);
  // The cast to unsigned char matters: std::toupper is undefined for negative char values.
  for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return word;
}
}  // namespace

void AirstripBehaviour::Visit(FieldVisitor& v) {
  Field(v, "enterTransform", enterTransform);
  Field(v, "exitTransform", exitTransform);
  Field(v, "landingStretchDepth", landingStretchDepth);
  Field(v, "regionModel", regionModel);
  Field(v, "regionHolder", regionHolder);
  Field(v, "regionDepth", regionDepth);
  Field(v, "regionOffset", regionOffset);
  Field(v, "regionColorSettings", regionColorSettings);
  Field(v, "regionsSettings", regionsSettings);
  Field(v, "regions", regions);
  Field(v, "landingDepth", landingDepth);
  Field(v, "meshs", meshs);
}

Vec3 AirstripBehaviour::EnterPoint() const {
  if (Transform* t = enterTransform.get()) return t->position();
  return transform().position();
}

Vec3 AirstripBehaviour::ExitPoint() const {
  if (Transform* t = exitTransform.get()) return t->position();
  return transform().position();
}

void AirstripBehaviour::Initialize() {
  SetRegions();
  SetLandingDepth();
}

void AirstripBehaviour::CleanRegions() {
  regions.clear();
  if (GameObject* holder = regionHolder.get()) holder->scene().DestroyChildren(holder);
}

void AirstripBehaviour::SetRegions() {
  CleanRegions();
  AirstripRegion* model = regionModel.get();
  GameObject* holder = regionHolder.get();
  // The old regions are already gone at this point, so a strip without settings, template or
  // holder ends up with none.
  if (regionsSettings.empty() || !model || !holder) return;
  const Vec3 enter = EnterPoint();
  const float height = holder->transform().position().y;
  float offset = regionOffset;
  for (const AirstripRegionSettings& s : regionsSettings) {
    GameObject* go = holder->scene().Instantiate(model->gameObject(), &holder->transform());
    AirstripRegion* region = go ? go->GetComponent<AirstripRegion>() : nullptr;
    if (!region) continue;
    region->type = s.type;
    go->name = go->name + " - " + ToString(s.type);
    // A region is placed by its centre, hence the half width, while `offset` tracks its near edge.
    // With the entry at x = 100, an offset of 10 and widths 20 and 30, the centres fall at 120 and
    // 145.
    go->transform().SetPosition(Vec3(enter.x + offset + s.width * 0.5f, height, enter.z));
    region->regionWidth = s.width;
    region->regionDepth = regionDepth;
    region->UpdateRegion();
    region->UpdateLine();
    const AirstripColorSettings c = GetColorSettings(s.type);
    region->SetColor(c.regionColor, c.lineColor);
    region->SetLabel(Label(s.type), c.lineColor);
    regions.emplace_back(region);
    offset += s.width;
  }
}

AirstripColorSettings AirstripBehaviour::GetColorSettings(AirstripRegionType type) const {
  for (const AirstripColorSettings& c : regionColorSettings)
    if (c.type == type) return c;
  // A grade without an entry gets the default colours, with every component built from 0.
  return AirstripColorSettings{};
}

void AirstripBehaviour::SetLandingDepth() {
  const LevelSettingsData settings = LevelManager::Settings();
  const int32_t n = settings.PlayerCount();
  // With no racing lines the offsets stay as they were.
  if (n <= 0) return;
  if (n == 1) {
    landingDepth = {0.0f};
    return;
  }
  const float stretch = regionDepth * landingStretchDepth;
  const float w = stretch / static_cast<float>(n);
  landingDepth.assign(static_cast<size_t>(n), 0.0f);
  // Splits the stretch into n equal lanes and takes the middle of each, centred on 0. A stretch of
  // 15 with 3 lines gives lanes 5 wide at -5, 0 and 5.
  for (int32_t i = 0; i < n; ++i)
    landingDepth[static_cast<size_t>(i)] = w * 0.5f + (w * static_cast<float>(i) - stretch * 0.5f);
}

AirstripLandingRay AirstripBehaviour::GetLandingDirection(int32_t landingIndex, bool normalize) const {
  AirstripLandingRay ray;
  ray.origin = EnterPoint();
  ray.target = ExitPoint();
  if (landingIndex >= 0 && landingIndex < static_cast<int32_t>(landingDepth.size())) {
    // Origin and target move by the same amount, so every lane runs parallel to the middle of the
    // strip.
    const float shift = landingDepth[static_cast<size_t>(landingIndex)];
    ray.origin.z += shift;
    ray.target.z += shift;
  }
  ray.direction = ray.target - ray.origin;
  // Without normalizing, the direction's length is the distance from entry to exit.
  if (normalize) ray.direction = math::Normalize(ray.direction);
  return ray;
}

bool AirstripBehaviour::InsideBounds(Vec3 point) const {
  // Relies on the exit lying at a greater x than the entry; when both references are unset the two
  // points coincide and no point is inside.
  return EnterPoint().x < point.x && point.x < ExitPoint().x;
}

// Measured along x only: with the entry at 500, a point at 480 gives 20 and one at 510 gives -10.
float AirstripBehaviour::GetDistance(Vec3 point) const { return EnterPoint().x - point.x; }

}  // namespace updraft::game
