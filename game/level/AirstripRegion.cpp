#include "game/level/AirstripRegion.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/io/JsonFields.h"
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

}  // namespace updraft::game
