// The colour picker's field: for one hue, saturation rising from left to
// right and value falling from top to bottom across the widget's rectangle.
// The rectangle is the device viewport: its corner (uScreenX, uScreenY) in
// window pixels from the bottom left, its size the view's uViewWidth and
// uViewHeight. The vertex colour tints the result (white leaves it).
#include "renderView.inc"

#ifdef EMULATE_UNIFORM_BUFFERS
uniform float uScreenX;
uniform float uScreenY;
uniform float uHue;
#else
layout(std140) uniform ColorPickerParams {
	float uScreenX;
	float uScreenY;
	float uHue;
};
#endif

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec4 vColor;

void main() {
	vColor = attrib2;
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
var_in vec4 vColor;

vec3 HueToRGB(float hue) {
	float h = fract(hue) * 6.0;
	return clamp(vec3(abs(h - 3.0) - 1.0, 2.0 - abs(h - 2.0), 2.0 - abs(h - 4.0)), 0.0, 1.0);
}

void main() {
	vec2 size = max(vec2(uViewWidth, uViewHeight), vec2(1.0));
	vec2 along = clamp((gl_FragCoord.xy - vec2(uScreenX, uScreenY)) / size, 0.0, 1.0);
	float saturation = along.x;
	// Window y grows upwards: the top row is full value.
	float value = along.y;
	vec3 rgb = value * mix(vec3(1.0), HueToRGB(uHue), saturation);
	outFragment0 = vec4(rgb, 1.0) * vColor;
}
#endif
