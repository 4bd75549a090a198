/*
 * Holds the GLSL text of each drawing pass as plain strings: lit surfaces, depth from the light,
 * sky, particle billboards and an edge filter. Vertex and fragment strings pair up through
 * varyings, so a name or qualifier changed in one must change in its partner. None has a #version
 * line, so that must be put in front, followed by the defines that choose a variant. The surface
 * and particle shaders write colour already multiplied by alpha, which the blend function has to
 * match.
 */
#include "app/SceneShaders.h"

namespace vx::shell::shaders {

// Lighting is worked out per vertex; only the shadow lookup and gloss wait for the fragment stage.
// Without RIGID, aPart.x must be 0 to 23 and a palette slot above 0 replaces the vertex colour.
// Colour alpha 1 keeps that colour, 0 multiplies it by uColor. Tilings must not be zero: 3 m at 2
// m a repeat gives 1.5. A point light falls off squared, so half its range leaves 0.25. vShadow
// has no divide by w, so uShadowVP must be affine; the 0.08 push along the normal keeps a surface
// from shadowing itself. Fog stops at 0.85, leaving far things 15% of their colour.
const char* const kWorldVert = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aPart;  // bone, palette slot, texture code
uniform mat4 uModel, uViewProj, uShadowVP;
uniform mat3 uNormalMat;
uniform mat4 uBones[24];
uniform vec4 uPalette[8];
uniform vec4 uColor;
uniform vec3 uPatternScale;
uniform vec4 uLayers;    // texture layers of codes 0, 1, 2, 3
uniform vec4 uTilingA;   // metres a repeat (u, v) of codes 0 and 1
uniform vec4 uTilingB;   // of codes 2 and 3
uniform float uWorldUV;  // 1: ground coordinates in world space
uniform vec3 uSunDir, uSunColor, uSky, uGround, uEye;
uniform float uFogDensity;
uniform int uPointCount;
uniform vec4 uPointPos[4], uPointColor[4], uSpotDir[4];
#ifdef FLAT
#define FACET flat
#else
#define FACET
#endif
FACET out vec3 vBase, vAmbient;
out vec3 vShadow;
out vec2 vUV;
flat out float vLayer;
FACET out float vSun;
out float vFog;
#ifdef GLOSS
out vec3 vWorld, vNormal;
#endif
void main() {
#ifdef RIGID
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec4 c = aColor;
#else
    mat4 bone = uBones[int(aPart.x)];
    vec4 local = bone * vec4(aPos, 1.0);
    vec4 w = uModel * local;
    vec3 n = normalize(uNormalMat * (mat3(bone) * aNormal));
    int slot = int(aPart.y);
    vec4 c = slot > 0 ? vec4(uPalette[slot].rgb, 1.0) : aColor;
#endif
    vBase = mix(uColor.rgb * c.rgb, c.rgb, c.a);

    vec3 o = aPos * uPatternScale;  // metres in the object's frame
    vec3 an = abs(aNormal);
    vec2 uv;
    if (uWorldUV > 0.5)
        uv = an.y > 0.5 ? w.xz : vec2(an.x > 0.5 ? w.z : w.x, w.y);
    else
        uv = an.y > 0.5 ? o.xz : vec2(an.x > 0.5 ? o.z : o.x, o.y + 0.5 * uPatternScale.y);
    float code = aPart.z;
    vec2 tiling = code < 0.5 ? uTilingA.xy : (code < 1.5 ? uTilingA.zw : (code < 2.5 ? uTilingB.xy : uTilingB.zw));
    vUV = uv / tiling;
    vLayer = code < 0.5 ? uLayers.x : (code < 1.5 ? uLayers.y : (code < 2.5 ? uLayers.z : uLayers.w));

    float ndl = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i].xyz - w.xyz;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-4);
        float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        float cone = smoothstep(uSpotDir[i].w, uSpotDir[i].w + 0.05, dot(-l, uSpotDir[i].xyz));
        ambient += uPointColor[i].rgb * att * att * cone * max(dot(n, l), 0.0);
    }
    vAmbient = ambient;
    vSun = ndl;
    vShadow = (uShadowVP * vec4(w.xyz + n * 0.08, 1.0)).xyz;
    float dist = length(uEye - w.xyz);
    vFog = clamp(1.0 - exp(-dist * uFogDensity), 0.0, 0.85);
#ifdef GLOSS
    vWorld = w.xyz;
    vNormal = n;
#endif
    gl_Position = uViewProj * w;
}
)";

// FLAT and GLOSS must be defined alike here and in the vertex stage, or the varyings don't match;
// PLAIN, SHADOWS and OPAQUE matter only here. Texture alpha 1 shows the texel's own colour, 0
// tints it with vBase. The shadow dims only the sun's diffuse part, so ambient and point lights
// still reach shaded places. Glow is added before the fog so that it fades with distance too: a
// tint of (1, 0.5, 0) with alpha 0.5 adds (1, 0.5, 0).
const char* const kWorldFrag = R"(
#ifdef FLAT
#define FACET flat
#else
#define FACET
#endif
FACET in vec3 vBase, vAmbient;
in vec3 vShadow;
in vec2 vUV;
flat in float vLayer;
FACET in float vSun;
in float vFog;
#ifdef GLOSS
in vec3 vWorld, vNormal;
uniform vec3 uEye, uSunDir;
uniform float uGloss;
#endif
#ifndef PLAIN
uniform highp sampler2DArray uTex;
#endif
#ifdef SHADOWS
uniform highp sampler2DShadow uShadowMap;
#endif
uniform vec3 uSunColor;
#ifndef OPAQUE
uniform vec4 uTint;  // glow ("_TintColor"), alpha its strength
uniform float uAlpha;
#endif
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
#ifdef PLAIN
    vec3 base = vBase;
#else
    vec4 t = texture(uTex, vec3(vUV, vLayer));
    vec3 base = mix(vBase * t.rgb, t.rgb, t.a);
#endif
#ifdef SHADOWS
    float sh = texture(uShadowMap, vShadow);
#else
    float sh = 1.0;
#endif
    vec3 col = base * (vAmbient + uSunColor * (vSun * sh));
#ifdef GLOSS
    vec3 n = normalize(vNormal);
    vec3 h = normalize(uSunDir + normalize(uEye - vWorld));
    float s = max(dot(n, h), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    col += uSunColor * (s16 * s16 * uGloss + s4 * 0.04);
#endif
#ifdef OPAQUE
    // What glows or lets the world through is drawn in the blended pass.
    oColor = vec4(mix(col, uFogColor, vFog), 1.0);
#else
    col += uTint.rgb * uTint.a * 2.0;
    col = mix(col, uFogColor, vFog);
    oColor = vec4(col * uAlpha, uAlpha);
#endif
}
)";

// Positions go through the same bone and model steps as in kWorldVert, so a shadow follows the
// posed shape. Attribute locations match too, which lets the same vertex layout serve both; RIGID
// skips the bones.
const char* const kDepthVert = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec3 aPart;
uniform mat4 uModel, uViewProj;
uniform mat4 uBones[24];
void main() {
#ifdef RIGID
    gl_Position = uViewProj * (uModel * vec4(aPos, 1.0));
#else
    gl_Position = uViewProj * (uModel * (uBones[int(aPart.x)] * vec4(aPos, 1.0)));
#endif
}
)";

// The colour is a constant filler: depth comes from the rasteriser, not from this output.
const char* const kDepthFrag = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Each vertex is unprojected at the far plane to get its look direction. The colour is found per
// vertex, so the mesh needs many cells for the sun to look round. The square root lifts the zenith
// colour early: at up = 0.25 the mix is already half. Below the horizon, uBelow takes over fully
// at -0.25. With z equal to w the sky lands at the very end of the depth range, so a strict
// less-than test would reject it against a buffer cleared to 1.
const char* const kSkyVert = R"(
layout(location = 0) in vec2 aPos;  // the screen in normalised device coordinates
uniform mat4 uInvViewProj;
uniform vec3 uEye, uSunDir, uZenith, uHorizon, uBelow;
out vec3 vColor;
void main() {
    vec4 far = uInvViewProj * vec4(aPos, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = dir.y;
    vec3 c = up >= 0.0 ? mix(uHorizon, uZenith, sqrt(up)) : mix(uHorizon, uBelow, clamp(-up * 4.0, 0.0, 1.0));
    float s = max(dot(dir, uSunDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    c += vec3(1.0, 0.9, 0.7) * (s8 * s4 * 0.22 + s16 * s16 * s16 * 1.6);
    vColor = c;
    gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

// Only passes on the interpolated colour, which keeps the cost per pixel low.
const char* const kSkyFrag = R"(
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// Corners arrive already placed in the world, so there is no model matrix.
const char* const kParticleVert = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// r is 0 at the billboard's centre and 1 at the middle of a side. Alpha is held to 0.85 of the
// colour's weight, so under premultiplied blending even a full particle lets 15% of the background
// through.
const char* const kParticleFrag = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 oColor;
void main() {
    float r = length(vUV * 2.0 - 1.0);
    float a = smoothstep(1.0, 0.15, r) * vColor.a;
    oColor = vec4(vColor.rgb * a, a * 0.85);
}
)";

// Needs no vertex buffer: a draw of three vertices gives (-1,-1), (3,-1) and (-1,3), one triangle
// that covers the whole screen without a diagonal seam.
const char* const kEdgeVert = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Reads texels one to one with the pixels, so uScene must match the target's size and cannot be
// the texture being drawn into. Neighbours are clamped at the borders. A brightness range up to
// 0.08 changes nothing; from 0.3 the blend stays at 0.55. A black pixel with one white neighbour
// and three black ones averages 0.25 and comes out at about 0.14.
const char* const kEdgeFrag = R"(
uniform highp sampler2D uScene;
out vec4 oColor;
float luma(vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 top = textureSize(uScene, 0) - 1;
    vec3 c = texelFetch(uScene, p, 0).rgb;
    vec3 n = texelFetch(uScene, min(p + ivec2(0, 1), top), 0).rgb;
    vec3 s = texelFetch(uScene, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 e = texelFetch(uScene, min(p + ivec2(1, 0), top), 0).rgb;
    vec3 w = texelFetch(uScene, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    float lc = luma(c), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);
    float range = max(max(max(ln, ls), max(le, lw)), lc) - min(min(min(ln, ls), min(le, lw)), lc);
    // Only steps of brightness are softened; flat and textured areas stay sharp.
    float k = smoothstep(0.08, 0.3, range) * 0.55;
    oColor = vec4(mix(c, (n + s + e + w) * 0.25, k), 1.0);
}
)";

}  // namespace vx::shell::shaders
