// FXAA: finds where the local contrast marks an edge, which way the edge
// runs, walks along it both ways to its ends and resamples the pixel part of
// the way across, further the nearer it is to an end; single pixels that
// stand out are blended with their neighbours as well. Pixels without
// contrast are left exactly as they were.
#include "postProcess.inc"

#ifdef SHADER_PIXEL
uniform sampler2D uFrame;

var_in vec2 vTexCoord;

const float EDGE_THRESHOLD = 0.125;
const float EDGE_THRESHOLD_MIN = 0.0312;
const float SUBPIXEL_QUALITY = 0.75;
const int SEARCH_STEPS = 12;
const float SEARCH_STRIDES[12] = float[](1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);

float Luma(vec4 colour) {
	return dot(colour.rgb, vec3(0.299, 0.587, 0.114));
}

float LumaAt(vec2 uv) {
	return Luma(textureLod(uFrame, uv, 0.0));
}

void main() {
	vec2 texel = 1.0 / vec2(textureSize(uFrame, 0));
	vec2 uv = vTexCoord;
	vec4 centre = textureLod(uFrame, uv, 0.0);
	float lumaM = Luma(centre);
	float lumaN = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(0, 1)));
	float lumaS = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(0, -1)));
	float lumaE = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(1, 0)));
	float lumaW = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(-1, 0)));
	float lumaMax = max(lumaM, max(max(lumaN, lumaS), max(lumaE, lumaW)));
	float lumaMin = min(lumaM, min(min(lumaN, lumaS), min(lumaE, lumaW)));
	float range = lumaMax - lumaMin;
	if (range < max(EDGE_THRESHOLD_MIN, lumaMax * EDGE_THRESHOLD)) {
		outFragment0 = centre;
		return;
	}
	float lumaNW = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(-1, 1)));
	float lumaNE = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(1, 1)));
	float lumaSW = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(-1, -1)));
	float lumaSE = Luma(textureLodOffset(uFrame, uv, 0.0, ivec2(1, -1)));

	// How much the pixel stands out from its neighbourhood.
	float neighbourhood = (2.0 * (lumaN + lumaS + lumaE + lumaW) + lumaNW + lumaNE + lumaSW + lumaSE) / 12.0;
	float standOut = clamp(abs(neighbourhood - lumaM) / range, 0.0, 1.0);
	float subpixel = smoothstep(0.0, 1.0, standOut);
	subpixel = subpixel * subpixel * SUBPIXEL_QUALITY;

	// A horizontal edge changes along y; weigh the rows against the columns.
	float horizontalChange = abs(lumaNW + lumaSW - 2.0 * lumaW) + 2.0 * abs(lumaN + lumaS - 2.0 * lumaM) +
		abs(lumaNE + lumaSE - 2.0 * lumaE);
	float verticalChange = abs(lumaNW + lumaNE - 2.0 * lumaN) + 2.0 * abs(lumaW + lumaE - 2.0 * lumaM) +
		abs(lumaSW + lumaSE - 2.0 * lumaS);
	bool horizontal = horizontalChange >= verticalChange;

	float luma1 = horizontal ? lumaS : lumaW;
	float luma2 = horizontal ? lumaN : lumaE;
	float gradient1 = luma1 - lumaM;
	float gradient2 = luma2 - lumaM;
	bool steeperOnSide1 = abs(gradient1) >= abs(gradient2);
	float gradientScaled = 0.25 * max(abs(gradient1), abs(gradient2));
	float stepAcross = horizontal ? texel.y : texel.x;
	float lumaLocal;
	if (steeperOnSide1) {
		stepAcross = -stepAcross;
		lumaLocal = 0.5 * (luma1 + lumaM);
	} else {
		lumaLocal = 0.5 * (luma2 + lumaM);
	}

	// Walk along the edge, half a pixel across it, until the contrast ends.
	vec2 onEdge = uv;
	vec2 along;
	if (horizontal) {
		onEdge.y += 0.5 * stepAcross;
		along = vec2(texel.x, 0.0);
	} else {
		onEdge.x += 0.5 * stepAcross;
		along = vec2(0.0, texel.y);
	}
	vec2 uv1 = onEdge - along;
	vec2 uv2 = onEdge + along;
	float end1 = LumaAt(uv1) - lumaLocal;
	float end2 = LumaAt(uv2) - lumaLocal;
	bool reached1 = abs(end1) >= gradientScaled;
	bool reached2 = abs(end2) >= gradientScaled;
	for (int i = 0; i < SEARCH_STEPS && !(reached1 && reached2); ++i) {
		if (!reached1) {
			uv1 -= along * SEARCH_STRIDES[i];
			end1 = LumaAt(uv1) - lumaLocal;
			reached1 = abs(end1) >= gradientScaled;
		}
		if (!reached2) {
			uv2 += along * SEARCH_STRIDES[i];
			end2 = LumaAt(uv2) - lumaLocal;
			reached2 = abs(end2) >= gradientScaled;
		}
	}
	float distance1 = horizontal ? (uv.x - uv1.x) : (uv.y - uv1.y);
	float distance2 = horizontal ? (uv2.x - uv.x) : (uv2.y - uv.y);
	bool nearerEnd1 = distance1 < distance2;
	float nearest = min(distance1, distance2);
	float edgeLength = distance1 + distance2;
	float pixelOffset = 0.5 - nearest / edgeLength;
	// Only move towards the side the nearer end's contrast points to.
	bool centreDarker = lumaM < lumaLocal;
	bool rightWay = ((nearerEnd1 ? end1 : end2) < 0.0) != centreDarker;
	float offset = max(rightWay ? pixelOffset : 0.0, subpixel);

	vec2 resampled = uv;
	if (horizontal) {
		resampled.y += offset * stepAcross;
	} else {
		resampled.x += offset * stepAcross;
	}
	outFragment0 = vec4(textureLod(uFrame, resampled, 0.0).rgb, centre.a);
}
#endif
