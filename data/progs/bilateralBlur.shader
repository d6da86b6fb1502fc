// One direction of the depth-aware blur: stage 0 along x, stage 1 along y.
// Each tap's Gaussian weight is scaled down by how far its depth lies from
// the centre's, relative to the centre's distance, so occlusion does not
// bleed across the silhouette of something in front.
#include "postProcess.inc"

#ifdef SHADER_PIXEL
#include "depth.inc"

uniform sampler2D uSource;
uniform sampler2D uDepth;
uniform float uStrides;
uniform float uGaussWeights[6];
uniform int uStage;
uniform vec2 uTextureSize;

var_in vec2 vTexCoord;

const float DEPTH_SHARPNESS = 32.0;

void main() {
	vec2 uv = vTexCoord;
	vec2 axis = (uStage == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0)) / uTextureSize * uStrides;
	float centreDepth = LinearDepth(textureLod(uDepth, uv, 0.0).r);
	vec4 sum = textureLod(uSource, uv, 0.0) * uGaussWeights[0];
	float total = uGaussWeights[0];
	for (int i = 1; i < 6; ++i) {
		for (int side = -1; side <= 1; side += 2) {
			vec2 tap = uv + axis * float(i * side);
			float depth = LinearDepth(textureLod(uDepth, tap, 0.0).r);
			float closeness = max(0.0, 1.0 - DEPTH_SHARPNESS * abs(depth - centreDepth) / max(centreDepth, 0.000001));
			float weight = uGaussWeights[i] * closeness;
			sum += textureLod(uSource, tap, 0.0) * weight;
			total += weight;
		}
	}
	outFragment0 = sum / total;
}
#endif
