// The automap's groups: every face of a shown group in the group's flat
// colour (the 4 x 4 colour texture bound on unit 0), placed by the view's
// matrices at the map's scale. Drawn without depth and added up: target 0
// gathers an eighth of the colour per face, target 1 (one float) counts the
// faces over the pixel, so the resolve can take the average colour and find
// the edges where the count changes.
#include "renderView.inc"

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;
in vec3 attrib3;

void main() {
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;

void main() {
	vec3 colour = texture(uDiffuse, vec2(0.5, 0.5)).rgb;
	outFragment0 = vec4(colour * 0.125, 0.125);
	outFragment1 = vec4(1.0, 0.0, 0.0, 0.0);
}
#endif
