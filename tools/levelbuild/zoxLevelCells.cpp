#include "zoxLevelCells.h"

#include "math/zoxColor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace levelbuild {

namespace {

// What the level reader makes of a stored colour.
zoxColor Brightened(zoxColor color) {
	float hue, saturation, value;
	color.RGBToHSV(hue, saturation, value);
	color.HSVToRGB(hue, saturation, std::pow(value, 0.25f));
	return color;
}

int Difference(const zoxColor& a, const std::array<uint8_t, 4>& b) {
	return std::abs(a.r - b[0]) + std::abs(a.g - b[1]) + std::abs(a.b - b[2]);
}

}

mxvColor DarkenedCellColor(const std::array<uint8_t, 4>& wanted) {
	const zoxColor meant(wanted[0], wanted[1], wanted[2], wanted[3]);
	float hue, saturation, value;
	meant.RGBToHSV(hue, saturation, value);
	// The fourth power first; then every value byte near it, for the one the
	// reader's root brings closest back.
	zoxColor best = meant;
	int bestDifference = 1 << 30;
	for (int step = 0; step <= 255; ++step) {
		zoxColor candidate = meant;
		candidate.HSVToRGB(hue, saturation, static_cast<float>(step) / 255.0f);
		const int difference = Difference(Brightened(candidate), wanted);
		if (difference < bestDifference) {
			best = candidate;
			bestDifference = difference;
		}
	}
	return mxvColor{best.r, best.g, best.b, wanted[3]};
}

void AddLightingCells(mxvFile& mxv, const std::vector<std::array<uint8_t, 4>>& ambients) {
	mxv.hasCells = true;
	mxv.cellSize = kCellSize;
	for (size_t g = 0; g < mxv.groups.size(); ++g) {
		mxvGroup& group = mxv.groups[g];
		// File axes: x, y up, z forward; the grid counts go along them.
		const float minimum[3] = {group.center.x - group.halfSize.x, group.center.y - group.halfSize.y,
			group.center.z - group.halfSize.z};
		uint16_t counts[3];
		for (int a = 0; a < 3; ++a) {
			const float extent = 2.0f * (&group.halfSize.x)[a];
			counts[a] = static_cast<uint16_t>(std::max(1.0f, std::ceil(extent / kCellSize)));
		}
		group.cells.clear();
		for (const mxvTextureGroup& texGroup : group.textureGroups) {
			mxvCell cell;
			cell.origin = mxvVec3{minimum[0], minimum[1], minimum[2]};
			cell.countX = counts[0];
			cell.countY = counts[1];
			cell.countZ = counts[2];
			// Engine cell (x, y, z) is file (x, z, y); the reader numbers cells
			// (engineZ * engineY count + engineY) * x count + x.
			const size_t cellCount = static_cast<size_t>(counts[0]) * counts[1] * counts[2];
			std::vector<std::vector<int16_t>> members(cellCount);
			for (size_t v = 0; v < texGroup.vertices.size(); ++v) {
				const mxvVec3& p = texGroup.vertices[v].position;
				const float file[3] = {p.x, p.y, p.z};
				int at[3];
				for (int a = 0; a < 3; ++a) {
					at[a] = std::clamp(static_cast<int>(std::floor((file[a] - minimum[a]) / kCellSize)), 0, counts[a] - 1);
				}
				const size_t entry = (static_cast<size_t>(at[1]) * counts[2] + at[2]) * counts[0] + at[0];
				members[entry].push_back(static_cast<int16_t>(v));
			}
			std::vector<std::pair<int16_t, int16_t>> runs(cellCount);
			for (size_t entry = 0; entry < cellCount; ++entry) {
				runs[entry] = {static_cast<int16_t>(members[entry].size()), static_cast<int16_t>(cell.vertexIndices.size())};
				cell.vertexIndices.insert(cell.vertexIndices.end(), members[entry].begin(), members[entry].end());
			}
			// The file's order: engine y (file z), engine z (file y), x.
			for (uint16_t fz = 0; fz < counts[2]; ++fz) {
				for (uint16_t fy = 0; fy < counts[1]; ++fy) {
					for (uint16_t x = 0; x < counts[0]; ++x) {
						const auto& run = runs[(static_cast<size_t>(fy) * counts[2] + fz) * counts[0] + x];
						cell.runs.push_back(run.first);
						cell.runs.push_back(run.second);
					}
				}
			}
			group.cells.push_back(std::move(cell));
		}
		// The colour table follows the first grid; a room without one has none.
		group.cellColors.clear();
		if (!group.cells.empty()) {
			const mxvColor stored = DarkenedCellColor(g < ambients.size() ? ambients[g] : std::array<uint8_t, 4>{255, 255, 255, 255});
			group.cellColors.assign(static_cast<size_t>(counts[0]) * counts[1] * counts[2], stored);
		}
	}
}

}
