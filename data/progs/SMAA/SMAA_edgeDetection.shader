// SMAA, first pass: edges by luma. A pixel marks its left edge (red) and its
// top edge (green; "top" is towards -v throughout the SMAA passes) where the
// luma step to that neighbour passes the threshold and is not much weaker
// than the strongest step around it, so a faint edge beside a strong one is
// not taken for a line of its own.
#include "../postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uFrame;
uniform vec4 uRTSize;

var_in vec2 vTexCoord;

const float THRESHOLD = 0.1;
const float LOCAL_CONTRAST_FACTOR = 2.0;

float Luma(vec2 uv) {
	return dot(textureLod(uFrame, uv, 0.0).rgb, vec3(0.2126, 0.7152, 0.0722));
}

void main() {
	vec2 uv = vTexCoord;
	vec2 texel = uRTSize.xy;
	float luma = Luma(uv);
	float lumaLeft = Luma(uv + vec2(-texel.x, 0.0));
	float lumaTop = Luma(uv + vec2(0.0, -texel.y));
	vec2 delta = abs(luma - vec2(lumaLeft, lumaTop));
	vec2 edges = step(vec2(THRESHOLD), delta);
	if (dot(edges, vec2(1.0)) == 0.0) {
		discard;
	}
	float lumaRight = Luma(uv + vec2(texel.x, 0.0));
	float lumaBottom = Luma(uv + vec2(0.0, texel.y));
	vec2 strongest = max(delta, abs(luma - vec2(lumaRight, lumaBottom)));
	float lumaLeftLeft = Luma(uv + vec2(-2.0 * texel.x, 0.0));
	float lumaTopTop = Luma(uv + vec2(0.0, -2.0 * texel.y));
	strongest = max(strongest, abs(vec2(lumaLeft, lumaTop) - vec2(lumaLeftLeft, lumaTopTop)));
	float finalDelta = max(strongest.x, strongest.y);
	edges *= step(vec2(finalDelta), LOCAL_CONTRAST_FACTOR * delta);
	outFragment0 = vec4(edges, 0.0, 1.0);
}
#endif
