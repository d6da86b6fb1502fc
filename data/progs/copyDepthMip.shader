// One level of the occlusion pass's depth chain: the view's depth, taken at
// this level's spacing (uImageSize depth texels per target texel) and turned
// into linear distance. Every level reads the full depth picture, so no
// level waits on the one before (uMipIndex names that level, -1 for the
// first); a rotated pick inside each block keeps thin things from vanishing
// from every level at once.
#include "postProcess.inc"

#ifdef SHADER_PIXEL
#include "depth.inc"

uniform sampler2D uDepth;
uniform int uMipIndex;
uniform vec2 uImageSize;

void main() {
	ivec2 size = textureSize(uDepth, 0);
	ivec2 here = ivec2(gl_FragCoord.xy);
	vec2 pick = uMipIndex < 0 ? vec2(0.0) : vec2(float((here.y & 1) ^ 1), float((here.x & 1) ^ 1)) * 0.5;
	ivec2 texel = ivec2((vec2(here) + pick) * uImageSize);
	texel = clamp(texel, ivec2(0), size - 1);
	float depth = LinearDepth(texelFetch(uDepth, texel, 0).r);
	outFragment0 = vec4(depth, 0.0, 0.0, 1.0);
}
#endif
