// glTF models: any bytes read as a text model (or, when they start like
// one, a binary model), with its nodes, materials and the merged mesh the game draws.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "engine/render/Model.h"

using namespace updraft;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrepareOnce();
  const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  const std::string path = fuzz::ScratchDir() + (binary ? "/input.glb" : "/input.gltf");
  fuzz::WriteFile(path, data, size);
  LoadGltfModel(path, "Meshes/Fuzz");
  return 0;
}
