// SMAA, last pass: each pixel takes the weights that it and its right and
// bottom neighbours found for the lines they share, and blends with the
// neighbour across the stronger direction by sampling between the two
// pixels (the frame is linearly filtered). Pixels without weights come
// through unchanged.
#include "../postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uFrame;
uniform sampler2D uBlendWeights;
uniform vec4 uRTSize;

var_in vec2 vTexCoord;

void main() {
	vec2 uv = vTexCoord;
	vec2 texel = uRTSize.xy;
	vec4 a;
	a.x = textureLod(uBlendWeights, uv + vec2(texel.x, 0.0), 0.0).a;
	a.y = textureLod(uBlendWeights, uv + vec2(0.0, texel.y), 0.0).g;
	a.wz = textureLod(uBlendWeights, uv, 0.0).xz;
	if (dot(a, vec4(1.0)) < 0.00001) {
		outFragment0 = textureLod(uFrame, uv, 0.0);
		return;
	}
	bool horizontal = max(a.x, a.z) > max(a.y, a.w);
	vec4 blendOffset = horizontal ? vec4(a.x, 0.0, a.z, 0.0) : vec4(0.0, a.y, 0.0, a.w);
	vec2 blendWeight = horizontal ? a.xz : a.yw;
	blendWeight /= dot(blendWeight, vec2(1.0));
	vec4 blendCoord = uv.xyxy + blendOffset * vec4(texel, -texel);
	vec4 colour = blendWeight.x * textureLod(uFrame, blendCoord.xy, 0.0);
	colour += blendWeight.y * textureLod(uFrame, blendCoord.zw, 0.0);
	outFragment0 = colour;
}
#endif
