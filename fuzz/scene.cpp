// Scene and template files: any text loaded as a scene and as a template
// (copied once), beside the authored assets so that it can name real
// templates, materials and meshes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/Scene.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"

using namespace updraft;
namespace fs = std::filesystem;

namespace {
// A root of links to every authored folder plus a folder for the input.
void PrepareRoot() {
  static const bool once = [] {
    const fs::path authored = fs::absolute(fuzz::AssetsDir());
    const fs::path root = fs::path(fuzz::ScratchDir()) / "assets";
    fs::create_directories(root / "Fuzz");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(authored, ec))
      if (e.is_directory()) fs::create_directory_symlink(e.path(), root / e.path().filename(), ec);
    Resources::SetRoot(root.string());
    return true;
  }();
  (void)once;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrepareOnce();
  PrepareRoot();
  fuzz::WriteFile(Resources::Root() + "/Fuzz/Input.json", data, size);
  {
    Scene scene;
    Scene::SetActive(&scene);
    LoadSceneFile(scene, "Fuzz/Input");
    if (GameObject* root = LoadTemplate("Fuzz/Input")) Instantiate(*root);
    Scene::SetActive(nullptr);
  }
  ClearTemplates();
  Resources::Release("Fuzz/Input");
  return 0;
}
