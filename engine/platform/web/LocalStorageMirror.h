#pragma once
// The page's local storage as the keeper of the preference files in a
// browser: each file whole under "updraft/<file name>". Local storage is
// synchronous, so a save is kept once Save returns; a storage that is full,
// or switched off by the player, refuses the write and the save says so.
#include "engine/io/PreferenceMirror.h"

namespace updraft {

class LocalStorageMirror : public PreferenceMirror {
 public:
  static constexpr const char* kKeyPrefix = "updraft/";

  std::vector<std::string> Names() override;
  std::optional<std::string> Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& text) override;
  void Remove(const std::string& name) override;
};

}  // namespace updraft
