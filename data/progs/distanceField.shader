// Glyphs of linearly filtered fonts: the atlas alpha (the glyph's coverage)
// is read as a distance to the outline, 0.5 on it, and re-cut there with a
// smooth step one screen pixel wide, so glyphs drawn larger than their atlas
// keep hard edges instead of blurring. Colour comes from the vertices (the
// gradient); the atlas is white wherever a glyph is.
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
	vec4 texel = texture(uDiffuse, vTexCoord);
	// Half a screen pixel either side of the outline; never narrower than
	// one coverage step, or edges would alias at the atlas' own size.
	float width = clamp(fwidth(texel.a) * 0.5, 1.0 / 255.0, 0.5);
	float alpha = smoothstep(0.5 - width, 0.5 + width, texel.a);
	outFragment0 = vec4(texel.rgb * vColor.rgb, alpha * vColor.a);
}
#endif
