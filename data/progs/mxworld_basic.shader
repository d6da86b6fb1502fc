// A model on its own (the menus' model viewer): texture times vertex colour
// times the ambient colour plus the additive colour, into one colour
// attachment, placed by the view block.
#include "renderView.inc"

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
uniform vec4 uAmbientColor;
uniform vec4 uAdditiveColor;

var_in vec2 vTexCoord;
var_in vec4 vColor;

void main() {
	vec4 texel = texture(uDiffuse, vTexCoord) * vColor * uAmbientColor;
	outFragment0 = vec4(clamp(texel.rgb + uAdditiveColor.rgb, 0.0, 1.0), texel.a);
}
#endif
