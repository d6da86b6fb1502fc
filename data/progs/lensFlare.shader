// Lens-flare elements: screen-space quads in pixels placed by uTransform,
// the sprite's texel times the element's colour, whose alpha carries the
// flare's brightness. Vertices are the batch's: position (attrib0), texture
// coordinates (attrib1), colour (attrib2).
#ifdef SHADER_VERTEX
uniform mat4 uTransform;

in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec2 vTexCoord;
var_out vec4 vColor;

void main() {
	vTexCoord = attrib1;
	vColor = attrib2;
	gl_Position = uTransform * vec4(attrib0, 1.0);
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
