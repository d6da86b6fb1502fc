// Sprite particles drawn as instances of one unit quad: position (attrib0)
// and texture coordinates (attrib1) per vertex; per instance the softness
// (attrib2), colour (attrib3), second colour and alpha (attrib4), texture
// rectangle right, bottom, left, top (attrib5), the four rows of the quad's
// matrix (attrib6-9) and the additive flag (attrib10). Shades as the CPU
// program does, each instance with its own values.
#include "renderView.inc"
#include "depth.inc"

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in float attrib2;
in vec4 attrib3;
in vec4 attrib4;
in vec4 attrib5;
in vec4 attrib6;
in vec4 attrib7;
in vec4 attrib8;
in vec4 attrib9;
in int attrib10;

var_out vec2 vTexCoord;
var_out vec4 vColor;
var_out vec4 vSecond;
flat var_out float vSoftness;
flat var_out int vAdditive;

void main() {
	vec4 world = vec4(attrib0.x * attrib6.xyz + attrib0.y * attrib7.xyz + attrib0.z * attrib8.xyz + attrib9.xyz, 1.0);
	vTexCoord = vec2(mix(attrib5.x, attrib5.z, attrib1.x), mix(attrib5.y, attrib5.w, attrib1.y));
	vColor = attrib3;
	vSecond = attrib4;
	vSoftness = attrib2;
	vAdditive = attrib10;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * world);
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;
uniform sampler2D uDepth;

var_in vec2 vTexCoord;
var_in vec4 vColor;
var_in vec4 vSecond;
flat var_in float vSoftness;
flat var_in int vAdditive;

void main() {
	vec4 texel = texture(uDiffuse, vTexCoord) * vColor;
	// Hard sprites skip the scene depth altogether.
	float soft = 1.0;
	if (vSoftness > 0.0) {
		vec2 screen = gl_FragCoord.xy / vec2(max(uViewWidth, 1.0), max(uViewHeight, 1.0));
		float behind = LinearDepth(texture(uDepth, screen).r) - LinearDepth(gl_FragCoord.z);
		soft = clamp(behind * 64.0 / vSoftness, 0.0, 1.0);
	}
	vec3 colour = vAdditive != 0 ? texel.rgb + vSecond.rgb * vSecond.a * texel.a
	                             : mix(texel.rgb, vSecond.rgb, vSecond.a * (1.0 - texel.a));
	outFragment0 = vec4(clamp(colour, 0.0, 1.0), texel.a * soft);
}
#endif
