/*
 * Checks how zoxParticleDrawer turns particles into instance records and those into draws. The
 * earlier tests pass one particle at a time through AddParticle and read the matrix and colour of
 * its record. The later ones fill the list, call DrawFxParticles and read the draws from the
 * recording RHI, or the bound program names from binds. The eye stands at the origin and the
 * particles are placed along +y, so a particle's y is its distance. Each test swaps the global
 * shader manager for a fake one and puts the old one back at the end.
 */
#include "game/effects/particles/zoxParticleDrawer.h"

#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtilsFakes.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxSpriteManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "support/ProgramPerNameShaders.h"
#include "support/FakeNetwork.h"
#include "support/UnmanagedResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A program that notes its name when it is bound.
class NamedProgram final : public zoxRHIShader {
public:
	NamedProgram(std::string name, std::vector<std::string>& binds) : m_name(std::move(name)), m_binds(binds) {}
	bool Bind() override {
		m_binds.push_back(m_name);
		return false;
	}

private:
	std::string m_name;
	std::vector<std::string>& m_binds;
};

class ParticleDrawerTest : public ::testing::Test {
protected:
	ParticleDrawerTest() : rhi(640, 480) {}

	void SetUp() override {
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		// Kept for TearDown: shaders is a member of the fixture and dies with it, so the global
		// must not go on pointing at it.
		previousShaders = zoxRHI::cShaders;
		zoxRHI::cShaders = &shaders;
		zoxShader::ReloadShaders();
		// One 64 x 32 frame at the corner of a sheet.
		sheet.sprites.Add(spriteInfo_t{0, 0, 0, 64, 32, 0, 0.0f, 0.5f, 0.0f, 0.25f});
		info.sprite = &sheet;
		info.extraScale = 1.0f;
		// Type 4 still has full alpha at 3999 of 4000, as the visibility test checks, so distance
		// does not disturb the alpha in the other tests.
		info.visibilityType = 4;
		view.m_vOrigin = zoxVec3();
		view.m_qRotation = zoxQuat(0.0f, 0.0f, 0.0f, 1.0f);
		view.SetWidthHeight(640.0f, 480.0f);
		view.SetFOV(47.5f);
		// The rows of the visibility test are measured against this far distance.
		view.m_fZFar = 4000.0f;
		view.SetupMatrices();
	}
	void TearDown() override {
		// Some entries are locals of a test body and are already gone by now, so the particles
		// drop their pointers to them before they are released.
		for (zoxRefCountPtr<zoxParticle>& particle : particles) {
			particle->m_pInfo = nullptr;
		}
		particles.clear();
		zoxRHI::cShaders = previousShaders;
		zoxShader::ReloadShaders();
		// One test forces other families, and the setting is global, so the next test would
		// otherwise start without the CPU path.
		r_rhirenderfamily.Force("opengl");
	}

	// Without an entry the particle points at the shared info, so a later change to info reaches
	// it too. The returned reference stays good as particles grows, because the vector holds
	// counted pointers and not the particles themselves.
	zoxParticle& Particle(const zoxVec3& origin, const particleFx_s* entry = nullptr) {
		zoxParticle* particle = new zoxParticle();
		particles.emplace_back(particle);
		particle->m_pInfo = entry ? entry : &info;
		particle->m_vOrigin = origin;
		particle->m_vScale = zoxVec3(1.0f, 1.0f, 1.0f);
		particle->m_alignment = -3;
		particle->m_life = 100.0f;
		// A negative delay lets the particle be drawn at once; the start delay test sets 3 instead
		// and gets no record.
		particle->m_delayTime = -1.0f;
		particle->m_whiteColor = zoxVec4(1.0f, 1.0f, 1.0f, 1.0f);
		return *particle;
	}

	// The one record a particle gives in a fresh list.
	const zoxParticleDrawer::particleInstanceList_s* Record(zoxParticle& particle) {
		// The result points into list, so it is good only until the next call empties it. A
		// particle that is not to be drawn gives null.
		list.Empty();
		trails.Empty();
		zoxParticleDrawer::AddParticle(view, list, trails, particle);
		return list.GetHead() ? list.GetHead()->Get() : nullptr;
	}

	ScopedRecordingRHI rhi;
	ScopedFakeNetwork network;
	// Must stay above shaders, which is built from it: the programs keep a reference to this
	// vector, and members are destroyed in reverse order.
	std::vector<std::string> binds;
	ProgramPerNameShaders<NamedProgram> shaders{binds};
	zoxRHIShaderManager* previousShaders = nullptr;
	UnmanagedResource<zoxTextureRenderResource> sheetPicture;
	sprite_s sheet;
	particleFx_s info;
	zoxRenderView view;
	zoxParticleDrawer::instanceList_t list;
	zoxParticleDrawer::trailList_t trails;
	std::vector<zoxRefCountPtr<zoxParticle>> particles;
};

TEST_F(ParticleDrawerTest, AFrameSixtyFourPixelsWideIsAQuadOfHalfWidthPointSixFourTimesTheExtraScale) {
	const float extras[] = {1.0f, 2.0f, 0.5f};
	for (float extra : extras) {
		SCOPED_TRACE(testing::Message() << "extraScale " << extra);
		info.extraScale = extra;
		const zoxParticleDrawer::particleInstanceList_s* record = Record(Particle(zoxVec3(0.0f, 500.0f, 0.0f)));
		ASSERT_NE(record, nullptr);
		const zoxMatrix& m = record->instance.matrix;
		// Row 0 is the half width, since the corners sit at plus or minus 1: 64 pixels give 0.64,
		// a hundredth of a unit per pixel, and an extra scale of 2 gives 1.28.
		EXPECT_NEAR(std::sqrt(m.GetRow(0).UnitSq()), 0.64f * extra, 1e-3f * extra) << "the quad's corners sit at plus or minus 1";
		EXPECT_NEAR(std::sqrt(m.GetRow(2).UnitSq()), 0.32f * extra, 1e-3f * extra) << "and its 32-pixel height";
		EXPECT_NEAR((m.GetTranslation() - zoxVec3(0.0f, 500.0f, 0.0f)).Unit(), 0.0f, 1e-3f);
	}
}

TEST_F(ParticleDrawerTest, OffsetToCameraPullsTheQuadTowardTheEye) {
	struct row_s {
		float distance;
		float pull;
	};
	// The rows fit a pull of the distance less 110, held between 32 and 128. At 238 that is
	// exactly 128 and at 150 it is 40; at 100 it would be -10, so the lower bound of 32 applies.
	const row_s rows[] = {{300.0f, 128.0f}, {238.0f, 128.0f}, {150.0f, 40.0f}, {100.0f, 32.0f}};
	info.bOffsetToCamera = true;
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "at " << row.distance);
		const zoxParticleDrawer::particleInstanceList_s* record = Record(Particle(zoxVec3(0.0f, row.distance, 0.0f)));
		ASSERT_NE(record, nullptr);
		// The engine's fast square root measures the distance to within a few tenths.
		EXPECT_NEAR(record->instance.matrix.GetTranslation().y, row.distance - row.pull, 0.3f);
	}
}

// Type 1 is full at half the far distance and fades both ways: about half at 1000, nothing at
// 3999. Types 0 and 2 are down to half 400 and 200 units short of the far distance, and type 4 has
// not faded at 3999.
TEST_F(ParticleDrawerTest, VisibilityTypesFadeTheAlphaWithDistance) {
	struct row_s {
		int32_t type;
		float distance;
		uint8_t alpha;
	};
	// Far distance 4000.
	const row_s rows[] = {
		{1, 2000.0f, 255},
		{1, 1000.0f, 127},
		{1, 3999.0f, 0},
		{0, 1000.0f, 255},
		{0, 3600.0f, 127},
		{2, 3800.0f, 127},
		{4, 3999.0f, 255},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "type " << row.type << " at " << row.distance);
		info.visibilityType = row.type;
		const zoxParticleDrawer::particleInstanceList_s* record = Record(Particle(zoxVec3(0.0f, row.distance, 0.0f)));
		ASSERT_NE(record, nullptr);
		EXPECT_NEAR(record->instance.colour[3], row.alpha, 1);
	}
}

// A wild value upstream (a damaged demo's input) can leave a colour that
// is no number: its byte is 0, never a conversion of a NaN.
TEST_F(ParticleDrawerTest, ColoursOutsideZeroToOneOrNotNumbersBecomeTheNearestByte) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct row_s {
		float value;
		uint8_t byte;
	};
	// Half of 255 is 127.5 and the byte expected is 127, so the fraction is dropped and not
	// rounded up.
	const row_s rows[] = {
		{nan, 0}, {-nan, 0}, {1e30f, 255}, {-2.0f, 0}, {0.5f, 127}, {1.0f, 255},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "colour " << row.value);
		zoxParticle& particle = Particle(zoxVec3(0.0f, 500.0f, 0.0f));
		particle.m_whiteColor = zoxVec4(row.value, row.value, row.value, 1.0f);
		const zoxParticleDrawer::particleInstanceList_s* record = Record(particle);
		ASSERT_NE(record, nullptr);
		for (int32_t channel = 0; channel < 3; ++channel) {
			EXPECT_EQ(record->instance.colour[channel], row.byte) << "channel " << channel;
		}
	}
}

TEST_F(ParticleDrawerTest, ASpriteTheEyeIsInsideHasNoRecordAndFadesInAsItMovesAway) {
	// The 64 x 32 frame's corners reach sqrt(0.64^2 + 0.32^2) from its middle.
	const float reach = std::sqrt(0.64f * 0.64f + 0.32f * 0.32f);
	struct row_s {
		float reaches; // from the eye
		bool drawn;
		uint8_t alpha;
	};
	// With a reach of about 0.716, the alphas fit the square of (reaches - 1) / 2: two reaches
	// give 0.25, or 63, and three give 1, or 255. The last row divides by reach to stand exactly
	// 100 units away.
	const row_s rows[] = {
		{0.0f, false, 0},
		{0.9f, false, 0},
		{2.0f, true, 63},
		{3.0f, true, 255},
		{100.0f / reach, true, 255},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << row.reaches << " reaches from the eye");
		const zoxParticleDrawer::particleInstanceList_s* record =
			Record(Particle(zoxVec3(0.0f, row.reaches * reach, 0.0f)));
		ASSERT_EQ(record != nullptr, row.drawn);
		if (record) {
			EXPECT_NEAR(record->instance.colour[3], row.alpha, 2);
		}
	}
}

TEST_F(ParticleDrawerTest, NoRecordBeforeTheStartDelayNorForAnInvisibleType) {
	zoxParticle& waiting = Particle(zoxVec3(0.0f, 100.0f, 0.0f));
	waiting.m_delayTime = 3.0f;
	EXPECT_EQ(Record(waiting), nullptr);
	info.visibilityType = 3;
	EXPECT_EQ(Record(Particle(zoxVec3(0.0f, 100.0f, 0.0f))), nullptr);
}

TEST_F(ParticleDrawerTest, RunsBreakOnTextureOrDepthAndAdditiveFlagsDoNot) {
	UnmanagedResource<zoxTextureRenderResource> otherPicture;
	sprite_s otherSheet;
	otherSheet.sprites.Add(spriteInfo_t{0, 0, 0, 64, 32, 0, 0.0f, 0.5f, 0.0f, 0.25f});
	// The two sheets need different textures here, or the texture row would have nothing to break
	// on.
	otherSheet.texture = otherPicture.Get();
	sheet.texture = sheetPicture.Get();
	// Each copy differs from info in one setting, so a break in a row can come only from that
	// setting.
	particleFx_s additive = info;
	additive.bAdditive = true;
	particleFx_s depthTested = info;
	depthTested.bDepthBuffer = true;
	particleFx_s otherTexture = info;
	otherTexture.sprite = &otherSheet;

	struct row_s {
		const char* label;
		std::vector<const particleFx_s*> entries;
		uint32_t runs;
	};
	// The odd entry stands in the middle where a return to the first one matters: with textures A,
	// B, A the back-to-front order keeps the two A particles apart, which makes three runs and not
	// two.
	const row_s rows[] = {
		{"additive flags differ", {&info, &additive, &info}, 1},
		{"depth settings differ", {&info, &depthTested}, 2},
		{"textures differ", {&info, &otherTexture, &info}, 3},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.label);
		list.Empty();
		float distance = 1000.0f;
		for (const particleFx_s* entry : row.entries) {
			// Farthest first already, so the sort keeps this order.
			zoxParticleDrawer::AddParticle(view, list, trails, Particle(zoxVec3(0.0f, distance, 0.0f), entry));
			distance -= 100.0f;
		}
		rhi.state.draws.clear();
		zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
		EXPECT_EQ(zoxParticleDrawer::LastRunCount(), row.runs);
		EXPECT_EQ(rhi.state.draws.size(), row.runs) << "one draw per run on the CPU path";
		size_t vertices = 0;
		for (const recordedDraw_s& draw : rhi.state.draws) {
			vertices += draw.vertices.size();
		}
		EXPECT_EQ(vertices, row.entries.size() * 6) << "two triangles per particle";
	}
}

TEST_F(ParticleDrawerTest, BackToFrontWhateverTheListOrder) {
	const float distances[] = {200.0f, 900.0f, 500.0f};
	for (float distance : distances) {
		zoxParticleDrawer::AddParticle(view, list, trails, Particle(zoxVec3(0.0f, distance, 0.0f)));
	}
	rhi.state.draws.clear();
	zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
	ASSERT_EQ(rhi.state.draws.size(), 1u);
	const std::vector<drawnVertex_s>& drawn = rhi.state.draws[0].vertices;
	ASSERT_EQ(drawn.size(), 18u);
	// Each quad takes six vertices, so 0, 6 and 12 start the three quads. A corner lies at most
	// 0.72 from its particle's middle, so its y is within the tolerance of 1 whichever corner
	// comes first.
	EXPECT_NEAR(drawn[0].y, 900.0f, 1.0f);
	EXPECT_NEAR(drawn[6].y, 500.0f, 1.0f);
	EXPECT_NEAR(drawn[12].y, 200.0f, 1.0f);
}

TEST_F(ParticleDrawerTest, EveryCallMovesTheRingOnEvenWithoutAProgram) {
	zoxParticleDrawer::AddParticle(view, list, trails, Particle(zoxVec3(0.0f, 300.0f, 0.0f)));
	// Only the difference is checked, since the count is static and earlier tests may have moved
	// it.
	const uint32_t before = zoxParticleDrawer::ActiveBufferFrame();
	zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
	shaders.programs["progs/particle"]->m_bLinkFailed = true;
	// Drops the draws of the first call, so that the empty list below speaks for the call without
	// a linked program alone.
	rhi.state.draws.clear();
	zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
	shaders.programs["progs/particle"]->m_bLinkFailed = false;
	EXPECT_EQ(zoxParticleDrawer::ActiveBufferFrame(), before + 2);
	EXPECT_TRUE(rhi.state.draws.empty());
	EXPECT_EQ(rhi.state.calls.back(), "SetDepthMask 1") << "the state is put back";
}


TEST_F(ParticleDrawerTest, TheOpenGLFamilyBuildsQuadsOnTheCPUAndAnyOtherDrawsInstances) {
	struct row_s {
		const char* family;
		bool instancing;
		size_t batchDraws;
	};
	// The name is compared with its case: "OpenGL" counts as another family and draws instances,
	// which leave no batched draw in the record.
	const row_s rows[] = {{"opengl", false, 1}, {"OpenGL", true, 0}, {"vulkan", true, 0}};
	zoxParticleDrawer::AddParticle(view, list, trails, Particle(zoxVec3(0.0f, 300.0f, 0.0f)));
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.family);
		r_rhirenderfamily.Force(row.family);
		EXPECT_EQ(zoxParticleDrawer::SupportsInstancing(), row.instancing);
		rhi.state.draws.clear();
		zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
		EXPECT_EQ(rhi.state.draws.size(), row.batchDraws) << "quads through the batched vertices";
	}
}

TEST_F(ParticleDrawerTest, RunsWithoutSoftnessDrawWithTheHardProgramWhileItLinks) {
	struct row_s {
		float softness;
		bool hardLinkFailed;
		const char* program;
	};
	// No softness picks the hard program and a softness of 1 the general one. In the last row the
	// hard program has not linked, so the general one stands in and the particle is still drawn.
	const row_s rows[] = {
		{0.0f, false, "progs/particle_hard"},
		{1.0f, false, "progs/particle"},
		{0.0f, true, "progs/particle"},
	};
	particleFx_s soft = info;
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.program);
		soft.softness = row.softness;
		list.Empty();
		zoxParticleDrawer::AddParticle(view, list, trails, Particle(zoxVec3(0.0f, 300.0f, 0.0f), &soft));
		shaders.programs["progs/particle_hard"]->m_bLinkFailed = row.hardLinkFailed;
		// Emptied right before the draw, because the check wants exactly one name: binding both
		// programs in one draw would fail it.
		binds.clear();
		rhi.state.draws.clear();
		zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
		shaders.programs["progs/particle_hard"]->m_bLinkFailed = false;
		EXPECT_EQ(rhi.state.draws.size(), 1u);
		EXPECT_EQ(binds, std::vector<std::string>{row.program});
	}
}

}
