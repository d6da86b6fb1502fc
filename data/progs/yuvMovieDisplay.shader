// Movie pictures: the three planes of a Theora picture on units 0 (Y),
// 1 (Cb) and 2 (Cr), each an R8 texture, turned into RGB with the studio
// range of BT.601 that Theora stores. The samplers take their units in the
// order they are declared.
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
uniform sampler2D uPlaneY;
uniform sampler2D uPlaneCb;
uniform sampler2D uPlaneCr;

var_in vec2 vTexCoord;
var_in vec4 vColor;

void main() {
	// Rows are uploaded top first: v = 0 is the picture's top row, where
	// the screen quad puts it.
	vec2 uv = vTexCoord;
	float y = 1.164383 * (texture(uPlaneY, uv).r - 0.0627451);
	float cb = texture(uPlaneCb, uv).r - 0.5019608;
	float cr = texture(uPlaneCr, uv).r - 0.5019608;
	vec3 rgb = vec3(y + 1.596027 * cr, y - 0.391762 * cb - 0.812968 * cr, y + 2.017232 * cb);
	outFragment0 = vec4(clamp(rgb, 0.0, 1.0), 1.0) * vColor;
}
#endif
