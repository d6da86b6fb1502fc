// The automap's resolve: the groups' average colour where any face was
// drawn, brightened into a light outline wherever the face count differs
// from a neighbour's (the rooms' edges and outlines), transparent where no
// group lies. uMapTexelSize is one pixel of the two targets; it is not called
// uTexelSize, which emulated uniform blocks set from the motion blur's block
// before every draw.
#include "postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uColor;
uniform sampler2D uValue;
uniform vec2 uMapTexelSize;

var_in vec2 vTexCoord;

float Faces(vec2 uv) {
	return textureLod(uValue, uv, 0.0).r;
}

void main() {
	float faces = Faces(vTexCoord);
	float edge = 0.0;
	for (int y = -1; y <= 1; ++y) {
		for (int x = -1; x <= 1; ++x) {
			float other = Faces(vTexCoord + vec2(float(x), float(y)) * uMapTexelSize);
			edge = max(edge, abs(other - faces));
		}
	}
	edge = clamp(edge, 0.0, 1.0);
	vec4 gathered = textureLod(uColor, vTexCoord, 0.0);
	vec3 colour = faces > 0.0 ? gathered.rgb * 8.0 / min(faces, 8.0) : vec3(0.0);
	colour = mix(colour, vec3(1.0), edge * 0.6);
	float alpha = max(step(0.5, faces), edge);
	outFragment0 = vec4(colour, alpha);
}
#endif
