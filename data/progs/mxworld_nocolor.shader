// The visibility view: level sections in the bound texture's colour alone,
// without their lighting, placed by the view's matrices. Vertices are the
// 36-byte records of level geometry: position (attrib0), texture
// coordinates (attrib1).
#include "renderView.inc"

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;

var_out vec2 vTexCoord;

void main() {
	vTexCoord = attrib1;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;

var_in vec2 vTexCoord;

void main() {
	outFragment0 = texture(uDiffuse, vTexCoord);
}
#endif
