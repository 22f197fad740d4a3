/*
 * Multiplies the object's local rotation by a small turn each update, scaled by frame time so the
 * speed does not depend on the frame rate.
 */
#include "engine/render/Spinner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Fields.h"

namespace updraft {

void Spinner::Visit(FieldVisitor& v) { Field(v, "degreesPerSecond", degreesPerSecond); }

void Spinner::Update() {
  Transform& t = transform();
  t.SetLocalRotation(t.localRotation() * math::Euler(degreesPerSecond * Time::deltaTime()));
}

}  // namespace updraft
