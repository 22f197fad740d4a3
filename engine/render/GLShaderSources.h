#pragma once
// The renderer's shader sources (GLSL ES 3.00 without the version line,
// which GLProgram puts first). Their variants and uniforms are set in
// GLPrograms.cpp.

namespace updraft::gl {

// Meshes, in the variants SHADOW and TEXTURE (see the source).
extern const char* const kMeshVS;
extern const char* const kMeshFS;
// The shadow map: casters' depth from the light.
extern const char* const kDepthVS;
extern const char* const kDepthFS;
// The gradient sky, a grid of kSkyColumns x kSkyRows cells over the screen.
constexpr int kSkyColumns = 8, kSkyRows = 32;
extern const char* const kSkyVS;
extern const char* const kSkyFS;
// Lines, trails, particles and debug shapes.
extern const char* const kColorVS;
extern const char* const kColorFS;
// Text drawn over the frame in screen pixels.
extern const char* const kOverlayVS;
extern const char* const kOverlayFS;

}  // namespace updraft::gl
