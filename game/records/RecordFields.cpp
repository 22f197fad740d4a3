/*
 * Reads a record in two steps: the visitor fills the fields and collects template references, then
 * each reference is loaded and bound to its field. A reference that fails is logged and skipped,
 * so the others still resolve.
 */
#include "game/records/RecordFields.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/SceneFile.h"

namespace updraft::game {

bool ReadRecordJson(const Json& json, const std::function<void(FieldVisitor&)>& visit, const std::string& where) {
  std::vector<PendingRef> refs;
  JsonReader reader(json, where, &refs);
  visit(reader);
  // Covers the reader's errors only; the loop can turn this false but not back to true.
  bool ok = reader.errors() == 0;
  for (auto& p : refs) {
    auto t = p.value.find("template");
    if (t == p.value.end() || !t->is_string()) {
      Log::Error("{}: a settings record can only name templates, not scene objects", where);
      ok = false;
      continue;
    }
    GameObject* go = LoadTemplate(t->get<std::string>());
    if (!go) {
      Log::Error("{}: reference to missing template \"{}\"", where, t->get<std::string>());
      ok = false;
      continue;
    }
    Object* target = p.resolve(go);
    if (!target) {
      Log::Error("{}: template \"{}\" lacks the component a reference asks for", where, t->get<std::string>());
      ok = false;
      continue;
    }
    p.ref->Reset(target);
  }
  return ok;
}

}  // namespace updraft::game
