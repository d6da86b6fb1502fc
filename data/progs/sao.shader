// Scalable ambient obscurance: for each pixel, the position rebuilt from the
// linear depth chain and the view's frustum-corner rays, its normal from the
// neighbouring positions, then a spiral of samples over a disc of a fixed
// radius in the world: every sample above the pixel's tangent plane and
// within the radius obscures it. Far samples read coarser levels of the
// chain, so the cost does not grow with the disc on screen. Output: 1 open,
// 0 fully obscured, in every channel.
#include "renderView.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform vec4 uTextureSizes[6];
#else
layout(std140) uniform PostProcess_SAO {
	vec4 uTextureSizes[6];
};
#endif

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;
in int attrib3;

void main() {
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDepthChain;

const int SAMPLES = 11;
const float SPIRAL_TURNS = 7.0;
const float RADIUS = 1.0;
const float BIAS = 0.01;
const float INTENSITY = 1.0;
const int LOG_MAX_OFFSET = 3;
const int MAX_LEVEL = 5;

// The view ray through a pixel of level 0, with unit length along the view
// direction (corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right).
vec3 RayAt(vec2 pixel) {
	vec2 f = pixel / uTextureSizes[0].xy;
	vec3 bottom = mix(uFrustumCorners[2].xyz, uFrustumCorners[3].xyz, f.x);
	vec3 top = mix(uFrustumCorners[0].xyz, uFrustumCorners[1].xyz, f.x);
	return mix(bottom, top, f.y);
}

vec3 PositionAt(ivec2 pixel, int level) {
	ivec2 texel = clamp(pixel >> level, ivec2(0), ivec2(uTextureSizes[level].xy) - 1);
	float depth = texelFetch(uDepthChain, texel, level).r;
	return RayAt(vec2(pixel) + 0.5) * depth;
}

void main() {
	ivec2 pixel = ivec2(gl_FragCoord.xy);
	vec3 centre = PositionAt(pixel, 0);
	vec3 normal = normalize(cross(dFdy(centre), dFdx(centre)));
	// Facing the viewer: the ray and the normal point opposite ways.
	if (dot(normal, RayAt(vec2(pixel) + 0.5)) > 0.0) {
		normal = -normal;
	}
	// Pixels per world unit at this distance: the view is two half-heights
	// tall at distance 1.
	float viewHeight = length(uFrustumCorners[0].xyz - uFrustumCorners[2].xyz);
	float pixelsPerUnit = uTextureSizes[0].y / max(viewHeight, 0.000001);
	float discRadius = pixelsPerUnit * RADIUS / max(length(centre) / length(RayAt(vec2(pixel) + 0.5)), 0.000001);
	// A per-pixel turn of the spiral spreads the pattern into noise that the
	// blur takes out.
	float spin = float((3 * pixel.x ^ pixel.y + pixel.x * pixel.y) * 10);

	float sum = 0.0;
	float radius2 = RADIUS * RADIUS;
	for (int i = 0; i < SAMPLES; ++i) {
		float alpha = (float(i) + 0.5) / float(SAMPLES);
		float angle = alpha * (SPIRAL_TURNS * 6.28318530718) + spin;
		float distance = discRadius * alpha;
		ivec2 offset = ivec2(distance * vec2(cos(angle), sin(angle)));
		int level = clamp(int(floor(log2(max(distance, 1.0)))) - LOG_MAX_OFFSET, 0, MAX_LEVEL);
		vec3 v = PositionAt(pixel + offset, level) - centre;
		float vv = dot(v, v);
		float vn = dot(v, normal);
		float f = max(radius2 - vv, 0.0);
		sum += f * f * f * max((vn - BIAS) / (0.01 + vv), 0.0);
	}
	float open = max(0.0, 1.0 - sum * INTENSITY * (5.0 / (radius2 * radius2 * radius2 * float(SAMPLES))));
	outFragment0 = vec4(open, open, open, 1.0);
}
#endif
