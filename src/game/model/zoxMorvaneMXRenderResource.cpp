/*
 * Turns a model file into groups of vertices, indices and textures with their device buffers, and
 * blends animation frames for drawing. ReadFile fills a read_s without touching the resource;
 * Build creates the sections on a first read, and Apply moves the contents in and makes the
 * buffers. GameThreadInit may do the read ahead, handing it to OnRHIInit through m_pRead and
 * m_readAhead; otherwise OnRHIInit reads by itself. Groups already present mark a second read,
 * which must match the existing structure. Animate needs the frames that Apply stores and
 * OnRHIRelease drops.
 */
#include "game/model/zoxMorvaneMXRenderResource.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

// The offsets follow the memory layout, not the attribute order: position takes bytes 0 to 11,
// texture coordinates 12 to 19, the normal 20 to 31 and the colour 32 to 35. A change to mxVtx_s
// must be repeated here.
const rhiVertexLayoutInfo_t zoxMorvaneMXRenderResource::g_vertexLayout[4] = {
	{RVA_ATTRIB0, RVET_FLOAT3, 0, 0},
	{RVA_ATTRIB1, RVET_FLOAT2, 12, 0},
	{RVA_ATTRIB2, RVET_UBYTE4N, 32, 0},
	{RVA_ATTRIB3, RVET_FLOAT3, 20, 0},
};

// The delegate is given this section's address, so a section has to stay where it was constructed;
// that is why copying is deleted.
mxGroupSection_s::mxGroupSection_s()
	: filterDelegate(&zoxRender::Delegate(), zoxRenderEvents::OnFilterChange, this, &mxGroupSection_s::OnFilterChange) {
}

mxGroupSection_s::~mxGroupSection_s() = default;

// Uses the same clamp and filter choice as mxTextures_c::Load, so a switched texture samples like
// one loaded under the new setting. Sections that share a texture repeat the same change, which
// does no harm.
void mxGroupSection_s::OnFilterChange(bool& nearest) {
	if (!texture.IsValid()) {
		return;
	}
	const rhiTexFilterMode_t filter = nearest ? RTFM_FONT_NEAREST : RTFM_ANISOTROPIC;
	texture->SetModes(RTCM_CLAMP_TO_EDGE, filter);
	if (zoxRHITexture* device = texture->GetRHITexture()) {
		device->ChangeParameters(RTCM_CLAMP_TO_EDGE, filter);
	}
}

zoxMorvaneMXRenderResource::zoxMorvaneMXRenderResource(const char* fileName) : m_fileName(fileName) {}

zoxMorvaneMXRenderResource::~zoxMorvaneMXRenderResource() {
	OnRelease();
	m_animSequences.Empty();
	m_spotFxInfo.Empty();
	m_spotFx.Empty();
	m_firePoints.Empty();
	// The texture animations inside the groups point to m_animSequences, which is declared after
	// m_groups and so destroyed before it. Emptying the groups here lets the animations go while
	// that member still exists.
	m_groups.Empty();
}

namespace {

// Texture sizes for the reader. The first read loads each texture number it
// is asked for once, through the texture manager; a second read answers from
// the sections' kept textures.
class mxTextures_c final : public zoxMorvaneMXTextureSizes {
public:
	mxTextures_c(const zoxStr& modelPath, zoxStaticArray<mxGroup_s>& groups, bool secondRead)
		: m_folder(zoxMorvaneMXFile::TextureFolder(modelPath)), m_groups(groups), m_bSecondRead(secondRead) {}

	// Leaves width and height as the caller set them when there is no texture or it has no size,
	// so the reader's default stands.
	void Size(uint32_t group, uint32_t list, uint32_t section, uint32_t textureIndex, int32_t& width,
		int32_t& height) override {
		const zoxTextureRenderResource* texture = nullptr;
		if (m_bSecondRead) {
			// The file may have changed since the first read, and Apply compares the structures
			// only after the reader has finished. Until then the section numbers may lie outside
			// the existing groups.
			if (group < m_groups.Length() && list < m_groups[group].texGroupList.Length() &&
				section < m_groups[group].texGroupList[list].textureGroup.Length()) {
				texture = m_groups[group].texGroupList[list].textureGroup[section].texture.Get();
			}
		} else {
			texture = Load(textureIndex).Get();
		}
		if (texture && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
			width = texture->GetWidth();
			height = texture->GetHeight();
		}
	}

	// Loads a texture on its first request and answers later ones from the table. The number must
	// already be clamped to the names. The reference points into a growing array, so use or copy
	// it before the next call.
	zoxTexturePtr& Load(uint32_t textureIndex) {
		// Both arrays grow together: asking an empty table for number 3 adds entries 0 to 3, of
		// which only number 3 is then loaded.
		while (m_textures.Length() <= textureIndex) {
			m_textures.Add(zoxTexturePtr());
			m_asked.Add(0);
		}
		if (!m_asked[textureIndex] && zoxRender::cTextureManager) {
			// Marked before the load, so a texture that fails is not tried again for each section
			// using it. Without a texture manager the mark stays clear.
			m_asked[textureIndex] = 1;
			m_textures[textureIndex] = zoxRender::cTextureManager->LoadTextureFromFile(
				zoxMorvaneMXFile::TexturePath(m_folder, m_names ? (*m_names)[textureIndex] : zoxStr()),
				RTCM_CLAMP_TO_EDGE, zoxMorvaneGame::NearestFiltering() ? RTFM_FONT_NEAREST : RTFM_ANISOTROPIC);
		}
		return m_textures[textureIndex];
	}

	// The file's names, known once the reader has read them.
	const std::vector<zoxStr>* m_names = nullptr;

private:
	zoxStr m_folder;
	zoxStaticArray<mxGroup_s>& m_groups;
	bool m_bSecondRead;
	zoxArray<zoxTexturePtr> m_textures;
	zoxArray<uint8_t> m_asked;
};

// The reader hands over the names before it asks for sizes: a texture
// source bound to the contents it fills.
class mxBoundTextures_c final : public zoxMorvaneMXTextureSizes {
public:
	// Keeps references only; the texture source and the contents must both outlive this object.
	mxBoundTextures_c(mxTextures_c& textures, const mxFileContents_s& contents)
		: m_textures(textures), m_contents(contents) {}
	void Size(uint32_t group, uint32_t list, uint32_t section, uint32_t textureIndex, int32_t& width,
		int32_t& height) override {
		// Set at each request, because the names are filled in by the same Read call that asks for
		// the sizes.
		m_textures.m_names = &m_contents.textureNames;
		m_textures.Size(group, list, section, textureIndex, width, height);
	}

private:
	mxTextures_c& m_textures;
	const mxFileContents_s& m_contents;
};

zoxRHIBuffer* MakeVertexBuffer(zoxArray<mxVtx_s>& vertices) {
	return zoxRHI::cState ? zoxRHI::cState->AllocateVertexBuffer(vertices.Data(), vertices.Length(), sizeof(mxVtx_s),
		RBOU_DYNAMIC) : nullptr;
}

template <typename Item>
void Take(zoxArray<Item>& to, std::vector<Item>& from) {
	to.Empty();
	// One more than needed, so an empty list still asks for room for one item.
	to.Reallocate(static_cast<uint32_t>(from.size()) + 1);
	for (Item& item : from) {
		to.Add(item);
	}
}

}

void zoxMorvaneMXRenderResource::GameThreadInit() {
	// The file and its pictures are read and decoded here, where the model
	// is loaded, and not in the render command that makes the buffers: the
	// main thread would otherwise stop drawing for every model of a level.
	// Without a device nothing would use the read (the level tools load
	// levels headless); the renderer's start reads the file then.
	if (DeviceIsUp() && !IsInitialised() && m_groups.Length() == 0 && m_readAhead == READ_NONE) {
		// Held on the heap because it has to survive until OnRHIInit runs, possibly on another
		// thread.
		auto read = std::make_unique<read_s>();
		if (ReadFile(*read)) {
			m_pRead = std::move(read);
			m_readAhead = READ_READY;
		} else {
			// Remembered so that OnRHIInit neither opens the file again nor repeats the warning.
			m_readAhead = READ_FAILED;
		}
	}
	// Comes last: the base class records the command that runs OnRHIInit, and m_pRead and
	// m_readAhead must be complete by then.
	zoxRenderResourceRefCounted<zoxRenderResource>::GameThreadInit();
}

void zoxMorvaneMXRenderResource::OnRHIInit() {
	// Taken and cleared at once, so a read ahead serves one OnRHIInit and the next, after a device
	// restart, goes to the file.
	const readAhead_e readAhead = m_readAhead;
	m_readAhead = READ_NONE;
	if (readAhead == READ_READY) {
		// Moved into a local so that what Build leaves of the read is freed on return.
		const std::unique_ptr<read_s> read = std::move(m_pRead);
		Build(*read);
		return;
	}
	if (readAhead == READ_FAILED) {
		// Warned when it was read.
		return;
	}
	// A device restart reads the file again into the same structure.
	read_s read;
	if (ReadFile(read)) {
		Build(read);
	}
}

// Offers the copies of the file to the accept callback, which runs the reader on each until one is
// accepted. The outcome of the last copy tried stays in attempt and decides the warning and the
// return value.
bool zoxMorvaneMXRenderResource::ReadFile(read_s& read) {
	if (!zox::cPakFiles) {
		zoxPlatform::Warn("zoxMorvaneMXRenderResource::OnRHIInit - Unable to open %s\n", m_fileName.c_str());
		return false;
	}
	// Judged by the groups present, so a model whose file held no groups counts as a first read
	// again.
	read.secondRead = m_groups.Length() != 0;
	// A mod's copy the reader refuses gives way to the game's own beneath
	// it, the mod named; each copy is read afresh.
	struct attempt_s {
		// Travels through the callback's void pointer, since accept captures nothing.
		zoxMorvaneMXRenderResource& resource;
		read_s& read;
		std::optional<mxTextures_c> textures;
		std::optional<mxBoundTextures_c> sizes;
		mxResult_e result = MX_OK;
		zoxStr error;
	} attempt{*this, read, std::nullopt, std::nullopt, MX_OK, zoxStr()};
	const auto accept = [](const uint8_t* bytes, uint64_t length, void* context, zoxStr& why) {
		attempt_s& at = *static_cast<attempt_s*>(context);
		// Contents, textures and error start afresh for each copy, so nothing of a refused one
		// reaches the next. The size source refers to the texture source and is therefore dropped
		// before that is replaced.
		at.read.file = mxFileContents_s{};
		at.sizes.reset();
		at.textures.emplace(at.resource.m_fileName, at.resource.m_groups, at.read.secondRead);
		at.sizes.emplace(*at.textures, at.read.file);
		at.error = zoxStr();
		at.result = zoxMorvaneMXFile::Read(bytes, static_cast<size_t>(length), at.resource.m_fileName.c_str(),
			&*at.sizes, at.read.file, at.error);
		if (at.result == MX_OK) {
			return true;
		}
		why = at.result == MX_INCOMPATIBLE ? zoxStr("an incompatible MX file") : at.error;
		return false;
	};
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles->OpenFirstUsableCopy(m_fileName.c_str(), &data, hb_auto, accept, &attempt);
	// Freed whatever the outcome; the code below uses only the parsed contents.
	if (data) {
		zoxFree(data);
	}
	// No texture source means accept never ran, so no copy was opened. This has to be tested
	// before the result, which starts as MX_OK and would let the dereference below go ahead on an
	// empty optional.
	if (size == zoxPakFile::nosize && !attempt.textures) {
		zoxPlatform::Warn("zoxMorvaneMXRenderResource::OnRHIInit - Unable to open %s\n", m_fileName.c_str());
		return false;
	}
	if (attempt.result == MX_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneMXRenderResource::OnRHIInit - Incompatible MX file %s\n", m_fileName.c_str());
		return false;
	}
	if (attempt.result != MX_OK) {
		zoxPlatform::Warn("zoxMorvaneMXRenderResource::OnRHIInit - %s\n", attempt.error.c_str());
		return false;
	}
	mxTextures_c& textures = *attempt.textures;
	if (!read.secondRead) {
		// Sections take their textures from the first read only.
		for (const mxFileGroup_s& group : read.file.groups) {
			for (const mxFileList_s& list : group.lists) {
				for (const mxFileSection_s& section : list.sections) {
					// Flattened in the order group, list, section, which Build walks again to hand
					// them out. Numbers the reader already asked for come from the table.
					read.sectionTextures.push_back(textures.Load(section.textureIndex));
				}
			}
		}
	}
	return true;
}

void zoxMorvaneMXRenderResource::Build(read_s& read) {
	mxFileContents_s& file = read.file;
	if (!read.secondRead) {
		// Runs on across lists and groups: if the first list has two sections, the second list
		// starts at texture 2.
		size_t next = 0;
		m_groups.Init(file.groups.size());
		for (uint32_t g = 0; g < file.groups.size(); ++g) {
			mxGroup_s& group = m_groups[g];
			group.texGroupList.Init(file.groups[g].lists.size());
			for (uint32_t j = 0; j < file.groups[g].lists.size(); ++j) {
				const std::vector<mxFileSection_s>& sections = file.groups[g].lists[j].sections;
				group.texGroupList[j].textureGroup.Init(sections.size());
				for (uint32_t s = 0; s < sections.size(); ++s) {
					zoxTexturePtr& texture = read.sectionTextures[next++];
					mxGroupSection_s& section = group.texGroupList[j].textureGroup[s];
					if (section.texture.Get() != texture.Get()) {
						section.texture = texture;
					}
				}
			}
		}
	}
	if (!Apply(file, read.secondRead)) {
		zoxPlatform::Warn("zoxMorvaneMXRenderResource::OnRHIInit - %s: the structure differs from the first read\n",
			m_fileName.c_str());
		m_bLoaded = false;
	}
}

// Compares the counts of groups, lists and sections before the first write, so a refused file
// leaves the resource's groups as they were. Vertex and index counts may differ, as their arrays
// and buffers are replaced. The contents are moved from and must not be used afterwards.
bool zoxMorvaneMXRenderResource::Apply(mxFileContents_s& file, bool secondRead) {
	if (secondRead) {
		if (m_groups.Length() != file.groups.size()) {
			return false;
		}
		for (uint32_t g = 0; g < file.groups.size(); ++g) {
			if (m_groups[g].texGroupList.Length() != file.groups[g].lists.size()) {
				return false;
			}
			for (uint32_t j = 0; j < file.groups[g].lists.size(); ++j) {
				if (m_groups[g].texGroupList[j].textureGroup.Length() != file.groups[g].lists[j].sections.size()) {
					return false;
				}
			}
		}
	}
	m_bounds = file.bounds;
	for (uint32_t g = 0; g < file.groups.size(); ++g) {
		mxFileGroup_s& read = file.groups[g];
		mxGroup_s& group = m_groups[g];
		group.groupIndex = g;
		group.renderFlags = read.renderFlags;
		// Must precede the lighting arrays and buffers below, which take their length and data
		// from group.vertices.
		group.vertices = std::move(read.vertices);
		for (uint32_t j = 0; j < read.lists.size(); ++j) {
			for (uint32_t s = 0; s < read.lists[j].sections.size(); ++s) {
				const mxFileSection_s& from = read.lists[j].sections[s];
				mxGroupSection_s& section = group.texGroupList[j].textureGroup[s];
				section.firstIndex = from.firstIndex;
				section.indexCount = from.indexCount;
				section.flags = from.flags;
			}
		}
		for (zoxStaticArray<mxLightSum_s>& lighting : group.lighting) {
			lighting.Init(group.vertices.Length());
		}
		group.vertexBuffer = MakeVertexBuffer(group.vertices);
		group.indexBuffer = zoxRHI::cState ? zoxRHI::cState->AllocateIndexBuffer(read.indices.Data(),
			read.indices.Length(), 2, RBOU_DYNAMIC) : nullptr;
	}
	if (file.animated) {
		m_bAnimated = true;
		for (uint32_t g = 0; g < file.groups.size(); ++g) {
			mxGroup_s& group = m_groups[g];
			// Starts as a copy of the unanimated vertices, so the buffer holds a valid pose before
			// the first Animate.
			group.animVertexBuffer = MakeVertexBuffer(group.vertices);
			group.frames.Init(file.groups[g].frames.size());
			for (uint32_t f = 0; f < file.groups[g].frames.size(); ++f) {
				group.frames[f] = std::move(file.groups[g].frames[f]);
			}
		}
	}
	if (file.hasSequences) {
		m_animSequences.Init(file.sequences.size());
		for (uint32_t q = 0; q < file.sequences.size(); ++q) {
			for (const uint16_t word : file.sequences[q]) {
				m_animSequences[q].Add(word);
			}
		}
		for (uint32_t g = 0; g < file.groups.size(); ++g) {
			for (uint32_t j = 0; j < file.groups[g].lists.size(); ++j) {
				mxFileList_s& list = file.groups[g].lists[j];
				if (list.polyAnims.empty()) {
					continue;
				}
				zoxStaticArray<zoxMorvanePolyAnim>& anims = m_groups[g].texGroupList[j].polyAnims;
				anims.Init(list.polyAnims.size());
				for (uint32_t a = 0; a < list.polyAnims.size(); ++a) {
					mxFilePolyAnim_s& from = list.polyAnims[a];
					zoxMorvanePolyAnim& anim = anims[a];
					// A device restart passes here too, so the texture animations then begin again
					// from their first position.
					anim.m_dwState = 1;
					anim.m_fTimer = 0.0f;
					anim.m_fDelay = 0.0f;
					anim.m_iPosition = 0;
					anim.m_dwFrame = 0;
					anim.m_iTriggerMod = -1;
					anim.m_dwTextureGroup = 0;
					anim.m_dwSequence = from.record.sequence;
					anim.m_dwNumFrames = from.record.frameCount;
					anim.m_dwFirstVertex = list.firstVertex;
					anim.m_vertexIndices.Swap(from.record.vertexIndices);
					anim.m_frameCoords.Swap(from.record.frameCoords);
					// The length is the destination's, while the source has 32 bytes; m_reserved
					// must not grow beyond that.
					std::memcpy(anim.m_reserved, from.reserved, sizeof(anim.m_reserved));
					// Points to this resource's own table, so the animations must not outlive the
					// resource.
					anim.m_pAnimSequences = &m_animSequences;
				}
			}
		}
	}
	if (file.hasEffects) {
		Take(m_firePoints, file.firePoints);
		Take(m_spotFx, file.spotFx);
	}
	m_bLoaded = true;
	return true;
}

// Leaves m_bAnimated set. With the frames gone, FrameCount answers 0 and both Animate methods skip
// the groups until the next OnRHIInit.
void zoxMorvaneMXRenderResource::OnRHIRelease() {
	for (uint64_t g = 0; g < m_groups.Length(); ++g) {
		mxGroup_s& group = m_groups[g];
		group.indexBuffer = nullptr;
		group.vertexBuffer = nullptr;
		group.animVertexBuffer = nullptr;
		group.frames.Empty();
	}
	m_firePoints.Empty();
	m_spotFx.Empty();
}

uint32_t zoxMorvaneMXRenderResource::FrameCount() const {
	// The first group's count stands for the whole model.
	return m_bAnimated && m_groups.Length() != 0 ? static_cast<uint32_t>(m_groups[0].frames.Length()) : 0;
}

void zoxMorvaneMXRenderResource::Animate(int a, int b, float t) {
	if (!m_bAnimated) {
		return;
	}
	for (uint64_t g = 0; g < m_groups.Length(); ++g) {
		mxGroup_s& group = m_groups[g];
		const uint32_t count = static_cast<uint32_t>(group.frames.Length());
		// Also keeps count - 1 from wrapping round to a huge last frame.
		if (count == 0) {
			continue;
		}
		const uint32_t last = count - 1;
		// The cast turns a negative number into a very large one, so a single comparison handles
		// both ends: with 10 frames, -1 and 12 both become 9.
		const uint32_t frameA = static_cast<uint32_t>(a) > last ? last : static_cast<uint32_t>(a);
		const uint32_t frameB = static_cast<uint32_t>(b) > last ? last : static_cast<uint32_t>(b);
		AnimateVertexGroup(group, frameA, frameB, t);
	}
}

void zoxMorvaneMXRenderResource::Animate(float x) {
	if (!m_bAnimated) {
		return;
	}
	const float whole = std::floor(x);
	for (uint64_t g = 0; g < m_groups.Length(); ++g) {
		mxGroup_s& group = m_groups[g];
		const uint32_t count = static_cast<uint32_t>(group.frames.Length());
		if (count == 0) {
			continue;
		}
		// With 4 frames, x = 7.25 gives frame 3, then frame 0 as the next, blended by 0.25, so the
		// animation loops without a gap.
		const uint32_t current = static_cast<uint32_t>(static_cast<int64_t>(whole)) % count;
		const uint32_t next = current + 1 >= count ? 0 : current + 1;
		AnimateVertexGroup(group, current, next, x - whole);
	}
}

void zoxMorvaneMXRenderResource::AnimateVertexGroup(mxGroup_s& group, uint32_t frameA, uint32_t frameB, float t) {
	if (!group.animVertexBuffer.IsValid() || frameA >= group.frames.Length() || frameB >= group.frames.Length()) {
		return;
	}
	const zoxArray<mxaVertex_s>& from = group.frames[frameA];
	const zoxArray<mxaVertex_s>& to = group.frames[frameB];
	// The shortest of both frames and the buffer, so no index runs past any of the three.
	uint32_t count = from.Length() < to.Length() ? from.Length() : to.Length();
	count = count < group.vertices.Length() ? count : group.vertices.Length();
	auto* mapped = static_cast<mxVtx_s*>(
		group.animVertexBuffer->Map(RBAT_WRITE_ONLY, true, group.vertices.Length() * sizeof(mxVtx_s), 0));
	if (!mapped) {
		return;
	}
	// Truncates instead of rounding: from 0 to 255 at t = 0.5 gives 127.5, stored as 127.
	const auto channel = [t](uint8_t src, uint8_t dst) {
		const float a = static_cast<float>(src) / 255.0f;
		const float b = static_cast<float>(dst) / 255.0f;
		return static_cast<uint8_t>(static_cast<int>(((b - a) * t + a) * 255.0f));
	};
	for (uint32_t i = 0; i < count; ++i) {
		const mxaVertex_s& src = from[i];
		const mxVtx_s& dst = to[i].vertex;
		// Fields without a blend flag keep frame A's value for the whole step and change only when
		// the next frame becomes frame A.
		mxVtx_s out = src.vertex;
		if (src.animFlags & mxaVertex_s::BLEND_POSITION) {
			out.x = src.vertex.x + (dst.x - src.vertex.x) * t;
			out.y = src.vertex.y + (dst.y - src.vertex.y) * t;
			out.z = src.vertex.z + (dst.z - src.vertex.z) * t;
		}
		if (src.animFlags & mxaVertex_s::BLEND_COLOR) {
			out.color.r = channel(src.vertex.color.r, dst.color.r);
			out.color.g = channel(src.vertex.color.g, dst.color.g);
			out.color.b = channel(src.vertex.color.b, dst.color.b);
			out.color.a = channel(src.vertex.color.a, dst.color.a);
		}
		if (src.animFlags & mxaVertex_s::BLEND_TEXCOORDS) {
			out.u = src.vertex.u + (dst.u - src.vertex.u) * t;
			out.v = src.vertex.v + (dst.v - src.vertex.v) * t;
		}
		// Normals are not blended but taken from frame B at once, whatever t and the flags say.
		out.nx = dst.nx;
		out.ny = dst.ny;
		out.nz = dst.nz;
		// Stored in one go from a local, because the buffer is mapped for writing only and must
		// not be read back.
		mapped[i] = out;
	}
	group.animVertexBuffer->UnMap();
}
