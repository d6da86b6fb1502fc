// The trails' ribbons: the texture's brightness blends from the second
// colour (dark parts) to the first (bright parts), tinted by the vertex
// colour; the texture's alpha times the vertex alpha fades the ribbon.
// Vertices are the batch's: position (attrib0), texture coordinates
// (attrib1), colour (attrib2).
#include "renderView.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform vec4 uDiffuseColor;
uniform vec4 uEnvironmentColor;
#else
layout(std140) uniform TrailParams {
	vec4 uDiffuseColor;
	vec4 uEnvironmentColor;
};
#endif

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec2 vTexCoord;
var_out vec4 vColor;

void main() {
	vTexCoord = attrib1;
	vColor = attrib2;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;

var_in vec2 vTexCoord;
var_in vec4 vColor;

void main() {
	vec4 texel = texture(uDiffuse, vTexCoord);
	float bright = max(texel.r, max(texel.g, texel.b));
	vec3 colour = mix(uEnvironmentColor.rgb, uDiffuseColor.rgb, bright) * vColor.rgb;
	outFragment0 = vec4(colour, texel.a * vColor.a);
}
#endif
