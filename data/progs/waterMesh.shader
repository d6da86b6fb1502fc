// The water surfaces: the surface texture, shifted by the ripples' slope and
// drifting slowly with game time, times the surface colour; slopes facing
// the light catch a glint. Placed by the view block, whose model-view the
// draw sets to the water's own. Vertices are the 44-byte surface records:
// position (attrib0), texture coordinates (attrib1), colour (attrib2),
// normal (attrib3), ripple slope (attrib4).
#include "renderView.inc"

#ifdef SHADER_VERTEX
uniform int uTime;

in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;
in vec3 attrib3;
in vec2 attrib4;

var_out vec2 vTexCoord;
var_out vec4 vColor;
var_out vec2 vSlope;

void main() {
	// Game ticks: about one texture width every 80 seconds at 60 ticks.
	float drift = float(uTime % 4800) / 4800.0;
	vTexCoord = attrib1 + attrib4 * 0.02 + vec2(drift, drift * 0.5);
	vColor = attrib2;
	vSlope = attrib4;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;

var_in vec2 vTexCoord;
var_in vec4 vColor;
var_in vec2 vSlope;

void main() {
	vec4 surface = texture(uDiffuse, vTexCoord) * vColor;
	// The slope is in world units; a few units of rise already read as a wave.
	float glint = clamp(dot(vSlope, vec2(0.6, 0.8)) * 0.15, -0.35, 0.6);
	outFragment0 = vec4(clamp(surface.rgb + vec3(glint), 0.0, 1.0), clamp(vColor.a + abs(glint) * 0.5, 0.0, 1.0));
}
#endif
