// The program every draw falls back on: the texture on unit 0 times the
// vertex colour, placed by the view's matrices. Vertices are the batch's:
// position (attrib0), texture coordinates (attrib1), colour (attrib2).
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

var_in vec2 vTexCoord;
var_in vec4 vColor;

void main() {
	outFragment0 = texture(uDiffuse, vTexCoord) * vColor;
}
#endif
