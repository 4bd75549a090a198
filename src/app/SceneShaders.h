#pragma once
// GLSL of the 3D renderer. The texts carry no #version line: the context's
// prelude comes first, then the variant's defines (shadows, gloss), then the
// text, so one set serves desktop OpenGL 3.3 core and OpenGL ES 3.0.
//
// Lighting is worked out per vertex (sun, sky, ground, point lights, fog) and
// the fragment shader only samples the surface texture and the shadow map:
// software renderers pay per pixel, and the meshes are flat-faced or fine.

namespace vx::shell::shaders {

// Defines: SHADOWS, PLAIN (no texture), GLOSS (per-pixel sheen), OPAQUE (no glow,
// full alpha), FLAT (colour and light taken whole from a triangle's last corner:
// exact where every corner shares them, as on a flat-faced mesh without point
// lights), RIGID (both vertex texts): a mesh that is not posed, every vertex on
// bone 0 (the identity) in its own colours; the same positions without the bone
// and palette lookups.
extern const char* const kWorldVert;
extern const char* const kWorldFrag;
extern const char* const kDepthVert;  // shadow casters (skinned like the world); RIGID
extern const char* const kDepthFrag;
extern const char* const kSkyVert;  // a grid over the screen on the far plane
extern const char* const kSkyFrag;
extern const char* const kParticleVert;
extern const char* const kParticleFrag;
// Anti-aliasing after the fact for software renderers (where four samples a
// pixel cost three times the frame): a full-screen pass that softens a pixel
// towards its four neighbours where their brightness jumps (an edge).
extern const char* const kEdgeVert;
extern const char* const kEdgeFrag;

// Bones a skinned draw may carry (entry 0 is the object itself, always identity).
constexpr int kMaxBones = 24;
constexpr int kPaletteSize = 8;
constexpr int kMaxPointLights = 4;

}  // namespace vx::shell::shaders
