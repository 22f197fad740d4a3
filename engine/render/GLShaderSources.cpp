// The renderer's shader sources, one program per kind of thing drawn.
#include "engine/render/GLShaderSources.h"

namespace updraft::gl {

// Meshes. The faces are flat and the light is one sun, so lighting and fog
// are worked out per vertex; a pixel is a shadow tap, a multiply and a mix.
// The vertex shader splits the lit colour into what stays in full shadow
// (vBase: ambient plus the part of the sun the shadow strength leaves) and
// what the shadow map takes away (vDirect). Variants, chosen per material:
//   SHADOW   the surface receives shadows (one hardware 2x2 PCF tap)
//   TEXTURE  the material has a main texture
const char* const kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUVTransform;
uniform vec4 uColor;        // main colour x mask colour
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;         // 1 lit, 0 unlit
uniform float uOpaque;      // 1: alpha written as 1
uniform vec2 uShadow;       // strength (0 when not received), bias
uniform vec3 uCameraPos;
uniform vec3 uFog;          // start, 1 / (end - start), on
out vec4 vBase;             // rgb colour in full shadow, a alpha
out float vFog;             // fog amount (clamped per pixel)
#ifdef SHADOW
out vec3 vDirect;           // sunlight the shadow takes
out vec3 vShadow;
#endif
#ifdef TEXTURE
out vec2 vUV;
#endif
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
  vec4 albedo = uColor * aColor;
  vec3 n = normalize(mat3(aModel) * aNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  vec3 sun = albedo.rgb * uLightColor * ndl;
  vec3 lit = albedo.rgb * uAmbient + sun * (1.0 - uShadow.x);
  vBase = vec4(mix(albedo.rgb, lit, uLit), max(albedo.a, uOpaque));
  vFog = uFog.z * (distance(w.xyz, uCameraPos) - uFog.x) * uFog.y;
#ifdef SHADOW
  vDirect = sun * (uShadow.x * uLit);
  vec4 l = uLightViewProj * w;  // orthographic: w is 1
  float bias = uShadow.y * (1.0 + 2.0 * (1.0 - ndl));
  vShadow = vec3(l.xy * 0.5 + 0.5, l.z * 0.5 + 0.5 - bias);
#endif
#ifdef TEXTURE
  vUV = aUV * uUVTransform.xy + uUVTransform.zw;
#endif
  gl_Position = uViewProj * w;
}
)";

const char* const kMeshFS = R"(
precision highp float;
precision highp sampler2DShadow;
uniform vec3 uFogColor;
uniform float uOpaque;
in vec4 vBase;
in float vFog;
#ifdef SHADOW
uniform sampler2DShadow uShadowMap;
in vec3 vDirect;
in vec3 vShadow;
#endif
#ifdef TEXTURE
uniform sampler2D uMainTex;
in vec2 vUV;
#endif
out vec4 fragColor;
void main() {
  vec4 c = vBase;
#ifdef SHADOW
  // Past the map's far side reads lit (float depth is compared unclamped).
  c.rgb += vDirect * texture(uShadowMap, vec3(vShadow.xy, min(vShadow.z, 1.0)));
#endif
#ifdef TEXTURE
  vec4 t = texture(uMainTex, vUV);
  c = vec4(c.rgb * t.rgb, max(c.a * t.a, uOpaque));
#endif
  fragColor = vec4(mix(c.rgb, uFogColor, clamp(vFog, 0.0, 1.0)), c.a);
}
)";

const char* const kDepthVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (aModel * vec4(aPos, 1.0)); }
)";

// Depth only: the shadow map has no colour, so nothing is written here and
// the depth of every covered texel comes straight from the rasteriser.
const char* const kDepthFS = R"(
precision mediump float;
void main() {}
)";

// The sky: a grid over the screen, drawn before the meshes, which cover it.
// The gradient is worked out at the grid's corners and blended across each
// cell (within a level of the exact curve at 32 rows); a pixel only takes
// its colour.
const char* const kSkyVS = R"(
uniform mat4 uInvViewProj;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
uniform float uExponent;
uniform vec2 uCells;  // columns, rows
out vec3 vColor;
const int kCorner[6] = int[6](0, 1, 2, 2, 1, 3);
void main() {
  int cell = gl_VertexID / 6, corner = kCorner[gl_VertexID - cell * 6];
  int columns = int(uCells.x);
  vec2 at = vec2(float(cell - (cell / columns) * columns + (corner & 1)), float(cell / columns + (corner >> 1)));
  vec2 p = at / uCells * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  float y = normalize(b.xyz / b.w - a.xyz / a.w).y;
  vColor = y >= 0.0 ? mix(uHorizon.rgb, uTop.rgb, pow(y, uExponent))
                    : mix(uHorizon.rgb, uBottom.rgb, pow(-y, uExponent));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFS = R"(
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Lines, trails, particles and debug shapes: coloured vertices, fogged.
const char* const kColorVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vUV = aUV;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kColorFS = R"(
precision highp float;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform float uRound;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;
in vec4 vColor;
in vec2 vUV;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  vec4 c = vColor * uColor * texture(uMainTex, vUV);
  if (uRound > 0.5) {
    float r = length(vUV * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.5, 1.0, r);
  }
  if (uFog.z > 0.5) {
    float d = distance(vWorld, uCameraPos);
    c.rgb = mix(c.rgb, uFogColor, clamp((d - uFog.x) * uFog.y, 0.0, 1.0));
  }
  if (c.a <= 0.003) discard;
  fragColor = c;
}
)";

const char* const kOverlayVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* const kOverlayFS = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace updraft::gl
