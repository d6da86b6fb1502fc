// Sprite particles built on the CPU: the batched vertices carry the quad's
// world position (attrib0), texture coordinates (attrib1) and colour
// (attrib2); a run of quads shares the "ParticleParams" block. The texel
// times the colour fades where the sprite nears the scene behind it
// (softness against the scene depth on unit 1); an additive run adds the
// second colour's glow, a blended one mixes toward it by its alpha.
#include "renderView.inc"
#include "depth.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform vec4 uDiffuseColor;
uniform vec4 uEnvironmentColor;
uniform float uSoftness;
uniform int uAdditive;
#else
layout(std140) uniform ParticleParams {
	vec4 uDiffuseColor;
	vec4 uEnvironmentColor;
	float uSoftness;
	int uAdditive;
};
#endif

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec2 vTexCoord;
// One colour per quad: not interpolated, which spares a software rasteriser
// its set-up and per-pixel work.
flat var_out vec4 vColor;

void main() {
	vTexCoord = attrib1;
	vColor = attrib2;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;
uniform sampler2D uDepth;

var_in vec2 vTexCoord;
flat var_in vec4 vColor;

void main() {
	vec4 texel = texture(uDiffuse, vTexCoord) * vColor;
	// Hard sprites skip the scene depth altogether (in "progs/particle_hard"
	// without even the branch, which a software rasteriser runs anyway).
	float soft = 1.0;
#ifndef PARTICLE_HARD
	if (uSoftness > 0.0) {
		vec2 screen = gl_FragCoord.xy / vec2(max(uViewWidth, 1.0), max(uViewHeight, 1.0));
		float behind = LinearDepth(texture(uDepth, screen).r) - LinearDepth(gl_FragCoord.z);
		soft = clamp(behind * 64.0 / uSoftness, 0.0, 1.0);
	}
#endif
	vec3 colour = uAdditive != 0 ? texel.rgb + uEnvironmentColor.rgb * uEnvironmentColor.a * texel.a
	                             : mix(texel.rgb, uEnvironmentColor.rgb, uEnvironmentColor.a * (1.0 - texel.a));
	outFragment0 = vec4(clamp(colour, 0.0, 1.0), texel.a * soft) + uDiffuseColor;
}
#endif
