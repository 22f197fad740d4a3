/*
 * Turns the JSON of a controller asset into an AnimatorController whose parts refer to each other
 * by index. Parse reads parameters first, then states, then transitions, because a transition
 * names its states and a condition its parameter, and both are looked up in the lists built so
 * far. A faulty entry is logged and left out while the rest goes on loading, so the result is a
 * controller and not null even for bad data. The small helpers read single fields and check that a
 * condition's mode suits its parameter's type.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace updraft {

// Linear search that gives the first match or -1. Parse also uses it to refuse duplicates, so an
// index found by name stays unambiguous.
int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

// Parse hands back an object even when the data is unusable, so the name can be set without a null
// check.
std::shared_ptr<AnimatorController> AnimatorController::FromAsset(const Json& data, const std::string& path) {
  auto c = Parse(data, path);
  c->name = path;
  return c;
}

namespace {

// This and the two readers below give the fallback for a missing key and also for a value of the
// wrong JSON type, without logging: a speed written as "2" in quotes reads as 1.
std::string Str(const Json& j, const char* key, std::string fallback = {}) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}
float Num(const Json& j, const char* key, float fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}
bool Bool(const Json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Leaves out untouched when the word is unknown, so the caller must test the result before using
// it. The match is case sensitive.
bool ParseType(const std::string& s, AnimatorParameterType& out) {
  if (s == "Float") out = AnimatorParameterType::Float;
  else if (s == "Int") out = AnimatorParameterType::Int;
  else if (s == "Bool") out = AnimatorParameterType::Bool;
  else if (s == "Trigger") out = AnimatorParameterType::Trigger;
  else return false;
  return true;
}

bool ParseMode(const std::string& s, ConditionMode& out) {
  if (s == "If") out = ConditionMode::If;
  else if (s == "IfNot") out = ConditionMode::IfNot;
  else if (s == "Greater") out = ConditionMode::Greater;
  else if (s == "Less") out = ConditionMode::Less;
  else if (s == "Equals") out = ConditionMode::Equals;
  else if (s == "NotEqual") out = ConditionMode::NotEqual;
  else return false;
  return true;
}

// Equality is limited to ints; a float parameter takes Greater and Less only, and a trigger is
// tested like a bool.
bool ModeFits(ConditionMode m, AnimatorParameterType t) {
  switch (m) {
    case ConditionMode::If:
    case ConditionMode::IfNot:
      return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    case ConditionMode::Greater:
    case ConditionMode::Less:
      return t == AnimatorParameterType::Float || t == AnimatorParameterType::Int;
    case ConditionMode::Equals:
    case ConditionMode::NotEqual:
      return t == AnimatorParameterType::Int;
  }
  return false;
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::Parse(const Json& data, const std::string& where) {
  auto c = std::make_shared<AnimatorController>();
  if (!data.is_object()) {
    Log::Error("{}: a controller must be a JSON object", where);
    return c;
  }
  if (auto ps = data.find("parameters"); ps != data.end() && ps->is_array()) {
    for (const Json& pj : *ps) {
      AnimatorParameterDef p;
      p.name = pj.is_object() ? Str(pj, "name") : "";
      if (p.name.empty() || !ParseType(Str(pj, "type"), p.type)) {
        Log::Error("{}: a parameter needs a name and a type (Float, Int, Bool or Trigger)", where);
        continue;
      }
      // The first declaration wins; the later one is dropped with its default.
      if (c->FindParameter(p.name) >= 0) {
        Log::Error("{}: parameter \"{}\" is declared twice", where, p.name);
        continue;
      }
      if (auto d = pj.find("default"); d != pj.end()) {
        if (d->is_boolean()) p.defaultBool = d->get<bool>();
        else if (d->is_number()) {
          // A number fills both forms whatever the declared type: 2.7 gives defaultFloat 2.7 and
          // defaultInt 2, as the cast drops the fraction.
          p.defaultFloat = d->get<float>();
          p.defaultInt = static_cast<int>(d->get<double>());
        }
      }
      c->parameters.push_back(std::move(p));
    }
  }
  if (auto ss = data.find("states"); ss != data.end() && ss->is_array()) {
    for (const Json& sj : *ss) {
      AnimatorStateDef s;
      s.name = sj.is_object() ? Str(sj, "name") : "";
      if (s.name.empty() || c->FindState(s.name) >= 0) {
        Log::Error("{}: every state needs a name of its own", where);
        continue;
      }
      s.speed = Num(sj, "speed", 1.0f);
      // A string names a clip asset, an object is a clip written inline. If the asset can't be
      // loaded the state is still added with an empty clip, so transitions naming it keep
      // resolving.
      if (auto cl = sj.find("clip"); cl != sj.end()) {
        if (cl->is_string()) {
          s.clip = Resources::Load<AnimationClip>(cl->get<std::string>());
          if (!s.clip) Log::Error("{}: state \"{}\" names missing clip \"{}\"", where, s.name, cl->get<std::string>());
        } else if (cl->is_object()) {
          s.clip = AnimationClip::Parse(*cl, where + ": state " + s.name);
          if (s.clip->name.empty()) s.clip->name = s.name;
        }
      }
      if (auto hs = sj.find("hooks"); hs != sj.end() && hs->is_array()) {
        for (const Json& hj : *hs) {
          // Hook types are looked up when an animator makes its hooks, so
          // the game may register them after this asset was loaded.
          std::string type = hj.is_object() ? Str(hj, "type") : "";
          if (type.empty()) {
            Log::Error("{}: state \"{}\" has a hook without a type", where, s.name);
            continue;
          }
          s.hooks.push_back(AnimatorHookDef{type, hj});
        }
      }
      c->states.push_back(std::move(s));
    }
  }
  // Without a defaultState the index keeps its initial 0, the first state; an unknown name is
  // logged and falls back to 0 as well.
  std::string def = Str(data, "defaultState");
  if (!def.empty()) {
    int d = c->FindState(def);
    if (d < 0) Log::Error("{}: default state \"{}\" does not exist", where, def);
    c->defaultState = d < 0 ? 0 : d;
  }
  if (auto ts = data.find("transitions"); ts != data.end() && ts->is_array()) {
    for (const Json& tj : *ts) {
      if (!tj.is_object()) continue;
      AnimatorTransition t;
      std::string from = Str(tj, "from"), to = Str(tj, "to");
      // "Any" is taken as the wildcard before states are searched, so a state of that name can't
      // be a source here.
      t.from = from == "Any" ? -1 : c->FindState(from);
      t.to = c->FindState(to);
      // -1 means both "any state" and "not found" in t.from, so the text has to be compared too,
      // or a misspelt source would become a transition from every state.
      if ((from != "Any" && t.from < 0) || t.to < 0) {
        Log::Error("{}: transition \"{}\" -> \"{}\" names a missing state", where, from, to);
        continue;
      }
      t.hasExitTime = Bool(tj, "hasExitTime", false);
      t.exitTime = Num(tj, "exitTime", 1.0f);
      // A negative duration is raised to 0.
      t.duration = std::max(0.0f, Num(tj, "duration", 0.0f));
      t.offset = Num(tj, "offset", 0.0f);
      t.canTransitionToSelf = Bool(tj, "canTransitionToSelf", false);
      bool ok = true;
      if (auto cs = tj.find("conditions"); cs != tj.end() && cs->is_array()) {
        for (const Json& cj : *cs) {
          AnimatorCondition cond;
          std::string param = cj.is_object() ? Str(cj, "parameter") : "";
          cond.parameter = c->FindParameter(param);
          if (!cj.is_object() || !ParseMode(Str(cj, "mode"), cond.mode) || cond.parameter < 0 ||
              !ModeFits(cond.mode, c->parameters[static_cast<size_t>(cond.parameter)].type)) {
            Log::Error("{}: transition \"{}\" -> \"{}\" has a condition on \"{}\" that does not fit", where, from, to, param);
            // One bad condition rejects the whole transition, since dropping just the condition
            // would let it fire more easily than authored. The loop goes on so that each bad
            // condition gets logged.
            ok = false;
            continue;
          }
          cond.threshold = Num(cj, "threshold", 0.0f);
          t.conditions.push_back(cond);
        }
      }
      if (!ok) continue;
      if (t.conditions.empty() && !t.hasExitTime) {
        Log::Error("{}: transition \"{}\" -> \"{}\" has neither conditions nor an exit time", where, from, to);
        continue;
      }
      // The index is taken only once the transition is accepted, so rejected ones leave no gaps:
      // if the second of three is refused, the third gets index 1. The any-state and per-state
      // lists hold these indices in authored order, so reordering transitions later would break
      // them.
      int index = static_cast<int>(c->transitions.size());
      if (t.from < 0) c->anyStateTransitions.push_back(index);
      else c->states[static_cast<size_t>(t.from)].transitions.push_back(index);
      c->transitions.push_back(std::move(t));
    }
  }
  return c;
}

}  // namespace updraft
