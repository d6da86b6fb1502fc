// Interlaced reconstruction. The two fields are drawn at reduced size on
// alternate frames, each covering every other row (or column, when only the
// width is reduced) of the full picture; uEventAtFrameN says which rows the
// current field owns. Rows of the current field come from its newest
// picture; the others from the other field's newest, one frame older,
// unless the current field changed there since its previous picture (two
// frames old): then the scene moved and the row is interpolated from the
// current field's rows either side instead of showing stale pixels.
#include "postProcess.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform int uEventAtFrameN;
uniform float uWidthFrac;
uniform float uHeightFrac;
#else
layout(std140) uniform PostProcess_Deinterleave {
	int uEventAtFrameN;
	float uWidthFrac;
	float uHeightFrac;
};
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uCurrent;
uniform sampler2D uOther;
uniform sampler2D uPrevious;

const float MOTION_THRESHOLD = 0.1;

vec4 Fetch(sampler2D picture, ivec2 texel) {
	return texelFetch(picture, clamp(texel, ivec2(0), textureSize(picture, 0) - 1), 0);
}

void main() {
	ivec2 full = ivec2(gl_FragCoord.xy);
	ivec2 texel = ivec2(floor(gl_FragCoord.xy * vec2(uWidthFrac, uHeightFrac)));
	bool byRows = uHeightFrac < 1.0;
	int line = byRows ? full.y : full.x;
	if ((line & 1) == uEventAtFrameN) {
		outFragment0 = Fetch(uCurrent, texel);
		return;
	}
	// The current field's lines either side of this one.
	vec2 frac = vec2(uWidthFrac, uHeightFrac);
	vec2 step = byRows ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
	ivec2 before = ivec2(floor((gl_FragCoord.xy - step) * frac));
	ivec2 after = ivec2(floor((gl_FragCoord.xy + step) * frac));
	vec4 nowBefore = Fetch(uCurrent, before);
	vec4 nowAfter = Fetch(uCurrent, after);
	vec4 thenBefore = Fetch(uPrevious, before);
	vec4 thenAfter = Fetch(uPrevious, after);
	vec4 change = max(abs(nowBefore - thenBefore), abs(nowAfter - thenAfter));
	if (max(max(change.r, change.g), change.b) > MOTION_THRESHOLD) {
		outFragment0 = 0.5 * (nowBefore + nowAfter);
	} else {
		outFragment0 = Fetch(uOther, texel);
	}
}
#endif
