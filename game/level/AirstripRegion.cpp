#include "game/level/AirstripRegion.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/io/JsonFields.h"
#include "engine/core/Scene.h"
#include "engine/render/BlockText.h"
#include "engine/render/Material.h"

namespace updraft::game {

void AirstripRegion::Visit(FieldVisitor& v) {
  // In a scene or template file a component's "type" key names the component
  // itself, so there the grade goes by "regionType"; copies and the inspector
  // know it as "type".
  const bool json = dynamic_cast<JsonReader*>(&v) != nullptr || dynamic_cast<JsonWriter*>(&v) != nullptr;
  Field(v, json ? "regionType" : "type", type);
  Field(v, "planeMeshSize", planeMeshSize);
  Field(v, "plane", plane);
  Field(v, "line", line);
  Field(v, "regionWidth", regionWidth);
  Field(v, "regionDepth", regionDepth);
  Field(v, "lineWidth", lineWidth);
  Field(v, "label", label_);
}

void AirstripRegion::SetRegion(float width, float depth) {
  regionWidth = width;
  regionDepth = depth;
  UpdateView();
}

void AirstripRegion::UpdateView() {
  UpdateRegion();
  UpdateLine();
}

void AirstripRegion::UpdateRegion() {
  MeshRenderer* surface = plane.get();
  if (!surface) return;
  // A plane mesh of no size cannot be scaled to anything; leave it as authored.
  if (planeMeshSize == 0.0f) return;
  surface->transform().SetLocalScale(Vec3((regionWidth - 2.0f * lineWidth) / planeMeshSize, 1.0f,
                                          (regionDepth - 2.0f * lineWidth) / planeMeshSize));
}

void AirstripRegion::UpdateLine() {
  LineRenderer* outline = line.get();
  if (!outline) return;
  outline->startWidth = lineWidth;
  outline->endWidth = lineWidth;
  const float a = regionWidth * 0.5f - lineWidth * 0.5f;
  const float c = regionDepth * 0.5f - lineWidth * 0.5f;
  outline->SetPositions({Vec3(-a, c, 0.0f), Vec3(a, c, 0.0f), Vec3(a, -c, 0.0f), Vec3(-a, -c, 0.0f)});
}

void AirstripRegion::SetColor(Color regionColor, Color lineColor) {
  if (MeshRenderer* surface = plane.get()) {
    if (Material* m = surface->material()) m->color = regionColor;
  }
  if (LineRenderer* outline = line.get()) {
    // The outline's own material: a copy of the authored one, made once, so
    // that colouring this region leaves every other outline alone.
    if (!ownLineMaterial_) {
      outline->material.Set(outline->material ? std::make_shared<Material>(*outline->material.get())
                                              : std::make_shared<Material>("Unlit"),
                            outline->material.path());
      ownLineMaterial_ = true;
    }
    outline->material->color = lineColor;
  }
}

void AirstripRegion::SetLabel(const std::string& text, Color color) {
  if (text.empty()) {
    if (MeshRenderer* old = label_.get()) gameObject().scene().Destroy(&old->gameObject());
    label_ = nullptr;
    return;
  }
  MeshRenderer* renderer = label_.get();
  if (!renderer) {
    GameObject* go = gameObject().scene().CreateObject("Label", &transform());
    go->transform().SetLocalPosition(Vec3(0.0f, 0.03f, 0.0f));  // just over the plane and its outline
    go->AddComponent<MeshFilter>();
    renderer = go->AddComponent<MeshRenderer>();
    renderer->castShadows = false;
    // The plane's look (lit and fogged as the ground is) in a colour of its own.
    const Material* ground = plane ? plane->sharedMaterial() : nullptr;
    renderer->SetSharedMaterial(ground ? std::make_shared<Material>(*ground) : std::make_shared<Material>("Standard"));
    label_ = renderer;
  }
  // Long letters, as on a runway: seen from a racer coming in low, a word
  // 60% of the region long still reads, and it keeps clear of the outline.
  const float cellWidth = std::min(regionDepth * 0.8f / static_cast<float>(BlockText::Columns(text)), 0.5f);
  const float cellHeight = std::min(regionWidth * 0.6f, 14.0f) / static_cast<float>(BlockText::kGlyphRows);
  // A racer flies along +x: the word reads towards -z (its right), tops ahead.
  auto mesh = BlockText::Build(text, cellWidth, cellHeight, Vec3(0, 0, -1), Vec3(1, 0, 0));
  mesh->name = "Label " + text;
  if (auto* filter = renderer->gameObject().GetComponent<MeshFilter>()) filter->SetMesh(mesh);
  if (Material* m = renderer->sharedMaterial()) m->color = color;
}

}  // namespace updraft::game
