// The scene in its vertex colours alone (r_showSceneColor): no texture, no
// ambient or additive colour, so the baked and real-time lighting show as
// they are. Writes depth and motion as the world program does.
#include "renderView.inc"

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec4 vColor;
var_out vec4 vCurrent;
var_out vec4 vPrevious;

void main() {
	vColor = attrib2;
	vec4 position = vec4(attrib0, 1.0);
	vCurrent = uProjectionMatrix * (uModelViewMatrix * position);
	vPrevious = uPrevProjection * (uPrevModelView * position);
	gl_Position = vCurrent;
}
#endif

#ifdef SHADER_PIXEL
var_in vec4 vColor;
var_in vec4 vCurrent;
var_in vec4 vPrevious;

void main() {
	outFragment0 = vec4(vColor.rgb, 1.0);
	outFragment1 = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
	vec2 motion = vCurrent.xy / vCurrent.w - vPrevious.xy / max(abs(vPrevious.w), 0.000001) * sign(vPrevious.w);
	outFragment2 = vec4(motion * 0.5, 0.0, 1.0);
}
#endif
