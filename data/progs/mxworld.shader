// The level's groups and the models: each section's texture times the vertex
// colour and the ambient colour, plus the additive colour, placed by the
// view block (a model's draw sets its own model-view and previous
// model-view there). Besides the colour it writes the window depth
// (attachment 1) and the screen motion since the last frame in texture
// units (attachment 2). Vertices are the 36-byte records of level and model
// geometry: position (attrib0), texture coordinates (attrib1), colour
// (attrib2), normal (attrib3).
#include "renderView.inc"

#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;

var_out vec2 vTexCoord;
var_out vec4 vColor;
var_out vec4 vCurrent;
var_out vec4 vPrevious;

void main() {
	vTexCoord = attrib1;
	vColor = attrib2;
	vec4 position = vec4(attrib0, 1.0);
	vCurrent = uProjectionMatrix * (uModelViewMatrix * position);
	vPrevious = uPrevProjection * (uPrevModelView * position);
	gl_Position = vCurrent;
}
#endif

#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;
uniform vec4 uAmbientColor;
uniform vec4 uAdditiveColor;

var_in vec2 vTexCoord;
var_in vec4 vColor;
var_in vec4 vCurrent;
var_in vec4 vPrevious;

void main() {
	vec4 texel = texture(uDiffuse, vTexCoord) * vColor * uAmbientColor;
	outFragment0 = vec4(clamp(texel.rgb + uAdditiveColor.rgb, 0.0, 1.0), texel.a);
	outFragment1 = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
	vec2 motion = vCurrent.xy / vCurrent.w - vPrevious.xy / max(abs(vPrevious.w), 0.000001) * sign(vPrevious.w);
	outFragment2 = vec4(motion * 0.5, 0.0, 1.0);
}
#endif
