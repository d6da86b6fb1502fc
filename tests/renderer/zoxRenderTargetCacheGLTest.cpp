// The render-target cache on the real OpenGL device (under Xvfb; skipped
// without a display): a target and a texture from the cache draw and read
// back, come back from the cache for the next pass, and their GL objects go
// when they age out or the renderer restarts.
#include "renderer/zoxRenderTargetCache.h"

#include "framework/zoxRefCountPtr.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxGLTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RenderTargetCacheGL : public GLTest {
protected:
	static void TearDownTestSuite() {
		// The cached GL objects go while their context exists.
		g_rtTextureCache.OnRestart();
		g_renderTargetCache.OnRestart();
		GLTest::TearDownTestSuite();
		zoxRHI::cCtx = nullptr;
	}

	void TearDown() override {
		g_rtTextureCache.OnRestart();
		g_renderTargetCache.OnRestart();
	}

	// Draws into a cached target through a cached texture: the texture's
	// pixels after a clear to (r, g, b).
	static std::vector<unsigned char> ClearThroughCache(zoxRHIRenderTarget* target, zoxRHITexture* texture,
		float r, float g, float b) {
		target->AddColorAttachment(0, texture, RPF_RGBA8, 0);
		zoxRHI::cState->BindAndClearRenderTarget(target, r, g, b, 1.0f, 1);
		std::vector<unsigned char> pixels(static_cast<size_t>(target->Width()) * target->Height() * 4, 0);
		void* destination = pixels.data();
		EXPECT_TRUE(target->ReadPixels(0, &destination));
		zoxRHI::cState->UnBindRenderTarget();
		return pixels;
	}
};

TEST_F(RenderTargetCacheGL, LentTargetDrawsAndComesBackEmptyForTheNextPassThenGoesWithItsAge) {
	struct passCase_s {
		float r, g, b;
		unsigned char expected[3];
	};
	const passCase_s passes[] = {
		{1.0f, 0.0f, 0.0f, {255, 0, 0}},
		{0.0f, 0.0f, 1.0f, {0, 0, 255}},
	};
	zoxRHIRenderTarget* firstTarget = nullptr;
	zoxRHITexture* firstTexture = nullptr;
	for (const passCase_s& pass : passes) {
		zoxRHIRenderTarget* target = zoxRenderTargetCache::FetchRenderTargetCache(32, 16, zoxRHIRenderTarget::BUFFER_COLOR);
		ASSERT_NE(target, nullptr);
		EXPECT_EQ(target->ColorTexture(0), nullptr) << "a target from the cache comes without attachments";
		zoxRHITexture* texture = zoxRenderTargetCache::FetchTextureCache(target, RPF_RGBA8, RTFM_NEAREST,
			RTCM_CLAMP_TO_EDGE, 1);
		ASSERT_NE(texture, nullptr);
		if (firstTarget == nullptr) {
			firstTarget = target;
			firstTexture = texture;
		} else {
			EXPECT_EQ(target, firstTarget) << "the next pass gets the same target";
			EXPECT_EQ(texture, firstTexture) << "the dropped attachment frees its texture for the next pass";
		}
		const std::vector<unsigned char> pixels = ClearThroughCache(target, texture, pass.r, pass.g, pass.b);
		ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
		for (size_t i = 0; i < pixels.size(); i += 4) {
			ASSERT_EQ(pixels[i + 0], pass.expected[0]) << "pixel " << i / 4;
			ASSERT_EQ(pixels[i + 1], pass.expected[1]) << "pixel " << i / 4;
			ASSERT_EQ(pixels[i + 2], pass.expected[2]) << "pixel " << i / 4;
		}
	}
	EXPECT_EQ(firstTexture->Reserved(), 1u);

	const GLuint frameBuffer = firstTarget->FrameBufferId();
	const GLuint textureName = firstTexture->TextureId();
	ASSERT_TRUE(gl().IsFramebuffer(frameBuffer));
	ASSERT_TRUE(gl().IsTexture(textureName));
	// The texture stays attached (busy) until the target goes with its age.
	for (int frame = 0; frame < zoxRenderTargetCache::RENDER_TARGET_MAX_AGE; ++frame) {
		zoxRenderTargetCache::UpdateCache();
	}
	EXPECT_FALSE(gl().IsFramebuffer(frameBuffer)) << "the aged-out target's frame buffer was not deleted";
	EXPECT_EQ(g_renderTargetCache.Count(), 0u);
	ASSERT_EQ(g_rtTextureCache.Count(), 1u) << "the texture was held by the target until the target went";
	for (int frame = 0; frame < zoxRenderTargetCache::TEXTURE_MAX_AGE; ++frame) {
		zoxRenderTargetCache::UpdateCache();
	}
	EXPECT_FALSE(gl().IsTexture(textureName)) << "the aged-out texture was not deleted";
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(RenderTargetCacheGL, RestartDeletesCachedObjectsAndNextFetchMakesNewOnes) {
	zoxRHIRenderTarget* target = zoxRenderTargetCache::FetchRenderTargetCache(16, 16,
		zoxRHIRenderTarget::BUFFER_COLOR | zoxRHIRenderTarget::BUFFER_DEPTH);
	ASSERT_NE(target, nullptr);
	const GLuint frameBuffer = target->FrameBufferId();
	ASSERT_TRUE(gl().IsFramebuffer(frameBuffer));

	zoxRender::Delegate.Exec(zoxRenderEvents::OnRestart);

	EXPECT_FALSE(gl().IsFramebuffer(frameBuffer));
	EXPECT_EQ(g_renderTargetCache.Count(), 0u);
	zoxRHIRenderTarget* fresh = zoxRenderTargetCache::FetchRenderTargetCache(16, 16,
		zoxRHIRenderTarget::BUFFER_COLOR | zoxRHIRenderTarget::BUFFER_DEPTH);
	ASSERT_NE(fresh, nullptr);
	EXPECT_TRUE(gl().IsFramebuffer(fresh->FrameBufferId()));
	EXPECT_EQ(g_renderTargetCache.Count(), 1u);
}

}
