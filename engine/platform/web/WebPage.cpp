/*
 * Points resource lookups at kAssetsRoot and installs a LocalStorageMirror as the preference
 * mirror, through two static setters.
 */
#include "engine/platform/web/WebPage.h"

#include <memory>

#include "engine/io/PreferenceMirror.h"
#include "engine/io/Resources.h"
#include "engine/platform/web/LocalStorageMirror.h"

namespace updraft::web {

void PrepareForPage() {
  Resources::SetRoot(kAssetsRoot);
  PreferenceMirror::Set(std::make_shared<LocalStorageMirror>());
}

}  // namespace updraft::web
