// SMAA, second pass: for every pixel on an edge, how much of each neighbour
// to blend in. Along the edge it searches both ways for the line's ends
// (two pixels a fetch, the last step finished through the search table),
// reads which way the crossing edges at the ends turn, and looks up the area
// the staircase cuts off this pixel in the area table. Red/green: blending
// with the pixel above/below a horizontal line; blue/alpha: with the pixel
// left/right of a vertical one.
#include "../postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uEdges;
uniform sampler2D uAreaTex;
uniform sampler2D uSearchTex;
uniform vec4 uRTSize;

var_in vec2 vTexCoord;

const int MAX_SEARCH_STEPS = 16;
// The tables' layout (see the engine's table builder).
const float AREA_TILE = 16.0;
const vec2 AREA_SIZE = vec2(160.0, 560.0);
const vec2 SEARCH_SIZE = vec2(66.0, 33.0);
const vec2 SEARCH_PACKED_SIZE = vec2(64.0, 16.0);
// Above this the fetch's two edges on the search line are both there.
const float BOTH_EDGES = 0.8281;

vec2 Edges(vec2 uv) {
	return textureLod(uEdges, uv, 0.0).rg;
}

// How much further the line goes than the last fetch: the table's
// column is the left-edge fetch, its row the top-edge fetch.
float SearchLength(vec2 e, float side) {
	vec2 texelCoord = vec2(32.0 * e.r + 0.5 + SEARCH_SIZE.x * side, 32.5 - 32.0 * e.g);
	return textureLod(uSearchTex, texelCoord / SEARCH_PACKED_SIZE, 0.0).r;
}

float SearchXLeft(vec2 uv, float end) {
	vec2 e = vec2(0.0, 1.0);
	while (uv.x > end && e.g > BOTH_EDGES && e.r == 0.0) {
		e = Edges(uv);
		uv.x -= 2.0 * uRTSize.x;
	}
	float offset = -(255.0 / 127.0) * SearchLength(e, 0.0) + 3.25;
	return uv.x + uRTSize.x * offset;
}

float SearchXRight(vec2 uv, float end) {
	vec2 e = vec2(0.0, 1.0);
	while (uv.x < end && e.g > BOTH_EDGES && e.r == 0.0) {
		e = Edges(uv);
		uv.x += 2.0 * uRTSize.x;
	}
	float offset = -(255.0 / 127.0) * SearchLength(e, 0.5) + 3.25;
	return uv.x - uRTSize.x * offset;
}

float SearchYUp(vec2 uv, float end) {
	vec2 e = vec2(1.0, 0.0);
	while (uv.y > end && e.r > BOTH_EDGES && e.g == 0.0) {
		e = Edges(uv);
		uv.y -= 2.0 * uRTSize.y;
	}
	float offset = -(255.0 / 127.0) * SearchLength(e.gr, 0.0) + 3.25;
	return uv.y + uRTSize.y * offset;
}

float SearchYDown(vec2 uv, float end) {
	vec2 e = vec2(1.0, 0.0);
	while (uv.y < end && e.r > BOTH_EDGES && e.g == 0.0) {
		e = Edges(uv);
		uv.y += 2.0 * uRTSize.y;
	}
	float offset = -(255.0 / 127.0) * SearchLength(e.gr, 0.5) + 3.25;
	return uv.y - uRTSize.y * offset;
}

// The area for the square roots of the distances to the two ends and the
// crossing-edge codes of the ends (0, 0.25, 0.75 or 1 each).
vec2 Area(vec2 rootDistance, float e1, float e2) {
	vec2 texelCoord = AREA_TILE * floor(4.0 * vec2(e1, e2) + 0.5) + rootDistance;
	// Rows 0-79: the band of lines without subpixel offset.
	vec2 uv = (texelCoord + 0.5) / AREA_SIZE;
	return textureLod(uAreaTex, uv, 0.0).rg;
}

void main() {
	vec2 uv = vTexCoord;
	vec2 texel = uRTSize.xy;
	vec2 pixel = uv * uRTSize.zw;
	vec4 weights = vec4(0.0);
	vec2 e = texture(uEdges, uv).rg;

	vec4 offset0 = uv.xyxy + texel.xyxy * vec4(-0.25, -0.125, 1.25, -0.125);
	vec4 offset1 = uv.xyxy + texel.xyxy * vec4(-0.125, -0.25, -0.125, 1.25);
	vec4 searchEnds = vec4(offset0.xz, offset1.yw) +
		texel.xxyy * vec4(-2.0, 2.0, -2.0, 2.0) * float(MAX_SEARCH_STEPS);

	if (e.g > 0.0) {
		// A line along x at this pixel's top.
		vec3 coords;
		coords.x = SearchXLeft(offset0.xy, searchEnds.x);
		coords.y = offset1.y;
		float e1 = textureLod(uEdges, coords.xy, 0.0).r;
		coords.z = SearchXRight(offset0.zw, searchEnds.y);
		vec2 d = abs(floor(uRTSize.zz * vec2(coords.x, coords.z) - pixel.xx + 0.5));
		float e2 = textureLodOffset(uEdges, coords.zy, 0.0, ivec2(1, 0)).r;
		weights.rg = Area(sqrt(d), e1, e2);
	}
	if (e.r > 0.0) {
		// A line along y at this pixel's left.
		vec3 coords;
		coords.y = SearchYUp(offset1.xy, searchEnds.z);
		coords.x = offset0.x;
		float e1 = textureLod(uEdges, coords.xy, 0.0).g;
		coords.z = SearchYDown(offset1.zw, searchEnds.w);
		vec2 d = abs(floor(uRTSize.ww * vec2(coords.y, coords.z) - pixel.yy + 0.5));
		float e2 = textureLodOffset(uEdges, coords.xz, 0.0, ivec2(0, 1)).g;
		weights.ba = Area(sqrt(d), e1, e2);
	}
	outFragment0 = weights;
}
#endif
