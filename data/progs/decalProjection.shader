// Deferred decal: drawn as a quad over the view whose corners carry the
// view's frustum rays. Each pixel's world position is the eye plus its ray
// times the scene's depth there (the window depth the scene programs wrote
// into the resolved depth texture, made distance along the view direction
// with the view's planes); the position is moved into the decal
// volume's orthographic projection, and outside it the pixel is left alone.
// Inside, the decal's texture, turned by uRotation, darkens the scene: the
// blend multiplies the colour under the pixel by what this writes (white
// changes nothing), scaled by the texture's alpha and the decal's fade.
#include "renderView.inc"
#include "depth.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform mat4 uVolumeMatrix;
uniform float uRotation;
uniform vec4 uDirection;
uniform float uFadeAlpha;
#else
layout(std140) uniform DeferredDecalParams {
	mat4 uVolumeMatrix;
	float uRotation;
	vec4 uDirection;
	float uFadeAlpha;
};
#endif

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;
in int attrib3;

var_out vec3 vRay;

void main() {
	vRay = uFrustumCorners[attrib3].xyz;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
// Unit 0: the decal's picture; unit 1: the scene's depth.
uniform sampler2D uDecal;
uniform sampler2D uDepth;

var_in vec3 vRay;

void main() {
	float depth = LinearDepth(texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r);
	vec3 world = uViewOrigin + vRay * depth;
	vec4 clip = uVolumeMatrix * vec4(world, 1.0);
	vec3 ndc = clip.xyz / clip.w;
	if (any(greaterThan(abs(ndc), vec3(1.0)))) {
		discard;
	}
	float c = cos(uRotation);
	float s = sin(uRotation);
	vec2 uv = vec2(c * ndc.x - s * ndc.y, s * ndc.x + c * ndc.y) * 0.5 + 0.5;
	vec4 blood = texture(uDecal, uv);
	outFragment0 = vec4(mix(vec3(1.0), blood.rgb, clamp(blood.a * uFadeAlpha, 0.0, 1.0)), 1.0);
}
#endif
