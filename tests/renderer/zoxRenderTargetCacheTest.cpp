// The render-target cache on a fake render state: which requests get an
// earlier object back, what a reused target keeps, how long an unused entry
// lives, and what a restart or a refusing device leaves behind.
#include "renderer/zoxRenderTargetCache.h"
#include "zoxRenderTargetCacheFakes.h"

#include "framework/zoxRefCountPtr.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zoxRenderTargetCache::FetchRenderTargetCache;
using zoxRenderTargetCache::FetchRenderTargetMultiSampleCache;
using zoxRenderTargetCache::FetchTextureCache;

// The arguments of one texture fetch as a value, so that a case can hold a whole request. The
// cases fill it by position, so the field order matters.
struct textureRequest_s {
	int32_t width;
	int32_t height;
	int32_t samples;
	rhiPixelFormat_t format;
	rhiTexFilterMode_t filter;
	rhiTexClampMode_t clamp;
	int32_t levels;
};

// Returns a bare pointer that takes no reference: unless the test wraps it in a zoxRefCountPtr,
// the cache sees the texture as free to lend again.
zoxRHITexture* Fetch(const textureRequest_s& r) {
	return FetchTextureCache(r.width, r.height, r.samples, r.format, r.filter, r.clamp, r.levels);
}

// The request that the reuse cases vary one detail at a time. Both counts are 1, so a request with
// 0 or a negative count must match it.
constexpr textureRequest_s kBase = {256, 128, 1, RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1};

// Copies kBase and lets the caller edit the copy, so a case spells out just what differs. It takes
// a plain function pointer, so the lambdas passed in cannot capture anything.
textureRequest_s With(void (*change)(textureRequest_s&)) {
	textureRequest_s r = kBase;
	change(r);
	return r;
}

class RenderTargetCache : public ::testing::Test {
protected:
	// GoogleTest builds a new fixture object for each test, so every test starts with empty caches
	// and empty request logs. Pointers held by a test body are released before this member is
	// destroyed.
	ScopedFakeTargetRHI rhi;
};

// ---------------------------------------------------------------------------
// Lending textures

struct textureReuseCase_s {
	const char* name;
	textureRequest_s second;
	// Keeps a counted reference to the first texture during the second fetch, which makes it busy.
	bool holdFirst;
	bool expectSame;
};

class TextureReuse : public RenderTargetCache, public ::testing::WithParamInterface<textureReuseCase_s> {};

TEST_P(TextureReuse, SecondFetchGetsTheFirstTextureOnlyWhenKeyMatchesAndNobodyHoldsIt) {
	const textureReuseCase_s& c = GetParam();
	zoxRHITexture* first = Fetch(kBase);
	ASSERT_NE(first, nullptr);
	// Declared outside the if so that the reference lasts past the second fetch. Inside the block
	// it would be dropped at once and the first texture would be free again.
	zoxRefCountPtr<zoxRHITexture> held;
	if (c.holdFirst) {
		held = first;
	}
	zoxRHITexture* second = Fetch(c.second);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second == first, c.expectSame) << c.name;
	// The log of device requests backs up the pointer comparison: a reused texture must not cost a
	// second allocation.
	EXPECT_EQ(rhi.state.textures.size(), c.expectSame ? 1u : 2u) << c.name << ": textures the device was asked for";
	if (c.expectSame) {
		// The clamp mode is not part of the key: the texture keeps the one it was made with.
		EXPECT_EQ(second->ClampMode(), kBase.clamp) << c.name;
	}
}

INSTANTIATE_TEST_SUITE_P(Keys, TextureReuse,
	::testing::Values(
		textureReuseCase_s{"same request", kBase, false, true},
		textureReuseCase_s{"same request, first held", kBase, true, false},
		textureReuseCase_s{"only the clamp mode differs", With([](textureRequest_s& r) { r.clamp = RTCM_REPEAT; }), false, true},
		textureReuseCase_s{"zero samples count as one", With([](textureRequest_s& r) { r.samples = 0; }), false, true},
		textureReuseCase_s{"negative samples count as one", With([](textureRequest_s& r) { r.samples = -4; }), false, true},
		textureReuseCase_s{"zero mip levels count as one", With([](textureRequest_s& r) { r.levels = 0; }), false, true},
		textureReuseCase_s{"negative mip levels count as one", With([](textureRequest_s& r) { r.levels = -1; }), false, true},
		textureReuseCase_s{"width differs", With([](textureRequest_s& r) { r.width = 255; }), false, false},
		textureReuseCase_s{"width and height swapped", With([](textureRequest_s& r) { r.width = 128; r.height = 256; }), false, false},
		textureReuseCase_s{"samples differ", With([](textureRequest_s& r) { r.samples = 4; }), false, false},
		textureReuseCase_s{"mip levels differ", With([](textureRequest_s& r) { r.levels = 3; }), false, false},
		textureReuseCase_s{"format differs", With([](textureRequest_s& r) { r.format = RPF_RGBA16F; }), false, false},
		textureReuseCase_s{"filter differs", With([](textureRequest_s& r) { r.filter = RTFM_NEAREST; }), false, false}),
	[](const ::testing::TestParamInfo<textureReuseCase_s>& info) {
		// GoogleTest accepts only letters, digits and underscores in parameter names, while these
		// case names contain spaces and commas. The results must also stay unique within the
		// suite.
		std::string name = info.param.name;
		for (char& c : name) {
			// isalnum is undefined for negative values, which a plain char can have, hence the
			// cast.
			if (!isalnum(static_cast<unsigned char>(c))) {
				c = '_';
			}
		}
		return name;
	});

TEST_F(RenderTargetCache, NewTextureIsMadeFromTheRequestWithoutPixelsAndMarkedAsCached) {
	struct makeCase_s {
		textureRequest_s request;
		int samples;
		int levels;
	};
	// The first request must reach the device unchanged. The second asks for 0 samples and -2
	// levels, and the device must see 1 and 1.
	const makeCase_s cases[] = {
		{{64, 32, 2, RPF_RG16F, RTFM_NEAREST, RTCM_MIRRORED_REPEAT, 4}, 2, 4},
		{{16, 16, 0, RPF_R8, RTFM_LINEAR, RTCM_REPEAT, -2}, 1, 1},
	};
	for (const makeCase_s& c : cases) {
		// Drops the previous case's entry, so that textures[0] belongs to this request.
		rhi.state.textures.clear();
		ASSERT_NE(Fetch(c.request), nullptr);
		ASSERT_EQ(rhi.state.textures.size(), 1u);
		const FakeTargetState::textureRequest_s& made = rhi.state.textures[0];
		EXPECT_EQ(made.width, c.request.width);
		EXPECT_EQ(made.height, c.request.height);
		EXPECT_EQ(made.samples, c.samples);
		EXPECT_EQ(made.levels, c.levels);
		EXPECT_EQ(made.format, c.request.format);
		EXPECT_EQ(made.filter, c.request.filter);
		EXPECT_EQ(made.clamp, c.request.clamp);
		// The value 1 in the kept argument is the mark that cached textures carry; Reserved()
		// reads it back from a real texture.
		EXPECT_EQ(made.kept, 1u);
		EXPECT_FALSE(made.hadPixels);
	}
}

TEST_F(RenderTargetCache, TextureSizedFromViewportOrTarget) {
	// The offset of 10, 20 is there to show that only the width and height of the viewport reach
	// the texture.
	rhi.state.viewport = {10, 20, 300, 200};
	zoxRHITexture* fromViewport = FetchTextureCache(1, RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
	ASSERT_NE(fromViewport, nullptr);
	EXPECT_EQ(fromViewport->Width(), 300);
	EXPECT_EQ(fromViewport->Get2DTexture()->Height(), 200);
	// Asks with another clamp mode and still expects the same texture, since clamp takes no part
	// in the match.
	EXPECT_EQ(FetchTextureCache(300, 200, 1, RPF_RGBA8, RTFM_LINEAR, RTCM_REPEAT, 1), fromViewport)
		<< "the viewport form shares entries with the sized form";

	// A sample count of 4 shows that the texture takes over the target's samples as well as its
	// size. The fake device allows 8, so 4 is not lowered.
	zoxRefCountPtr<zoxRHIRenderTarget> target(FetchRenderTargetMultiSampleCache(96, 48, 4, zoxRHIRenderTarget::BUFFER_COLOR));
	ASSERT_TRUE(target.IsValid());
	zoxRHITexture* fromTarget = FetchTextureCache(target.Get(), RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
	ASSERT_NE(fromTarget, nullptr);
	EXPECT_EQ(fromTarget->Width(), 96);
	EXPECT_EQ(fromTarget->Get2DTexture()->Height(), 48);
	EXPECT_EQ(fromTarget->Get2DTexture()->Samples(), 4);

	// nullptr cannot convert to the sample count of the viewport form, so this call picks the form
	// that takes a target.
	EXPECT_EQ(FetchTextureCache(nullptr, RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1), nullptr);
}

// ---------------------------------------------------------------------------
// Lending render targets

struct targetRequest_s {
	// Chooses which of the two fetch functions the request goes through.
	bool multiSample;
	int32_t width;
	int32_t height;
	int32_t samples; // multisampled fetches only
	uint8_t flags;
};

// The plain form has no sample argument, so r.samples is dropped there; the plain cases write 0 in
// that place.
zoxRHIRenderTarget* Fetch(const targetRequest_s& r) {
	return r.multiSample ? FetchRenderTargetMultiSampleCache(r.width, r.height, r.samples, r.flags)
						 : FetchRenderTargetCache(r.width, r.height, r.flags);
}

struct targetReuseCase_s {
	const char* name;
	targetRequest_s first;
	targetRequest_s second;
	bool holdFirst;
	bool expectSame;
};

class TargetReuse : public RenderTargetCache, public ::testing::WithParamInterface<targetReuseCase_s> {};

// Both fetch functions draw on one pool. A multisampled request for 1, 0 or -2 samples ends up
// with the same key as a plain one, so either function may return a target the other one made.
TEST_P(TargetReuse, SecondFetchGetsTheFirstTargetOnlyWhenKeyMatchesAndNobodyHoldsIt) {
	const targetReuseCase_s& c = GetParam();
	zoxRHIRenderTarget* first = Fetch(c.first);
	ASSERT_NE(first, nullptr);
	zoxRefCountPtr<zoxRHIRenderTarget> held;
	// Without this reference the target counts as idle the moment it is returned, and an equal
	// request gets it again.
	if (c.holdFirst) {
		held = first;
	}
	zoxRHIRenderTarget* second = Fetch(c.second);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second == first, c.expectSame) << c.name;
	EXPECT_EQ(rhi.state.targets.size(), c.expectSame ? 1u : 2u) << c.name << ": targets the device was asked for";
}

constexpr uint8_t kColour = zoxRHIRenderTarget::BUFFER_COLOR;
constexpr uint8_t kColourDepth = zoxRHIRenderTarget::BUFFER_COLOR | zoxRHIRenderTarget::BUFFER_DEPTH;

INSTANTIATE_TEST_SUITE_P(Keys, TargetReuse,
	::testing::Values(
		targetReuseCase_s{"same_request", {false, 320, 240, 0, kColour}, {false, 320, 240, 0, kColour}, false, true},
		targetReuseCase_s{"same_request_first_held", {false, 320, 240, 0, kColour}, {false, 320, 240, 0, kColour}, true, false},
		targetReuseCase_s{"flags_differ", {false, 320, 240, 0, kColour}, {false, 320, 240, 0, kColourDepth}, false, false},
		targetReuseCase_s{"height_differs", {false, 320, 240, 0, kColour}, {false, 320, 241, 0, kColour}, false, false},
		targetReuseCase_s{"one_sample_multisampled_equals_plain", {true, 320, 240, 1, kColour}, {false, 320, 240, 0, kColour}, false, true},
		targetReuseCase_s{"zero_samples_count_as_one", {true, 320, 240, 0, kColour}, {true, 320, 240, 1, kColour}, false, true},
		targetReuseCase_s{"negative_samples_count_as_one", {true, 320, 240, -2, kColour}, {false, 320, 240, 0, kColour}, false, true},
		targetReuseCase_s{"sample_counts_differ", {true, 320, 240, 4, kColour}, {true, 320, 240, 2, kColour}, false, false},
		targetReuseCase_s{"same_multisampled_request", {true, 320, 240, 4, kColour}, {true, 320, 240, 4, kColour}, false, true},
		targetReuseCase_s{"same_multisampled_request_held", {true, 320, 240, 4, kColour}, {true, 320, 240, 4, kColour}, true, false}),
	[](const ::testing::TestParamInfo<targetReuseCase_s>& info) { return std::string(info.param.name); });

TEST_F(RenderTargetCache, TargetsAreMadeWithTheRequestedSamples) {
	// The limit of 4 makes the device give less than the 16 asked for. If the cache matched on the
	// 4 samples the target really has, the repeated request for 16 would miss and make another
	// target on every call.
	rhi.state.maxSamples = 4;
	ASSERT_NE(FetchRenderTargetCache(64, 32, kColourDepth), nullptr);
	zoxRHIRenderTarget* lowered = FetchRenderTargetMultiSampleCache(64, 32, 16, kColour);
	ASSERT_NE(lowered, nullptr);
	ASSERT_EQ(rhi.state.targets.size(), 2u);
	// A plain fetch must ask the device for 1 sample, not 0.
	EXPECT_EQ(rhi.state.targets[0].samples, 1);
	EXPECT_EQ(rhi.state.targets[0].flags, kColourDepth);
	EXPECT_EQ(rhi.state.targets[1].samples, 16);
	// The device gave fewer samples; the request's count stays the key.
	EXPECT_EQ(lowered->Samples(), 4);
	EXPECT_EQ(FetchRenderTargetMultiSampleCache(64, 32, 16, kColour), lowered);
	EXPECT_EQ(rhi.state.targets.size(), 2u);
}

TEST_F(RenderTargetCache, TargetSizedFromViewport) {
	// Non-zero offsets again, so that a mix-up of position and size would show.
	rhi.state.viewport = {5, 5, 800, 600};
	zoxRHIRenderTarget* target = FetchRenderTargetCache(kColour);
	ASSERT_NE(target, nullptr);
	EXPECT_EQ(target->Width(), 800);
	EXPECT_EQ(target->Height(), 600);
	EXPECT_EQ(FetchRenderTargetCache(800, 600, kColour), target);
}

// A texture attached to a held target is busy; fetching the target again
// from the cache takes the attachments away (plain fetch) or leaves them
// (multisampled fetch).
struct attachmentCase_s {
	const char* name;
	bool multiSample;
	// Expected state of the colour attachments after the target has been lent a second time.
	bool keepsAttachments;
};

class ReusedTargetAttachments : public RenderTargetCache, public ::testing::WithParamInterface<attachmentCase_s> {};

TEST_P(ReusedTargetAttachments, PlainFetchDropsThemMultisampledKeepsThem) {
	const attachmentCase_s& c = GetParam();
	// One sample in both cases gives both forms the same key, so the fetch function is the only
	// thing that differs.
	const targetRequest_s request = {c.multiSample, 128, 128, 1, kColour};
	zoxRHIRenderTarget* target = Fetch(request);
	ASSERT_NE(target, nullptr);
	zoxRHITexture* colour[zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS];
	{
		// Holds the target while its attachments are filled. The end of this block drops the
		// reference, and only then can the next fetch return the same target.
		zoxRefCountPtr<zoxRHIRenderTarget> held(target);
		for (int i = 0; i < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS; ++i) {
			// Each round asks for the same key. The textures from earlier rounds are held by the
			// target, so the cache has to make a new one each time.
			colour[i] = FetchTextureCache(held.Get(), RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
			ASSERT_NE(colour[i], nullptr);
			held->AddColorAttachment(i, colour[i], RPF_RGBA8, 0);
		}
		for (int i = 1; i < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS; ++i) {
			EXPECT_NE(colour[i], colour[0]) << "an attached texture is busy and must not be lent again";
		}
	}
	// This second fetch is the step under test: it either clears the attachments or leaves them.
	ASSERT_EQ(Fetch(request), target) << c.name;
	for (int i = 0; i < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS; ++i) {
		EXPECT_EQ(target->ColorTexture(i) == colour[i], c.keepsAttachments) << c.name << ": attachment " << i;
	}
	// Dropped attachments free their textures for the next fetch.
	zoxRHITexture* again = FetchTextureCache(128, 128, 1, RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
	ASSERT_NE(again, nullptr);
	// When the attachments were dropped, several equal textures are free at once. Which of them is
	// lent is not fixed, so a match with any one counts as reuse.
	bool reused = false;
	for (zoxRHITexture* texture : colour) {
		reused = reused || texture == again;
	}
	EXPECT_EQ(reused, !c.keepsAttachments) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fetches, ReusedTargetAttachments,
	::testing::Values(attachmentCase_s{"plain", false, false}, attachmentCase_s{"multisampled", true, true}),
	[](const ::testing::TestParamInfo<attachmentCase_s>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Ageing

enum pool_e { POOL_TEXTURE, POOL_TARGET };
// What happens to the entry halfway through its life: nothing, another fetch, or a reference held
// for a long time.
enum touch_e { TOUCH_NONE, TOUCH_FETCH, TOUCH_HOLD };

struct ageCase_s {
	const char* name;
	pool_e pool;
	touch_e touch;
	// Age limit in calls of UpdateCache. The cases spell out 60 and 80 instead of using the
	// cache's constants, so a change to either limit shows up as a failing test.
	int32_t maxAge;
};

class Ageing : public RenderTargetCache, public ::testing::WithParamInterface<ageCase_s> {
protected:
	// Returns an untyped address so that one test body serves both pools. Cached must cast it back
	// to the same type it had here.
	const void* FetchEntry() {
		if (GetParam().pool == POOL_TEXTURE) {
			return Fetch(kBase);
		}
		return FetchRenderTargetCache(200, 100, kColour);
	}
	// Looks the entry up by its address. Fetching it instead would count as a use and start its
	// age again.
	bool Cached(const void* object) {
		if (GetParam().pool == POOL_TEXTURE) {
			return g_rtTextureCache.FindKeyOf(static_cast<const zoxRHITexture*>(object)) != nullptr;
		}
		return g_renderTargetCache.FindKeyOf(static_cast<const zoxRHIRenderTarget*>(object)) != nullptr;
	}
	// One call of UpdateCache stands for one frame.
	static void Frames(int count) {
		for (int i = 0; i < count; ++i) {
			zoxRenderTargetCache::UpdateCache();
		}
	}
};

TEST_P(Ageing, UnusedEntryGoesInTheLastFrameOfItsAgeCountedFromItsLastUse) {
	const ageCase_s& c = GetParam();
	const void* object = FetchEntry();
	ASSERT_NE(object, nullptr);

	// Something in the middle of the entry's life starts its count again.
	const int before = c.maxAge / 2;
	// Half the life passes first: 30 frames for a texture, 40 for a target.
	Frames(before);
	if (c.touch == TOUCH_FETCH) {
		// The entry must still be there at half its age, and this fetch sets its count back to the
		// start.
		ASSERT_EQ(FetchEntry(), object);
	} else if (c.touch == TOUCH_HOLD) {
		// Held far longer than the age: busy entries never age.
		if (c.pool == POOL_TEXTURE) {
			// Taking a reference needs a non-const pointer, hence the const_cast. The reference
			// ends with this block, after 120 frames, and the full age runs from there.
			zoxRefCountPtr<zoxRHITexture> held(static_cast<zoxRHITexture*>(const_cast<void*>(object)));
			Frames(c.maxAge * 2);
		} else {
			zoxRefCountPtr<zoxRHIRenderTarget> held(static_cast<zoxRHIRenderTarget*>(const_cast<void*>(object)));
			Frames(c.maxAge * 2);
		}
	}
	// An untouched texture has 60 - 30 = 30 frames left: it must survive 29 of them and go in the
	// 30th. After a fetch or a hold the whole 60 count again, so it survives 59 and goes in the
	// next.
	const int remaining = c.touch == TOUCH_NONE ? c.maxAge - before : c.maxAge;
	Frames(remaining - 1);
	EXPECT_TRUE(Cached(object)) << c.name << ": gone one frame early";
	EXPECT_EQ(DestroyedFakes().count(object), 0u) << c.name;
	Frames(1);
	EXPECT_FALSE(Cached(object)) << c.name << ": still cached after its last frame";
	EXPECT_EQ(DestroyedFakes().count(object), 1u) << c.name << ": the cache's reference was its last, so it is destroyed";
}

INSTANTIATE_TEST_SUITE_P(Pools, Ageing,
	::testing::Values(ageCase_s{"texture_untouched", POOL_TEXTURE, TOUCH_NONE, 60},
		ageCase_s{"texture_fetched_again", POOL_TEXTURE, TOUCH_FETCH, 60},
		ageCase_s{"texture_held", POOL_TEXTURE, TOUCH_HOLD, 60},
		ageCase_s{"target_untouched", POOL_TARGET, TOUCH_NONE, 80},
		ageCase_s{"target_fetched_again", POOL_TARGET, TOUCH_FETCH, 80},
		ageCase_s{"target_held", POOL_TARGET, TOUCH_HOLD, 80}),
	[](const ::testing::TestParamInfo<ageCase_s>& info) { return std::string(info.param.name); });

// Both textures have the same key, so eviction has to pick the entry by its own age. Removing
// whichever entry matches the key could release the one just lent.
TEST_F(RenderTargetCache, AgedOutEntryIsReleasedNotAnEqualOneUsedSince) {
	// Two textures of one key: the older ages out while the newer is lent again.
	zoxRefCountPtr<zoxRHITexture> older(Fetch(kBase));
	// The older texture is still held, which forces the cache to make a second one.
	zoxRHITexture* newer = Fetch(kBase);
	ASSERT_TRUE(older.IsValid());
	ASSERT_NE(newer, nullptr);
	ASSERT_NE(newer, older.Get());
	// Kept for later comparison, because clearing the counted pointer loses the address. The
	// object itself lives on through the cache's reference.
	const zoxRHITexture* olderAddress = older.Get();
	older = nullptr;

	// Stops one frame short of the limit, after 59 of 60, so both idle textures are one update
	// away from release.
	for (int i = 0; i < zoxRenderTargetCache::TEXTURE_MAX_AGE - 1; ++i) {
		zoxRenderTargetCache::UpdateCache();
	}
	// Either texture may be lent here. The test works out which one it was and expects the other
	// to go.
	zoxRHITexture* lent = Fetch(kBase);
	ASSERT_TRUE(lent == newer || lent == olderAddress);
	const zoxRHITexture* idle = lent == newer ? olderAddress : newer;
	// The 60th update: the idle texture reaches its limit, while the lent one has just started
	// again.
	zoxRenderTargetCache::UpdateCache();

	EXPECT_NE(g_rtTextureCache.FindKeyOf(lent), nullptr) << "the texture lent last frame was released";
	EXPECT_EQ(g_rtTextureCache.FindKeyOf(idle), nullptr) << "the idle texture outlived its age";
	EXPECT_EQ(DestroyedFakes().count(idle), 1u);
}

// ---------------------------------------------------------------------------
// Restart, device loss and a refusing device

struct restartCase_s {
	const char* name;
	// Triggers one kind of restart; a plain function pointer is enough because the lambdas capture
	// nothing.
	void (*restart)();
};

class Restart : public RenderTargetCache, public ::testing::WithParamInterface<restartCase_s> {};

TEST_P(Restart, EmptiesBothPoolsAndNextFetchMakesNewObjects) {
	const restartCase_s& c = GetParam();
	zoxRHITexture* texture = Fetch(kBase);
	zoxRHIRenderTarget* target = FetchRenderTargetCache(64, 64, kColour);
	// The 4 samples give this target its own key, so it is a separate entry from the plain 64 x 64
	// one.
	zoxRefCountPtr<zoxRHIRenderTarget> heldTarget(FetchRenderTargetMultiSampleCache(64, 64, 4, kColour));
	ASSERT_NE(texture, nullptr);
	ASSERT_NE(target, nullptr);
	ASSERT_TRUE(heldTarget.IsValid());

	c.restart();

	EXPECT_EQ(g_rtTextureCache.Count(), 0u) << c.name;
	EXPECT_EQ(g_renderTargetCache.Count(), 0u) << c.name;
	// The object is gone by now. Its old address is only looked up in the log and must not be
	// dereferenced.
	EXPECT_EQ(DestroyedFakes().count(texture), 1u) << c.name;
	EXPECT_EQ(DestroyedFakes().count(target), 1u) << c.name;
	EXPECT_EQ(DestroyedFakes().count(heldTarget.Get()), 0u) << c.name << ": a held target lives on with its holder";
	// A count of 1 shows that the cache gave up its own reference and that only the test's is
	// left.
	EXPECT_EQ(heldTarget->GetRefCount(), 1) << c.name;

	ASSERT_NE(Fetch(kBase), nullptr);
	ASSERT_NE(FetchRenderTargetCache(64, 64, kColour), nullptr);
	// One texture before the restart and one after make 2. For targets it is two before and one
	// after, so 3.
	EXPECT_EQ(rhi.state.textures.size(), 2u) << c.name;
	EXPECT_EQ(rhi.state.targets.size(), 3u) << c.name;
}

// Two separate routes must empty the pools: the renderer's restart event and the release of all
// render resources.
INSTANTIATE_TEST_SUITE_P(Events, Restart,
	::testing::Values(restartCase_s{"renderer_restart", [] { zoxRender::Delegate.Exec(zoxRenderEvents::OnRestart); }},
		restartCase_s{"device_objects_released", [] { zoxRenderResource::ReleaseAll(); }}),
	[](const ::testing::TestParamInfo<restartCase_s>& info) { return std::string(info.param.name); });

TEST_F(RenderTargetCache, RefusedCreationAnswersNullAndCachesNothing) {
	struct refusalCase_s {
		const char* name;
		// Does one fetch and tells whether it answered null, so that textures and targets can
		// share the loop.
		bool (*fetch)();
	};
	const refusalCase_s cases[] = {
		{"texture", [] { return Fetch(kBase) == nullptr; }},
		{"render target", [] { return FetchRenderTargetCache(32, 32, kColour) == nullptr; }},
		{"multisampled render target", [] { return FetchRenderTargetMultiSampleCache(32, 32, 2, kColour) == nullptr; }},
	};
	for (const refusalCase_s& c : cases) {
		// The fake device clears this flag after a single refusal, so it is set again for each
		// case.
		rhi.state.refuse = true;
		EXPECT_TRUE(c.fetch()) << c.name;
		// A null result stored as an entry would show up in this sum, and could then be handed out
		// for later requests of the same key.
		EXPECT_EQ(g_rtTextureCache.Count() + g_renderTargetCache.Count(), 0u) << c.name;
	}
}

// A plain TEST without the fixture, so it sets up the fake device itself before taking the state
// away.
TEST(RenderTargetCacheWithoutDevice, FetchesAnswerNull) {
	ScopedFakeTargetRHI rhi;
	// Only the state is removed; the initialised fake context stays. The scope saved the earlier
	// state pointer when it was built, so its destructor puts that one back and the null does not
	// leak into later tests.
	zoxRHI::cState = nullptr;
	EXPECT_EQ(Fetch(kBase), nullptr);
	EXPECT_EQ(FetchTextureCache(1, RPF_RGBA8, RTFM_LINEAR, RTCM_REPEAT, 1), nullptr);
	EXPECT_EQ(FetchRenderTargetCache(16, 16, kColour), nullptr);
	EXPECT_EQ(FetchRenderTargetCache(kColour), nullptr);
	EXPECT_EQ(FetchRenderTargetMultiSampleCache(16, 16, 2, kColour), nullptr);
	EXPECT_EQ(g_rtTextureCache.Count() + g_renderTargetCache.Count(), 0u);
}

}
