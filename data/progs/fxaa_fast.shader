// FXAA, fast variant: the edge direction from four diagonal samples, then
// two or four samples along it; the wider blend is kept unless it brings in
// a brightness that the neighbourhood does not have. Flat areas sample the
// pixel itself.
#include "postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uFrame;

var_in vec2 vTexCoord;

const float REDUCE_MIN = 1.0 / 128.0;
const float REDUCE_MUL = 1.0 / 8.0;
const float SPAN_MAX = 8.0;

float Luma(vec3 colour) {
	return dot(colour, vec3(0.299, 0.587, 0.114));
}

void main() {
	vec2 texel = 1.0 / vec2(textureSize(uFrame, 0));
	vec2 uv = vTexCoord;
	vec4 centre = textureLod(uFrame, uv, 0.0);
	float lumaNW = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(-1, 1)).rgb);
	float lumaNE = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(1, 1)).rgb);
	float lumaSW = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(-1, -1)).rgb);
	float lumaSE = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(1, -1)).rgb);
	float lumaM = Luma(centre.rgb);
	float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
	float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

	vec2 direction = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
	float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * REDUCE_MUL, REDUCE_MIN);
	float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
	direction = clamp(direction * scale, vec2(-SPAN_MAX), vec2(SPAN_MAX)) * texel;

	vec3 narrow = 0.5 * (textureLod(uFrame, uv + direction * (1.0 / 3.0 - 0.5), 0.0).rgb +
		textureLod(uFrame, uv + direction * (2.0 / 3.0 - 0.5), 0.0).rgb);
	vec3 wide = narrow * 0.5 + 0.25 * (textureLod(uFrame, uv - direction * 0.5, 0.0).rgb +
		textureLod(uFrame, uv + direction * 0.5, 0.0).rgb);
	float lumaWide = Luma(wide);
	vec3 colour = (lumaWide < lumaMin || lumaWide > lumaMax) ? narrow : wide;
	outFragment0 = vec4(colour, centre.a);
}
#endif
