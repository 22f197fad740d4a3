/*
 * Accepts a sprite path when it is empty or its image exists; a rejected path also clears the
 * earlier one.
 */
#include "game/progression/SpriteRef.h"

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace updraft::game {

bool SpriteRef::SetPath(const std::string& path) {
  if (path.empty() || Resources::Exists(path, kExtension)) {
    path_ = path;
    return true;
  }
  Log::Error("sprite \"{}\" not found", path);
  path_.clear();
  return false;
}

}  // namespace updraft::game
