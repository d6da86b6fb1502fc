// The level's sections in groups that hold water: as the world program, and
// below the water level the texels sink into the water colour, more the
// deeper they lie, with a slow shimmer in game ticks (uTimer).
#include "renderView.inc"

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec2 vTexCoord;
var_out vec4 vColor;
var_out vec3 vWorld;
var_out vec4 vCurrent;
var_out vec4 vPrevious;

void main() {
	vTexCoord = attrib1;
	vColor = attrib2;
	vWorld = attrib0;
	vec4 position = vec4(attrib0, 1.0);
	vCurrent = uProjectionMatrix * (uModelViewMatrix * position);
	vPrevious = uPrevProjection * (uPrevModelView * position);
	gl_Position = vCurrent;
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;
uniform vec4 uAmbientColor;
uniform vec4 uAdditiveColor;
uniform float uTimer;
uniform float uWaterLevel;
uniform vec4 uWaterColor;

var_in vec2 vTexCoord;
var_in vec4 vColor;
var_in vec3 vWorld;
var_in vec4 vCurrent;
var_in vec4 vPrevious;

void main() {
	float depth = uWaterLevel - vWorld.z;
	vec2 shimmer = depth > 0.0 ? vec2(sin(uTimer * 0.05 + vWorld.x * 0.02), cos(uTimer * 0.04 + vWorld.y * 0.02)) * 0.004 : vec2(0.0);
	vec4 texel = texture(uDiffuse, vTexCoord + shimmer) * vColor * uAmbientColor;
	vec3 colour = clamp(texel.rgb + uAdditiveColor.rgb, 0.0, 1.0);
	// A few hundred units of water hide what lies under them.
	float murk = depth > 0.0 ? clamp(0.35 + depth / 512.0, 0.0, 0.85) * uWaterColor.a : 0.0;
	outFragment0 = vec4(mix(colour, uWaterColor.rgb, murk), texel.a);
	outFragment1 = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
	vec2 motion = vCurrent.xy / vCurrent.w - vPrevious.xy / max(abs(vPrevious.w), 0.000001) * sign(vPrevious.w);
	outFragment2 = vec4(motion * 0.5, 0.0, 1.0);
}
#endif
