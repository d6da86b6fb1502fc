/*
 * Parses a model file held in memory and works out the folder its textures lie in. Read checks the
 * mark and version, then goes front to back through texture names, groups with their triangles,
 * either vertex frames or texture animations, and last the effects. One cursor carries the
 * position and the error text through all the helpers, which stop at the first thing wrong, so a
 * failed read can leave the contents part filled. Later parts lean on earlier ones: frames copy
 * the groups' vertices, texture animations follow the groups' lists, and the layout of fire points
 * depends on whether frames were read.
 */
#include "game/model/zoxMorvaneMXFile.h"

#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneMXV.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t MAX_GROUP_VERTICES = 65536;

bool ReadGroup(zoxMorvaneFileCursor& in, uint32_t g, zoxMorvaneMXTextureSizes* sizes, uint32_t textureCount,
	mxFileContents_s& out) {
	mxFileGroup_s& group = out.groups[g];
	in.Context("group %u: ", g);
	int32_t listCount;
	if (!in.ReadCountOrNone(listCount, "list count") || !in.Need(static_cast<uint64_t>(listCount) * 10, "lists")) {
		return false;
	}
	// The bytes for the claimed lists were asked for above, ten per list, so a count the file
	// cannot hold fails before it sizes this array.
	group.lists.resize(static_cast<size_t>(listCount));
	// The vertices as read, for the texture-coordinate correction.
	zoxArray<mxVtx_s> fileVertices(64);
	uint32_t indexBase = 0;
	for (int32_t j = 0; j < listCount; ++j) {
		mxFileList_s& list = group.lists[static_cast<size_t>(j)];
		in.Context("group %u, list %d: ", g, j);
		if (!in.Need(6, "list header")) {
			return false;
		}
		in.Skip(2);
		const int32_t renderFlags = in.S16();
		// Each list overwrites the group's flags, so those of the last list remain; the
		// translucency test further down uses the list's own value.
		group.renderFlags = static_cast<uint32_t>(renderFlags);
		int32_t vertexCount = in.S16();
		vertexCount = vertexCount > 0 ? vertexCount : 0;
		list.firstVertex = group.vertices.Length();
		// The limit is on the group's running total: after 65000 vertices a list of 536 still fits
		// and one of 537 fails.
		if (list.firstVertex + static_cast<uint32_t>(vertexCount) > MAX_GROUP_VERTICES) {
			return in.Fail("vertex count %d takes the group beyond %u vertices", vertexCount, MAX_GROUP_VERTICES);
		}
		if (!in.Need(static_cast<uint64_t>(vertexCount) * 32, "vertices")) {
			return false;
		}
		group.vertices.Reallocate(list.firstVertex + static_cast<uint32_t>(vertexCount) + 1);
		fileVertices.Reallocate(list.firstVertex + static_cast<uint32_t>(vertexCount) + 1);
		// One vertex is 32 bytes: 12 of position, 4 skipped, 4 of colour, 4 skipped and 8 of
		// texture coordinates. The Need above covers the whole run, so the loop reads without
		// asking again.
		for (int32_t k = 0; k < vertexCount; ++k) {
			mxVtx_s vertex;
			const zoxVec3 position = in.Vec3();
			vertex.x = position.x;
			vertex.y = position.y;
			vertex.z = position.z;
			in.Skip(4);
			vertex.color = in.ColorBGRA();
			in.Skip(4);
			vertex.u = in.F32();
			vertex.v = in.F32();
			vertex.nx = vertex.ny = vertex.nz = 0.0f;
			// Drawn, lit and bounded: no model is larger than the world.
			if (!zoxMorvaneFieldCheck::IsPosition(position)) {
				return in.Position(position, zoxMorvaneFieldName("vertex %d", k));
			}
			if (!std::isfinite(vertex.u) || !std::isfinite(vertex.v)) {
				return in.Finite(vertex.u, zoxMorvaneFieldName("vertex %d u", k)) &&
					in.Finite(vertex.v, zoxMorvaneFieldName("vertex %d v", k));
			}
			out.bounds.AddPoint(position);
			group.vertices.Add(vertex);
			// Kept in step with group.vertices, so one index finds the same vertex in both arrays.
			fileVertices.Add(vertex);
		}
		int32_t sectionCount;
		if (!in.ReadCountOrNone(sectionCount, "section count") ||
			!in.Need(static_cast<uint64_t>(sectionCount) * 10, "sections")) {
			return false;
		}
		list.sections.resize(static_cast<size_t>(sectionCount));
		int32_t largestUsed = -1;
		for (int32_t s = 0; s < sectionCount; ++s) {
			mxFileSection_s& section = list.sections[static_cast<size_t>(s)];
			in.Context("group %u, list %d, section %d: ", g, j, s);
			if (!in.Need(8, "section header")) {
				return false;
			}
			in.Skip(6);
			// textureCount is at least 1, because Read adds an empty name when the file has none,
			// so textureCount - 1 cannot wrap. With 3 textures, -1 becomes 4294967295 and gives
			// index 2.
			const int32_t textureIndex = in.S16();
			// Compared unsigned: -1 and anything past the table take the last texture.
			section.textureIndex = static_cast<uint32_t>(textureIndex) >= textureCount
				? textureCount - 1
				: static_cast<uint32_t>(textureIndex);
			int32_t width = 64;
			int32_t height = 64;
			if (sizes) {
				sizes->Size(g, static_cast<uint32_t>(j), static_cast<uint32_t>(s), section.textureIndex, width, height);
			}
			int32_t triangleCount;
			if (!in.ReadCountOrNone(triangleCount, "triangle count") ||
				!in.Need(static_cast<uint64_t>(triangleCount) * 20, "triangles")) {
				return false;
			}
			section.firstIndex = group.indices.Length();
			section.indexCount = 3 * static_cast<uint32_t>(triangleCount);
			group.indices.Reallocate(group.indices.Length() + section.indexCount + 1);
			bool translucent = false;
			if (!zoxMorvaneMXV::ReadSectionTriangles(in, triangleCount, indexBase, group.vertices, fileVertices,
					group.indices, width, height, zoxMorvaneMXFile::UV_SCALE, largestUsed, translucent)) {
				return false;
			}
			// Both are needed: a translucent result for the section and bit 0 of the list's flags.
			if (translucent && (renderFlags & 1)) {
				section.flags |= 1;
			}
		}
		// The next list's corners count from one past the largest this one
		// used (1 when it drew nothing).
		indexBase = largestUsed >= 0 ? static_cast<uint32_t>(largestUsed) + 1 : 1;
	}
	in.Context("group %u: ", g);
	// Catches a group without lists too, as its loop never ran.
	if (group.indices.Length() == 0) {
		return in.Fail("the group has no triangles");
	}
	if (group.vertices.Length() == 0) {
		return in.Fail("the group has no vertices");
	}
	return true;
}

bool ReadFrames(zoxMorvaneFileCursor& in, uint32_t frameCount, mxFileContents_s& out) {
	uint64_t vertexTotal = 0;
	for (const mxFileGroup_s& group : out.groups) {
		vertexTotal += group.vertices.Length();
	}
	in.NoContext();
	// Checked on the 64-bit product before any frame is allocated: 100 frames of 2000 vertices
	// count as 200000.
	if (vertexTotal * frameCount > zoxMorvaneMXFile::MAX_FRAME_VERTICES) {
		return in.Fail("%u frames of %llu vertices are more than a model holds", frameCount,
			static_cast<unsigned long long>(vertexTotal));
	}
	out.animated = true;
	out.frameCount = frameCount;
	for (uint32_t f = 0; f < frameCount; ++f) {
		for (uint32_t g = 0; g < out.groups.size(); ++g) {
			mxFileGroup_s& group = out.groups[g];
			if (group.frames.empty()) {
				group.frames.resize(frameCount);
			}
			zoxArray<mxaVertex_s>& frame = group.frames[f];
			const uint32_t count = group.vertices.Length();
			frame.Reallocate(count + 1);
			for (uint32_t i = 0; i < count; ++i) {
				mxaVertex_s vertex;
				// Every frame starts as a full copy of the group's vertices, so those no record
				// rewrites keep their base position, colour and texture coordinates.
				vertex.vertex = group.vertices[i];
				frame.Add(vertex);
			}
			uint32_t base = 0;
			for (uint32_t j = 0; j < group.lists.size(); ++j) {
				for (uint32_t s = 0; s < group.lists[j].sections.size(); ++s) {
					in.Context("frame %u, group %u, list %u, section %u: ", f, g, j, s);
					int32_t records;
					if (!in.ReadCountOrNone(records, "frame record count") ||
						!in.Need(static_cast<uint64_t>(records) * 32, "frame records")) {
						return false;
					}
					for (int32_t k = 0; k < records; ++k) {
						// Records run on across the group's sections and lists. Sections of 4 and
						// 6 records rewrite vertices 8 to 11 and then 12 to 17, since base has
						// grown to 4; vertices 0 to 7 are never targets.
						const uint32_t target = base + 8 + static_cast<uint32_t>(k);
						if (target >= count) {
							return in.Fail("frame record %d rewrites vertex %u beyond the group's %u", k, target, count);
						}
						mxaVertex_s& vertex = frame[target];
						const zoxVec3 position = in.Vec3();
						vertex.vertex.x = position.x;
						vertex.vertex.y = position.y;
						vertex.vertex.z = position.z;
						vertex.vertex.color = in.ColorBGRA();
						vertex.vertex.color.a = 255;
						in.Skip(4);
						vertex.vertex.u = in.F32();
						vertex.vertex.v = in.F32();
						vertex.animFlags = in.U32();
						if (!zoxMorvaneFieldCheck::IsPosition(position)) {
							return in.Position(position, zoxMorvaneFieldName("frame record %d", k));
						}
						if (!std::isfinite(vertex.vertex.u) || !std::isfinite(vertex.vertex.v)) {
							return in.Finite(vertex.vertex.u, zoxMorvaneFieldName("frame record %d u", k)) &&
								in.Finite(vertex.vertex.v, zoxMorvaneFieldName("frame record %d v", k));
						}
					}
					base += static_cast<uint32_t>(records);
				}
			}
		}
	}
	return true;
}

// The sequences come first, then one animation count for each list of each group. No group or list
// number is read here, so the walk must take them in the order ReadGroup stored them.
bool ReadTextureAnimations(zoxMorvaneFileCursor& in, uint32_t sequenceCount, mxFileContents_s& out) {
	in.NoContext();
	out.hasSequences = true;
	out.sequences.resize(sequenceCount);
	for (uint32_t q = 0; q < sequenceCount; ++q) {
		in.Context("sequence %u: ", q);
		if (!zoxMorvaneMXV::ReadTextureSequence(in, out.sequences[q])) {
			return false;
		}
	}
	for (uint32_t g = 0; g < out.groups.size(); ++g) {
		mxFileGroup_s& group = out.groups[g];
		for (uint32_t j = 0; j < group.lists.size(); ++j) {
			mxFileList_s& list = group.lists[j];
			in.Context("group %u, list %u: ", g, j);
			uint16_t animationCount;
			if (!in.ReadU16(animationCount, "texture animation count") ||
				!in.Need(38ull * animationCount, "texture animations")) {
				return false;
			}
			list.polyAnims.resize(animationCount);
			// The list's vertices are those of the group from its first on.
			const uint64_t vertexLimit =
				list.firstVertex < group.vertices.Length() ? group.vertices.Length() - list.firstVertex : 0;
			// vertexLimit runs to the end of the group, not of the list: a list starting at vertex
			// 60 of 100 gets 40. An empty last list gets 0.
			for (uint16_t a = 0; a < animationCount; ++a) {
				mxFilePolyAnim_s& anim = list.polyAnims[a];
				in.Context("group %u, list %u, texture animation %u: ", g, j, a);
				// Asked again each time, because the total checked before the loop allows 38 bytes
				// per animation and an earlier one may have read more.
				if (!in.Need(38, "texture animation header")) {
					return false;
				}
				for (uint8_t& byte : anim.reserved) {
					byte = in.U8();
				}
				if (!zoxMorvaneMXV::ReadTextureAnimation(in, sequenceCount, vertexLimit, "group", anim.record)) {
					return false;
				}
			}
		}
	}
	return true;
}

bool ReadEffects(zoxMorvaneFileCursor& in, mxFileContents_s& out) {
	in.NoContext();
	uint16_t present;
	if (!in.ReadU16(present, "effects flag")) {
		return false;
	}
	if (present == 0) {
		return true;
	}
	out.hasEffects = true;
	uint16_t firePointCount;
	// The id and three vectors take 2 + 36 = 38 bytes; when frames were read each point also has a
	// 2-byte tag, which makes 40.
	const uint64_t firePointSize = out.animated ? 40 : 38;
	if (!in.ReadU16(firePointCount, "fire point count") ||
		!in.Need(firePointSize * firePointCount, "fire points")) {
		return false;
	}
	out.firePoints.resize(firePointCount);
	for (uint16_t p = 0; p < firePointCount; ++p) {
		mxFirePoint_s& point = out.firePoints[p];
		if (out.animated) {
			point.tag = in.U16();
		}
		point.id = in.U16();
		point.position = in.Vec3();
		point.direction = in.Vec3();
		point.up = in.Vec3();
		// Shots leave from there, that way.
		in.Context("fire point %u: ", p);
		if (!in.Position(point.position, "position") || !in.Direction(point.direction, "direction") ||
			!in.Direction(point.up, "up")) {
			return false;
		}
	}
	uint16_t spotCount;
	if (!in.ReadU16(spotCount, "spot effect count") || !in.Need(65ull * spotCount, "spot effects")) {
		return false;
	}
	out.spotFx.resize(spotCount);
	for (uint16_t s = 0; s < spotCount; ++s) {
		mxSpotFx_s& fx = out.spotFx[s];
		in.Context("spot effect %u: ", s);
		// These 58 bytes are 2 of type, 36 of vectors, 12 of times, 4 of weapon ids and 4 of
		// colour. The name after them varies in length, so volume and pitch need a check of their
		// own.
		if (!in.Need(58, "spot effect")) {
			return false;
		}
		fx.type = in.U16();
		fx.position = in.Vec3();
		fx.direction = in.Vec3();
		fx.up = in.Vec3();
		fx.startDelay = in.F32() * zoxMorvaneMXFile::TICKS_PER_SECOND;
		fx.onTime = in.F32() * zoxMorvaneMXFile::TICKS_PER_SECOND;
		fx.offTime = in.F32() * zoxMorvaneMXFile::TICKS_PER_SECOND;
		// Only the low byte counts, read as signed: 0x00FF gives -1 and 0x0105 gives 5.
		fx.primaryWeaponId = static_cast<signed char>(in.U16() & 0xFF);
		fx.secondaryWeaponId = static_cast<signed char>(in.U16() & 0xFF);
		fx.color = in.ColorBGRA();
		fx.color.a = 255;
		zoxStr name;
		if (!in.ReadName(name, "sound name") || !in.Need(8, "sound volume and pitch")) {
			return false;
		}
		if (!name.IsEmpty()) {
			fx.soundName = zoxStr::Format("sounds/shaders/%s.zsnd", name.c_str());
		}
		fx.soundVolume = in.F32();
		fx.soundPitch = in.F32();
		constexpr float longest = zoxMorvaneFieldCheck::MAX_TICKS;
		constexpr float loudest = zoxMorvaneMXFile::MAX_SOUND_SCALE;
		// Off time may go below zero, down to minus the longest; volume and pitch start at 0. The
		// times are already in ticks here.
		if (!in.Position(fx.position, "position") || !in.Direction(fx.direction, "direction") ||
			!in.Direction(fx.up, "up") || !in.Ticks(fx.startDelay, "start delay") || !in.Ticks(fx.onTime, "on time") ||
			!in.Within(fx.offTime, -longest, longest, "off time") ||
			!in.Within(fx.soundVolume, 0.0f, loudest, "sound volume") ||
			!in.Within(fx.soundPitch, 0.0f, loudest, "sound pitch")) {
			return false;
		}
		// A pitch of 0 passes the check above and is then stored as 1.
		if (fx.soundPitch == 0.0f) {
			fx.soundPitch = 1.0f;
		}
	}
	return true;
}

}

mxResult_e zoxMorvaneMXFile::Read(const uint8_t* data, size_t size, const char* path, zoxMorvaneMXTextureSizes* sizes,
	mxFileContents_s& out, zoxStr& error) {
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	// Eight bytes hold the mark and the version, so the two reads that follow need no check of
	// their own. The null test has to stay ahead of memcmp.
	if (!data || size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		return MX_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return MX_INCOMPATIBLE;
	}
	int32_t textureCount;
	if (!in.ReadCountOrNone(textureCount, "texture count")) {
		return MX_DAMAGED;
	}
	for (int32_t t = 0; t < textureCount; ++t) {
		zoxStr name;
		in.Context("texture %d: ", t);
		if (!in.ReadName(name, "name")) {
			return MX_DAMAGED;
		}
		out.textureNames.push_back(name);
	}
	if (out.textureNames.empty()) {
		out.textureNames.push_back(zoxStr());
	}
	in.NoContext();
	int32_t groupCount;
	if (!in.ReadCountOrNone(groupCount, "group count") || !in.Need(static_cast<uint64_t>(groupCount) * 2, "groups")) {
		return MX_DAMAGED;
	}
	out.groups.resize(static_cast<size_t>(groupCount));
	for (uint32_t g = 0; g < static_cast<uint32_t>(groupCount); ++g) {
		if (!ReadGroup(in, g, sizes, static_cast<uint32_t>(out.textureNames.size()), out)) {
			return MX_DAMAGED;
		}
	}
	in.NoContext();
	uint16_t tag;
	uint16_t count;
	if (!in.ReadU16(tag, "animation tag") || !in.ReadU16(count, "animation count")) {
		return MX_DAMAGED;
	}
	// A count of 0 skips this part whatever the tag. Otherwise tag 2 makes it a number of frames,
	// and any other tag a number of texture sequences.
	if (count > 0) {
		const bool read = tag == 2 ? ReadFrames(in, count, out) : ReadTextureAnimations(in, count, out);
		if (!read) {
			return MX_DAMAGED;
		}
	}
	return ReadEffects(in, out) ? MX_OK : MX_DAMAGED;
}

// Takes the path's folders, cuts everything from the last models folder on, and adds textures:
// data/models/bikes/x.mx gives data/textures. With several folders and none called models, all are
// cut and plain textures remains.
zoxStr zoxMorvaneMXFile::TextureFolder(const zoxStr& modelPath) {
	// The folder components of the model's path.
	std::vector<zoxStr> folders;
	const char* text = modelPath.c_str();
	const char* start = text;
	for (const char* p = text; *p; ++p) {
		if (*p == '/' || *p == '\\') {
			if (p > start) {
				// Text after the last separator is the file name and is never stored; the test
				// above drops empty parts from a leading or doubled separator.
				folders.emplace_back(start, static_cast<size_t>(p - start));
			}
			start = p + 1;
		}
	}
	// A single folder is kept: models/x.mx gives models/textures.
	if (folders.size() >= 2) {
		while (!folders.empty()) {
			const zoxStr removed = folders.back();
			folders.pop_back();
			if (std::strcmp(removed.c_str(), "models") == 0 || std::strcmp(removed.c_str(), "Models") == 0) {
				break;
			}
		}
	}
	zoxStr folder;
	for (const zoxStr& name : folders) {
		folder += name;
		folder += "/";
	}
	folder += "textures";
	return folder;
}

zoxStr zoxMorvaneMXFile::TexturePath(const zoxStr& folder, const zoxStr& textureName) {
	return zoxStr::Format("%s/%s", folder.c_str(), textureName.c_str());
}
