// Motion blur: taps spread evenly along the pixel's velocity (texture
// coordinates per 60 Hz frame, scaled by this frame's length and limited),
// centred on the pixel. A tap in front of the pixel (nearer by more than a
// small margin) belongs to something else and is left out, so a still
// foreground does not smear into a moving background.
#include "postProcess.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform int uSamples;
uniform float uDeltaTime;
uniform float uMaxVelocity;
uniform vec2 uTexelSize;
#else
layout(std140) uniform PostProcess_MB {
	int uSamples;
	float uDeltaTime;
	float uMaxVelocity;
	vec2 uTexelSize;
};
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uColour;
uniform sampler2D uDepth;
uniform sampler2D uVelocity;

var_in vec2 vTexCoord;

const float DEPTH_MARGIN = 0.002;

void main() {
	vec2 uv = vTexCoord;
	vec4 centre = textureLod(uColour, uv, 0.0);
	vec2 velocity = textureLod(uVelocity, uv, 0.0).rg * uDeltaTime;
	float speed = length(velocity);
	if (speed > uMaxVelocity) {
		velocity *= uMaxVelocity / speed;
		speed = uMaxVelocity;
	}
	if (speed < 0.5 * min(uTexelSize.x, uTexelSize.y) || uSamples < 2) {
		outFragment0 = centre;
		return;
	}
	float centreDepth = textureLod(uDepth, uv, 0.0).r;
	vec4 sum = vec4(0.0);
	float count = 0.0;
	for (int i = 0; i < uSamples; ++i) {
		vec2 tap = uv + velocity * (float(i) / float(uSamples - 1) - 0.5);
		float depth = textureLod(uDepth, tap, 0.0).r;
		if (depth + DEPTH_MARGIN < centreDepth) {
			continue;
		}
		sum += textureLod(uColour, tap, 0.0);
		count += 1.0;
	}
	outFragment0 = count > 0.0 ? sum / count : centre;
}
#endif
