// Finger scripts: any text parsed and played through.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/input/Input.h"
#include "game/core/FingerScript.h"

using namespace updraft;

// Steps t from 0 to 29.5, 60 calls in all. The final release ends a press the script left held, as
// Input's state outlives this call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrepareOnce();
  game::FingerScript script = game::FingerScript::Parse(std::string(reinterpret_cast<const char*>(data), size));
  for (float t = 0.0f; t < 30.0f; t += 0.5f) script.Play(t, Vec2(10.0f, 10.0f));
  Input::ReportRelease(Vec2(10.0f, 10.0f));
  return 0;
}
