// SMAA, second pass: for every pixel on an edge, how much of each neighbour
// to blend in. Along the edge it searches both ways for the line's ends
// (two pixels a fetch, the last step finished through the search table),
// reads which way the crossing edges at the ends turn, and looks up the area
// the staircase cuts off this pixel in the area table. Lines of one-pixel
// steps are first followed along both diagonals and looked up in the
// table's diagonal half; only pixels on no diagonal go on to the straight
// searches. At the ends of straight lines a crossing edge that goes on past
// the line is a shape's real corner, not a step, and keeps most of its
// sharpness. Red/green: blending with the pixel above/below a horizontal
// line; blue/alpha: with the pixel left/right of a vertical one.
#include "../postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uEdges;
uniform sampler2D uAreaTex;
uniform sampler2D uSearchTex;
uniform vec4 uRTSize;

var_in vec2 vTexCoord;

// Quality: how far the searches go (pixel pairs straight, single pixels
// diagonally) and how much of a real corner is still rounded off (percent).
const int MAX_SEARCH_STEPS = 16;
const int MAX_DIAG_STEPS = 8;
const float CORNER_ROUNDING = 25.0;
// The tables' layout (see the engine's table builder).
const float AREA_TILE = 16.0;
const float AREA_DIAG_TILE = 20.0;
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

// ---- Diagonal lines

// A fetch a quarter pixel into the right neighbour mixes the two pixels'
// flags 3:1; this turns the mix back into (the neighbour's left edge, this
// pixel's top edge), that is this pixel's right and top edges.
vec2 RightAndTop(vec2 mixed) {
	mixed.x = mixed.x * abs(5.0 * mixed.x - 3.75);
	return round(mixed);
}

vec4 RightAndTop(vec4 mixed) {
	mixed.xz = mixed.xz * abs(5.0 * mixed.xz - 3.75);
	return round(mixed);
}

// Steps one pixel at a time along dir while each pixel has both edges of a
// rising line ("/": left and top). Returns (steps, 1 when the search ran out
// of steps still on the line); last holds the flags of the final fetch.
vec2 WalkRising(vec2 uv, vec2 dir, out vec2 last) {
	float steps = -1.0;
	float onLine = 1.0;
	last = vec2(0.0);
	while (steps < float(MAX_DIAG_STEPS - 1) && onLine > 0.9) {
		uv += dir * uRTSize.xy;
		steps += 1.0;
		last = textureLod(uEdges, uv, 0.0).rg;
		onLine = dot(last, vec2(0.5));
	}
	return vec2(steps, onLine);
}

// The same for a falling line ("\": right and top edges), one fetch a pixel.
vec2 WalkFalling(vec2 uv, vec2 dir, out vec2 last) {
	float steps = -1.0;
	float onLine = 1.0;
	last = vec2(0.0);
	uv.x += 0.25 * uRTSize.x;
	while (steps < float(MAX_DIAG_STEPS - 1) && onLine > 0.9) {
		uv += dir * uRTSize.xy;
		steps += 1.0;
		last = RightAndTop(textureLod(uEdges, uv, 0.0).rg);
		onLine = dot(last, vec2(0.5));
	}
	return vec2(steps, onLine);
}

// The diagonal half of the area table: tiles by the two ends' crossing
// codes (0-3), plain distances inside a tile.
vec2 AreaDiag(vec2 distance, vec2 codes) {
	vec2 texelCoord = AREA_DIAG_TILE * codes + distance;
	vec2 uv = (texelCoord + 0.5) / AREA_SIZE;
	uv.x += 0.5;
	return textureLod(uAreaTex, uv, 0.0).rg;
}

// Weights for the pixel's top edge when it lies on a diagonal line of at
// least four steps; zero otherwise.
vec2 DiagonalWeights(vec2 uv, vec2 e) {
	vec2 weights = vec2(0.0);
	vec2 last;

	// Rising: down-left and up-right. The pixel itself counts down-left only
	// when it has its left edge too.
	vec2 toStart = vec2(0.0);
	if (e.r > 0.0) {
		toStart = WalkRising(uv, vec2(-1.0, 1.0), last);
		toStart.x += float(last.y > 0.9);
	}
	vec2 toEnd = WalkRising(uv, vec2(1.0, -1.0), last);
	if (toStart.x + toEnd.x > 2.0) {
		vec2 start = uv + uRTSize.xy * vec2(-toStart.x + 0.25, toStart.x);
		vec2 end = uv + uRTSize.xy * vec2(toEnd.x, -toEnd.x - 0.25);
		vec4 c;
		c.xy = textureLodOffset(uEdges, start, 0.0, ivec2(-1, 0)).rg;
		c.zw = textureLodOffset(uEdges, end, 0.0, ivec2(1, 0)).rg;
		c.yxwz = RightAndTop(c);
		// A crossing edge above or beside each end; an end the search did
		// not reach has none. The table bends both ends in the same sense,
		// so the far end, which faces back along the line, reads its two
		// flags the other way round.
		vec2 codes = vec2(2.0 * c.x + c.y, c.z + 2.0 * c.w);
		codes *= 1.0 - step(0.9, vec2(toStart.y, toEnd.y));
		weights += AreaDiag(vec2(toStart.x, toEnd.x), codes);
	}

	// Falling: up-left and down-right. The pixel counts down-right only when
	// it has its right edge too.
	toStart = WalkFalling(uv, vec2(-1.0, -1.0), last);
	toEnd = vec2(0.0);
	if (textureLodOffset(uEdges, uv, 0.0, ivec2(1, 0)).r > 0.0) {
		toEnd = WalkFalling(uv, vec2(1.0, 1.0), last);
		toEnd.x += float(last.y > 0.9);
	}
	if (toStart.x + toEnd.x > 2.0) {
		vec2 start = uv - uRTSize.xy * toStart.x;
		vec2 end = uv + uRTSize.xy * toEnd.x;
		vec4 c;
		c.x = textureLodOffset(uEdges, start, 0.0, ivec2(-1, 0)).g;
		c.y = textureLodOffset(uEdges, start, 0.0, ivec2(0, -1)).r;
		c.zw = textureLodOffset(uEdges, end, 0.0, ivec2(1, 0)).gr;
		// Read as for the rising line, far end mirrored.
		vec2 codes = vec2(2.0 * c.x + c.y, c.z + 2.0 * c.w);
		codes *= 1.0 - step(0.9, vec2(toStart.y, toEnd.y));
		// The table is laid out for rising lines; a falling one is its mirror.
		weights += AreaDiag(vec2(toStart.x, toEnd.x), codes).gr;
	}
	return weights;
}

// ---- Corners

// Scales the weights of a straight line by how much its nearer end is a
// real corner: where the crossing edge goes on along the side being blended,
// only CORNER_ROUNDING percent of the blend stays. A pixel as far from both
// ends shares the cut between them. The fetches look for the crossing edge
// first on the side the first weight blends from, then on the other.
float CornerFactor(float crossNear, float crossFar, vec2 nearer) {
	vec2 rounding = (1.0 - CORNER_ROUNDING / 100.0) * nearer / (nearer.x + nearer.y);
	return clamp(1.0 - rounding.x * crossNear - rounding.y * crossFar, 0.0, 1.0);
}

vec2 HorizontalCorners(vec2 left, vec2 right, vec2 d) {
	vec2 nearer = step(d.xy, d.yx);
	vec2 factor;
	factor.x = CornerFactor(textureLodOffset(uEdges, left, 0.0, ivec2(0, 1)).r,
		textureLodOffset(uEdges, right, 0.0, ivec2(1, 1)).r, nearer);
	factor.y = CornerFactor(textureLodOffset(uEdges, left, 0.0, ivec2(0, -2)).r,
		textureLodOffset(uEdges, right, 0.0, ivec2(1, -2)).r, nearer);
	return factor;
}

vec2 VerticalCorners(vec2 top, vec2 bottom, vec2 d) {
	vec2 nearer = step(d.xy, d.yx);
	vec2 factor;
	factor.x = CornerFactor(textureLodOffset(uEdges, top, 0.0, ivec2(1, 0)).g,
		textureLodOffset(uEdges, bottom, 0.0, ivec2(1, 1)).g, nearer);
	factor.y = CornerFactor(textureLodOffset(uEdges, top, 0.0, ivec2(-2, 0)).g,
		textureLodOffset(uEdges, bottom, 0.0, ivec2(-2, 1)).g, nearer);
	return factor;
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
		weights.rg = DiagonalWeights(uv, e);
		if (weights.r + weights.g == 0.0) {
			// A straight line along x at this pixel's top.
			vec3 coords;
			coords.x = SearchXLeft(offset0.xy, searchEnds.x);
			coords.y = offset1.y;
			float e1 = textureLod(uEdges, coords.xy, 0.0).r;
			coords.z = SearchXRight(offset0.zw, searchEnds.y);
			vec2 d = abs(floor(uRTSize.zz * vec2(coords.x, coords.z) - pixel.xx + 0.5));
			float e2 = textureLodOffset(uEdges, coords.zy, 0.0, ivec2(1, 0)).r;
			weights.rg = Area(sqrt(d), e1, e2);
			weights.rg *= HorizontalCorners(coords.xy, coords.zy, d);
		} else {
			// The diagonal covers this pixel's left edge too.
			e.r = 0.0;
		}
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
		weights.ba *= VerticalCorners(coords.xy, coords.xz, d);
	}
	outFragment0 = weights;
}
#endif
