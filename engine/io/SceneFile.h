#pragma once
// Scene and template files.
//
// A scene:     {"type": "Scene",  "data": {"objects": [ <object>, ... ]}}
// A template:  {"type": "Prefab", "data": <object>}
// <object>:    {"id": 3, "name": "Racer", "tag": "Player", "layer": "Default" or 0,
//               "active": true, "position": [x,y,z], "rotation": [ex,ey,ez],
//               "scale": [x,y,z],
//               "components": [ {"type": "Rigidbody", "enabled": true, <fields>}, ... ],
//               "children": [ <object>, ... ]}
//          or   {"template": "Prefabs/Racer", "id": 7, <name/position/rotation/
//               scale/active/tag/layer overrides>}
// Ids are local to a file; fields refer to objects of the same file as
// {"object": id} and to templates as {"template": path}.
#include <string>

#include "engine/core/Scene.h"

namespace updraft {

// Loads a scene file's objects into `scene` and wakes them. False (logged)
// when the file is missing or malformed; what could be built stays.
bool LoadSceneFile(Scene& scene, const std::string& path);

// The root of a loaded template: dormant, kept in the template store, never
// woken; copy it with Instantiate. Null (logged) on failure.
GameObject* LoadTemplate(const std::string& path);
// Drops every loaded template (tests, scene changes).
void ClearTemplates();
Scene& TemplateStore();

// Registers the component types of engine/core.
void RegisterCoreComponents();

}  // namespace updraft
