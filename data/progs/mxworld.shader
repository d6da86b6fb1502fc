// The level's groups and the models: each section's texture times the vertex
// colour, placed by one world-view-projection matrix. Vertices are the 36-byte
// records of level and model geometry: position (attrib0), texture
// coordinates (attrib1), colour (attrib2), normal (attrib3).

#ifdef SHADER_VERTEX
uniform mat4 uWorldViewProjection;

in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec2 vTexCoord;
var_out vec4 vColor;

void main() {
	vTexCoord = attrib1;
	vColor = attrib2;
	gl_Position = uWorldViewProjection * vec4(attrib0, 1.0);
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
