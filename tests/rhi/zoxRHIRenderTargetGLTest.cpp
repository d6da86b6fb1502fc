// Render targets on a real context: the depth buffer made for each set of
// flags, sample counts, complete and incomplete attachments, binding with a
// selection of colour attachments, the draw and read buffer caches, blits
// between targets and to the window, and read-backs by pointer and into a
// pixel buffer.
#include "framework/zoxRefCountPtr.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "rhi/opengl/zoxRHIRenderTargetGL.h"
#include "rhi/opengl/zoxRHITextureGL.h"
#include "zoxGLTestFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using RHIRenderTargetGL = GLTest;
using texturePtr_t = zoxRefCountPtr<zoxRHITexture>;
using targetPtr_t = zoxRefCountPtr<zoxRHIRenderTarget>;
using bufferPtr_t = zoxRefCountPtr<zoxRHIBuffer>;

// Asks about whichever frame buffer is bound to GL_FRAMEBUFFER, so the caller binds the target
// first. The value stays 0 if OpenGL rejects the query.
GLint AttachmentParameter(GLenum attachment, GLenum name) {
	GLint value = 0;
	zoxGL::gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, name, &value);
	return value;
}

// Binds the renderbuffer to query it and leaves none bound afterwards, whatever was bound before.
GLint RenderBufferParameter(uint32_t renderBuffer, GLenum name) {
	GLint value = 0;
	zoxGL::gl.BindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
	zoxGL::gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
	zoxGL::gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	return value;
}

// Allocates a single-sample texture without pixel data, so its contents are undefined until
// something is drawn or cleared into it. The returned pointer holds a reference for the caller.
texturePtr_t MakeTexture(rhiPixelFormat_t format, int width, int height) {
	return texturePtr_t(
		zoxRHI::cState->Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_NEAREST, format, 0, width, height, 1, 1));
}

// A target with a texture of format at attachment 0, cleared to the colour.
struct clearedTarget_s {
	// The texture is attached before the clear, since the clear needs somewhere to write. The
	// target is then unbound, so a test starts with the window's frame buffer. The default flags
	// of 1 give a target without a depth buffer.
	clearedTarget_s(int width, int height, rhiPixelFormat_t format, float r, float g, float b, float a,
		unsigned char flags = 1) {
		target = targetPtr_t(zoxRHI::cState->AllocateRenderTarget(width, height, flags, 1));
		texture = MakeTexture(format, width, height);
		target->AddColorAttachment(0, texture.Get(), format, 0);
		zoxRHI::cState->BindAndClearRenderTarget(target.Get(), r, g, b, a, 1);
		zoxRHI::cState->UnBindRenderTarget();
	}
	targetPtr_t target;
	texturePtr_t texture;
};

}

TEST_F(RHIRenderTargetGL, DepthBufferFollowsTheFlags) {
	struct depthCase_s {
		unsigned char flags;
		GLenum attachment; // 0: no renderbuffer
		GLint internalFormat;
	};
	// The flags combine as bits: 2 asks for depth and 4 for stencil, while 1 alone makes no
	// renderbuffer. So 6 = 2 + 4 and 7 = 1 + 2 + 4 both give one combined depth-stencil buffer.
	// Stencil alone still gets the packed 24/8 format, but attached at the stencil point.
	const depthCase_s cases[] = {
		{6, GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8},
		{7, GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8},
		{2, GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT32F},
		{4, GL_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8},
		{1, 0, 0},
	};
	for (const depthCase_s& c : cases) {
		// Switched off first, so that finding it on further down shows the allocation did it.
		state().SetDepthMask(0);
		targetPtr_t target(state().AllocateRenderTarget(8, 4, c.flags, 1));
		EXPECT_EQ(target->BufferFlags(), c.flags);
		EXPECT_FALSE(target->IsComplete()) << "nothing checked the frame buffer yet";
		EXPECT_EQ(state().BoundFrameBuffer(), 0u);
		// The state records 0 for the window, while the window's real frame buffer may have
		// another id. Both views are checked, because allocating a target has to bind its frame
		// buffer for a while and must put the old one back.
		EXPECT_EQ(static_cast<uint32_t>(Integer(GL_FRAMEBUFFER_BINDING)), state().WindowFrameBuffer());
		if (c.attachment == 0) {
			EXPECT_EQ(target->DepthRenderBuffer(), 0u) << int(c.flags);
			continue;
		}
		EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE) << "the depth mask is switched on";
		ASSERT_NE(target->DepthRenderBuffer(), 0u) << int(c.flags);
		EXPECT_EQ(RenderBufferParameter(target->DepthRenderBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
			c.internalFormat)
			<< int(c.flags);
		// Bound directly in OpenGL, past the state's own record, because AttachmentParameter reads
		// the bound frame buffer. RestoreFrameBuffer at the end of the pass undoes it.
		gl().BindFramebuffer(GL_FRAMEBUFFER, target->FrameBufferId());
		EXPECT_EQ(static_cast<uint32_t>(AttachmentParameter(c.attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
			target->DepthRenderBuffer())
			<< int(c.flags);
		EXPECT_EQ(AttachmentParameter(c.attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_RENDERBUFFER);
		state().RestoreFrameBuffer();
	}
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIRenderTargetGL, SamplesAreAtLeastOneAndAtMostTheDeviceMaximum) {
	const int maximum = Integer(GL_MAX_SAMPLES);
	struct sampleCase_s {
		int asked;
		int kept;
	};
	// Too small and too large requests are clamped, not refused: -3 becomes 1, and on a device
	// with a maximum of 4 a request for 8 keeps 4.
	const sampleCase_s cases[] = {{0, 1}, {-3, 1}, {1, 1}, {maximum * 2, maximum}, {maximum, maximum}};
	for (const sampleCase_s& c : cases) {
		// Flags of 2 give a depth renderbuffer, whose sample count can be queried without
		// attaching a texture.
		targetPtr_t target(state().AllocateRenderTarget(4, 4, 2, c.asked));
		EXPECT_EQ(target->Samples(), c.kept) << c.asked;
		const GLint stored = RenderBufferParameter(target->DepthRenderBuffer(), GL_RENDERBUFFER_SAMPLES);
		if (c.kept == 1) {
			// OpenGL reports 0, not 1, for storage that is not multisampled.
			EXPECT_EQ(stored, 0) << c.asked << ": single-sample storage";
		} else {
			// OpenGL may allocate more samples than were asked for, so equality would be too
			// strict.
			EXPECT_GE(stored, c.kept) << c.asked;
		}
	}
}

TEST_F(RHIRenderTargetGL, AttachmentsCompleteTheFrameBufferOrWarnWhatIsWrong) {
	targetPtr_t target(state().AllocateRenderTarget(6, 5, 6, 1));
	texturePtr_t colour = MakeTexture(RPF_RGBA8, 6, 5);
	target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
	EXPECT_TRUE(target->IsComplete());
	// A complete frame buffer prints nothing, which also gives the warning check below a clean
	// start.
	EXPECT_EQ(app().printed, "");
	EXPECT_EQ(target->ColorTexture(0), colour.Get());
	// One reference is the local pointer's, the other the attachment's.
	EXPECT_EQ(colour->GetRefCount(), 2) << "the attachment holds a reference";
	EXPECT_EQ(static_cast<uint32_t>(Integer(GL_FRAMEBUFFER_BINDING)), state().WindowFrameBuffer());

	// A renderbuffer made for an attachment without a texture.
	target->AddColorAttachment(1, nullptr, RPF_RG16F, 0);
	EXPECT_TRUE(target->IsComplete());
	ASSERT_NE(target->ColorRenderBuffer(1), 0u);
	EXPECT_EQ(RenderBufferParameter(target->ColorRenderBuffer(1), GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RG16F);
	const uint32_t renderBuffer = target->ColorRenderBuffer(1);
	// The format differs on purpose: the renderbuffer was made as RG16F and is asked for again as
	// RGBA8. The unchanged id shows that it is reused, so a new format needs RemoveColorAttachment
	// first.
	target->AddColorAttachment(1, nullptr, RPF_RGBA8, 0);
	EXPECT_EQ(target->ColorRenderBuffer(1), renderBuffer) << "an existing renderbuffer stays";

	// A depth texture cannot be a colour attachment.
	texturePtr_t depth = MakeTexture(RPF_D32F, 6, 5);
	target->AddColorAttachment(2, depth.Get(), RPF_D32F, 0);
	EXPECT_FALSE(target->IsComplete());
	EXPECT_NE(app().printed.find("zoxRHIRenderTargetGL::CheckStatus: bad attachment\n"), std::string::npos)
		<< app().printed;
	target->RemoveColorAttachment(2);
	EXPECT_EQ(depth->GetRefCount(), 1) << "removing drops the reference";
	target->RemoveColorAttachment(1);
	EXPECT_EQ(target->ColorRenderBuffer(1), 0u);
	// OpenGL no longer knows the name, so the removal deleted the renderbuffer and did not just
	// detach it.
	EXPECT_EQ(gl().IsRenderbuffer(renderBuffer), GL_FALSE);

	// The status texts of the table.
	struct statusCase_s {
		GLenum status;
		const char* message;
	};
	const statusCase_s statuses[] = {
		{GL_FRAMEBUFFER_COMPLETE, nullptr},
		{GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "zoxRHIRenderTargetGL::CheckStatus: attachment is missing\n"},
		{GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "zoxRHIRenderTargetGL::CheckStatus: error with draw buffer\n"},
		{GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, "zoxRHIRenderTargetGL::CheckStatus: error with read buffer\n"},
		{GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "zoxRHIRenderTargetGL::CheckStatus: GL_RENDERBUFFER_SAMPLES is not "
												"the same for all attached renderbuffers\n"},
		{GL_FRAMEBUFFER_UNSUPPORTED, "zoxRHIRenderTargetGL::CheckStatus: frame buffer creation didn't complete\n"},
	};
	// The lookup is tested directly, as several of these states are hard to provoke on a real
	// driver.
	for (const statusCase_s& c : statuses) {
		const char* message = zoxRHIRenderTargetGL::StatusMessage(c.status);
		// A complete status has a null message. Both sides turn null into "none", since a
		// std::string cannot be built from it.
		EXPECT_EQ(message ? std::string(message) : std::string("none"), c.message ? c.message : "none");
	}
}

TEST_F(RHIRenderTargetGL, BindingDrawsToTheSelectedTextureAttachments) {
	targetPtr_t target(state().AllocateRenderTarget(8, 6, 1, 1));
	texturePtr_t first = MakeTexture(RPF_RGBA8, 8, 6);
	texturePtr_t third = MakeTexture(RPF_RGBA8, 8, 6);
	target->AddColorAttachment(0, first.Get(), RPF_RGBA8, 0);
	// Without a texture this attachment gets a renderbuffer, which the selections below must skip.
	target->AddColorAttachment(1, nullptr, RPF_RGBA8, 0);
	target->AddColorAttachment(2, third.Get(), RPF_RGBA8, 0);

	struct bindCase_s {
		unsigned int selection;
		bool binds;
		std::vector<GLenum> drawBuffers;
	};
	// The selection is a bit mask over attachment indices: 5 = 1 + 4 picks attachments 0 and 2,
	// and 3 = 1 + 2 picks 0 and 1, of which only 0 has a texture. In 15 the bit for the absent
	// attachment 3 is ignored. The rows depend on their order: the refused selection 2 must leave
	// the draw buffers of the row before it.
	const bindCase_s cases[] = {
		{5, true, {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2}},
		{5, false, {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2}},  // already bound so
		{2, false, {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2}},  // a renderbuffer only: nothing at all
		{3, true, {GL_COLOR_ATTACHMENT0}},                         // the renderbuffer is never drawn to
		{15, true, {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2}},
	};
	for (const bindCase_s& c : cases) {
		// The figure keeps growing, so the difference is tested: one for a real bind, none for a
		// repeated or refused one.
		const int changes = DebugFigure("State Changes");
		state().BindRenderTarget(target.Get(), c.selection);
		EXPECT_EQ(DebugFigure("State Changes") - changes, c.binds ? 1 : 0) << c.selection;
		EXPECT_EQ(static_cast<uint32_t>(Integer(GL_FRAMEBUFFER_BINDING)), target->FrameBufferId());
		for (size_t i = 0; i < c.drawBuffers.size(); ++i) {
			EXPECT_EQ(static_cast<GLenum>(Integer(GL_DRAW_BUFFER0 + static_cast<GLenum>(i))), c.drawBuffers[i])
				<< c.selection << " draw buffer " << i;
		}
		// The slot after the last expected draw buffer must be empty, otherwise a buffer from the
		// previous row was left on.
		EXPECT_EQ(Integer(GL_DRAW_BUFFER0 + static_cast<GLenum>(c.drawBuffers.size())), GL_NONE) << c.selection;
	}
	EXPECT_EQ(state().TargetWidth(), 8);
	EXPECT_EQ(state().TargetHeight(), 6);
	// The selection is recorded as it was asked for, not reduced to the 5 that took effect.
	EXPECT_EQ(state().BoundSelection(), 15u);

	// Only the bound target's texture attachments become draw buffers.
	targetPtr_t other(state().AllocateRenderTarget(8, 6, 1, 1));
	// Selection 1 leaves just one draw buffer, so the second slot is empty and shows whether the
	// next calls change it.
	state().BindRenderTarget(target.Get(), 1);
	// This target is not the bound one, so the call must change nothing.
	state().SetDrawBuffer(other.Get());
	EXPECT_EQ(Integer(GL_DRAW_BUFFER1), GL_NONE);
	state().SetDrawBuffer(target.Get());
	// Passing the bound target enables its texture attachments whatever selection it was bound
	// with. Attachment 1 is skipped, so attachment 2 moves up into slot 1.
	EXPECT_EQ(Integer(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT2);

	const int changes = DebugFigure("State Changes");
	state().UnBindRenderTarget();
	EXPECT_EQ(DebugFigure("State Changes") - changes, 1);
	EXPECT_EQ(state().BoundFrameBuffer(), 0u);
	EXPECT_EQ(state().TargetWidth(), WIDTH);
	EXPECT_EQ(static_cast<uint32_t>(Integer(GL_FRAMEBUFFER_BINDING)), state().WindowFrameBuffer());
	state().UnBindRenderTarget();
	EXPECT_EQ(DebugFigure("State Changes") - changes, 1) << "nothing bound: nothing to undo";
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIRenderTargetGL, DrawAndReadBufferModesAreCachedSeparately) {
	targetPtr_t target(state().AllocateRenderTarget(4, 4, 1, 1));
	std::vector<texturePtr_t> textures;
	for (int i = 0; i < 4; ++i) {
		textures.push_back(MakeTexture(RPF_RGBA8, 4, 4));
		target->AddColorAttachment(i, textures.back().Get(), RPF_RGBA8, 0);
	}
	state().BindRenderTarget(target.Get(), 1);
	struct modeCase_s {
		rhiBufferMode_t mode;
		GLenum buffer;
	};
	// Modes are converted as plain numbers too: 5 gives colour attachment 2, and 12, which stands
	// for no buffer here, gives GL_NONE. The last two rows share GL_NONE but are different modes
	// and must still count as a change, so the cache compares modes, not OpenGL buffers.
	const modeCase_s cases[] = {
		{RBM_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0}, {static_cast<rhiBufferMode_t>(5), GL_COLOR_ATTACHMENT2},
		{RBM_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT3}, {static_cast<rhiBufferMode_t>(12), GL_NONE},
		{RBM_NONE, GL_NONE},
	};
	for (const modeCase_s& c : cases) {
		EXPECT_EQ(zoxRHIStateGL::BufferMode(c.mode), c.buffer);
		int changes = DebugFigure("State Changes");
		state().SetReadBuffer(c.mode);
		// The repeated call must be absorbed by the cache, which is why the two calls count as one
		// change.
		state().SetReadBuffer(c.mode);
		EXPECT_EQ(DebugFigure("State Changes") - changes, 1) << c.mode;
		EXPECT_EQ(static_cast<GLenum>(Integer(GL_READ_BUFFER)), c.buffer) << c.mode;
		changes = DebugFigure("State Changes");
		// The read side already holds this mode. With one shared cache the call would be skipped
		// and the count would stay at 0.
		state().SetDrawBuffer(c.mode);
		EXPECT_EQ(DebugFigure("State Changes") - changes, 1) << "the draw cache is its own";
		EXPECT_EQ(static_cast<GLenum>(Integer(GL_DRAW_BUFFER)), c.buffer) << c.mode;
	}
	// Depth and stencil modes are cached, and OpenGL is spared a buffer it
	// would reject.
	for (rhiBufferMode_t mode : {RBM_DEPTH_ATTACHMENT, RBM_STENCIL_ATTACHMENT, RBM_DEPTH_STENCIL_ATTACHMENT}) {
		state().SetReadBuffer(mode);
		// The state reports the mode that was asked for, even though OpenGL's own read buffer was
		// not set to it.
		EXPECT_EQ(state().ReadBufferMode(), mode);
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << mode;
	}
	EXPECT_EQ(zoxRHIStateGL::BufferMode(RBM_DEPTH_STENCIL_ATTACHMENT),
		static_cast<GLenum>(GL_DEPTH_STENCIL_ATTACHMENT));
	state().RestoreFrameBuffer();
	// Colour attachments are not valid buffers of the window's frame buffer, so going back to it
	// must also return both buffers to GL_BACK.
	EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_BACK);
	EXPECT_EQ(Integer(GL_READ_BUFFER), GL_BACK);
}

// Read-backs by pointer at odd widths: tightly packed rows in the format's
// channels as bytes, nothing written past the caller's buffer.
TEST_F(RHIRenderTargetGL, ReadPixelsByPointerDeliversBytesPerChannel) {
	struct readCase_s {
		rhiPixelFormat_t format;
		int width;
		int height;
		int channels;
		std::vector<unsigned char> pixel;
	};
	// The odd widths expose row padding. A 7 pixel RGB8 row is 21 bytes, which OpenGL's default
	// pack alignment of 4 would pad to 24. Five tight rows make 105 bytes, and padded ones would
	// shift the data and run past that size.
	const readCase_s cases[] = {
		{RPF_RGB8, 7, 5, 3, {255, 0, 255}},
		{RPF_RGBA8, 3, 3, 4, {255, 0, 255, 255}},
		{RPF_R8, 5, 3, 1, {255}},
		{RPF_RG8, 7, 3, 2, {255, 0}},
		{RPF_RGBA16F, 5, 5, 4, {255, 0, 255, 255}}, // floats arrive as bytes too
	};
	for (const readCase_s& c : cases) {
		const char* name = zoxRHI::g_pixelFormatInfo[c.format].name;
		clearedTarget_s cleared(c.width, c.height, c.format, 1.0f, 0.0f, 1.0f, 1.0f);
		const size_t size = static_cast<size_t>(c.width * c.height * c.channels);
		// The 32 extra bytes are a guard zone: the fill value 0xCD must survive there.
		std::vector<unsigned char> read(size + 32, 0xCD);
		void* destination = read.data();
		state().BindRenderTarget(cleared.target.Get(), 1);
		EXPECT_TRUE(cleared.target->ReadPixels(0, &destination)) << name;
		EXPECT_EQ(state().BoundFrameBuffer(), 0u) << name << ": reading ends on the window's frame buffer";
		for (size_t i = 0; i < size; ++i) {
			// The pixel repeats every c.pixel.size() bytes, so for RGB8 byte 4 is compared with
			// entry 1, the green 0.
			ASSERT_EQ(read[i], c.pixel[i % c.pixel.size()]) << name << " byte " << i;
		}
		for (size_t i = size; i < read.size(); ++i) {
			ASSERT_EQ(read[i], 0xCD) << name << ": written past the buffer";
		}
	}
	// Nothing attached, or no destination: nothing read.
	clearedTarget_s cleared(3, 3, RPF_RGBA8, 1, 1, 1, 1);
	unsigned char sink[64] = {};
	void* destination = sink;
	// An index without an attachment is an ordinary failure: it returns false and raises no
	// assertion, unlike the null destinations below.
	EXPECT_FALSE(cleared.target->ReadPixels(1, &destination));
	EXPECT_TRUE(app().assertions.empty());
	void* none = nullptr;
	EXPECT_FALSE(cleared.target->ReadPixels(0, &none));
	// ReadPixels also has an overload that takes a buffer, so a bare nullptr would be ambiguous.
	// The cast picks the pointer version.
	EXPECT_FALSE(cleared.target->ReadPixels(0, static_cast<void**>(nullptr)));
	// The recorded texts tell the cases apart, in call order: first a valid pointer to a null
	// destination, then a null pointer itself.
	EXPECT_EQ(app().assertions, (std::vector<std::string>{"*pData", "pData"}));
}

TEST_F(RHIRenderTargetGL, ReadPixelsIntoAPixelBuffer) {
	constexpr int W = 5;
	constexpr int H = 3;
	clearedTarget_s cleared(W, H, RPF_RGBA8, 0.0f, 1.0f, 1.0f, 0.0f);
	// The height comes before the width here, the reverse of the render target and texture calls.
	bufferPtr_t buffer(state().AllocatePixelBuffer(nullptr, H, W, RPF_RGBA8));
	zoxOpenGLBufferBase* pack = static_cast<zoxOpenGLBufferBase*>(buffer.Get());
	// 5 * 3 pixels of 4 bytes make 60 bytes, in rows of 20.
	EXPECT_EQ(pack->Size(), static_cast<uint32_t>(W * H * 4));
	EXPECT_EQ(pack->ElementSize(), static_cast<uint32_t>(W * 4)) << "one row of pixels";
	EXPECT_EQ(pack->Target(), static_cast<uint32_t>(GL_PIXEL_PACK_BUFFER));
	EXPECT_EQ(DebugFigure("Pixel Buffers"), 1);

	const int binds = DebugFigure("Buffer Binds");
	EXPECT_TRUE(cleared.target->ReadPixels(0, buffer.Get()));
	EXPECT_EQ(DebugFigure("Buffer Binds") - binds, 1);
	// While a pack buffer is bound, OpenGL takes the destination pointer of a read as an offset
	// into it. A buffer left bound would therefore break later reads by pointer.
	EXPECT_EQ(Integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
	EXPECT_EQ(state().BoundFrameBuffer(), 0u);
	const unsigned char* mapped = static_cast<const unsigned char*>(buffer->Map(RBAT_READ_ONLY, false, 0, 0));
	ASSERT_NE(mapped, nullptr);
	for (int i = 0; i < W * H; ++i) {
		EXPECT_EQ(mapped[i * 4 + 0], 0) << i;
		EXPECT_EQ(mapped[i * 4 + 1], 255) << i;
		EXPECT_EQ(mapped[i * 4 + 2], 255) << i;
		EXPECT_EQ(mapped[i * 4 + 3], 0) << i;
	}
	// A mapped buffer is refused.
	EXPECT_FALSE(cleared.target->ReadPixels(0, buffer.Get()));
	EXPECT_EQ(app().assertions, std::vector<std::string>{"this->m_bMapped == false"});
	buffer->UnMap();
	// Emptied so that the next comparison sees just the assertion of the null buffer.
	app().assertions.clear();
	EXPECT_FALSE(cleared.target->ReadPixels(0, static_cast<zoxRHIBuffer*>(nullptr)));
	EXPECT_EQ(app().assertions, std::vector<std::string>{"pPixelBuffer"});
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIRenderTargetGL, CopyBlitsIntoTheWholeTexture) {
	// Colour from a smaller target is stretched over the destination texture.
	clearedTarget_s source(4, 4, RPF_RGBA8, 1.0f, 0.0f, 0.0f, 1.0f, 7);
	clearedTarget_s destination(6, 6, RPF_RGBA8, 0.0f, 0.0f, 1.0f, 1.0f, 7);
	// The 4x4 red source has to cover all 36 pixels of the 6x6 blue destination. The loop below
	// therefore wants red at 255 and also blue at 0, which a pixel missed by the blit would fail.
	destination.target->Copy(source.target.Get(), 0, 0, zoxRHIRenderTarget::BUFFER_COLOR);
	EXPECT_EQ(state().BoundFrameBuffer(), 0u);
	std::vector<unsigned char> read(6 * 6 * 4);
	void* pointer = read.data();
	ASSERT_TRUE(destination.target->ReadPixels(0, &pointer));
	for (size_t i = 0; i < read.size(); i += 4) {
		ASSERT_EQ(read[i], 255) << "pixel " << i / 4;
		ASSERT_EQ(read[i + 2], 0) << "pixel " << i / 4;
	}
	// Depth and stencil between equal targets, without touching the colour.
	clearedTarget_s depthSource(6, 6, RPF_RGBA8, 0, 0, 0, 1, 7);
	// Removes earlier errors, so that the check after the copy speaks for the copy alone.
	zoxGL::DrainErrors();
	destination.target->Copy(depthSource.target.Get(), 0, 0, zoxRHIRenderTarget::BUFFER_DEPTH |
		zoxRHIRenderTarget::BUFFER_STENCIL);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
	ASSERT_TRUE(destination.target->ReadPixels(0, &pointer));
	// The depth source's colour is black, so a red value of 255 shows that its colour was not
	// copied along.
	EXPECT_EQ(read[0], 255) << "a depth copy leaves the colour";

	// From the window's back buffer when no source is given.
	state().SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
	// The previous read-back ended on the window's frame buffer, so this clear turns the window
	// green and leaves the target red.
	state().ClearBuffer(zoxRHIState::BUFFER_COLOR);
	destination.target->Copy(nullptr, 0, 0, zoxRHIRenderTarget::BUFFER_COLOR);
	ASSERT_TRUE(destination.target->ReadPixels(0, &pointer));
	EXPECT_EQ(read[1], 255);
	// Red was 255 before this copy, so 0 shows that the old contents were replaced.
	EXPECT_EQ(read[0], 0);

	// No texture at the index: nothing happens.
	destination.target->Copy(source.target.Get(), 0, 3, zoxRHIRenderTarget::BUFFER_COLOR);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIRenderTargetGL, CopyRenderTargetsBlitsToTheWindow) {
	clearedTarget_s source(WIDTH, HEIGHT, RPF_RGBA8, 1.0f, 1.0f, 0.0f, 1.0f);
	// The window starts black, so yellow pixels can come only from the blit.
	state().SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	state().ClearBuffer(zoxRHIState::BUFFER_COLOR);
	const int changes = DebugFigure("State Changes");
	// Corners below 1 take the window's and the source's size.
	state().CopyRenderTargets(source.target.Get(), 0, zoxRHIRenderTarget::BUFFER_COLOR, 0, 0, 0, 0, 0, 0, 0, 0);
	EXPECT_GE(DebugFigure("State Changes") - changes, 1);
	EXPECT_EQ(state().BoundFrameBuffer(), 0u);
	EXPECT_EQ(static_cast<uint32_t>(Integer(GL_FRAMEBUFFER_BINDING)), state().WindowFrameBuffer());
	// Two opposite corners and a point between them show that zero corners stretch to the full
	// window.
	for (const auto& at : {std::pair<int, int>{0, 0}, {WIDTH - 1, HEIGHT - 1}, {17, 90}}) {
		const std::array<unsigned char, 4> pixel = Pixel(at.first, at.second);
		EXPECT_EQ(pixel[0], 255) << at.first << "," << at.second;
		EXPECT_EQ(pixel[1], 255);
		EXPECT_EQ(pixel[2], 0);
	}
	// An explicit rectangle.
	clearedTarget_s blue(WIDTH, HEIGHT, RPF_RGBA8, 0.0f, 0.0f, 1.0f, 1.0f);
	state().CopyRenderTargets(blue.target.Get(), 0, zoxRHIRenderTarget::BUFFER_COLOR, 0, 0, 0, 0, 10, 10, 10, 10);
	EXPECT_EQ(Pixel(5, 5)[2], 255);
	// This pixel lies outside the rectangle and keeps the yellow of the first copy, whose blue is
	// 0.
	EXPECT_EQ(Pixel(20, 20)[2], 0);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIRenderTargetGL, ReadPixelsFromFrameBufferReadsTheViewport) {
	state().SetClearColor(0.0f, 0.0f, 1.0f, 1.0f);
	state().ClearBuffer(zoxRHIState::BUFFER_COLOR);
	// The viewport decides the size of the read: 5 * 3 pixels of 4 bytes are 60 bytes, and the 16
	// bytes after them serve as a guard.
	state().SetViewport(3, 2, 5, 3);
	std::vector<unsigned char> read(5 * 3 * 4 + 16, 0xCD);
	void* pointer = read.data();
	state().ReadPixelsFromFrameBuffer(&pointer);
	for (int i = 0; i < 5 * 3; ++i) {
		EXPECT_EQ(read[i * 4 + 2], 255) << i;
		EXPECT_EQ(read[i * 4 + 0], 0) << i;
	}
	EXPECT_EQ(read[5 * 3 * 4], 0xCD) << "nothing past the viewport's pixels";
	// No destination and no pixel buffer: nothing is written anywhere.
	state().ReadPixelsFromFrameBuffer(nullptr);
	// Two forms of a missing destination are covered: no pointer at all, and a pointer to a null
	// one.
	void* none = nullptr;
	state().ReadPixelsFromFrameBuffer(&none);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
	// Later drawing and reading would otherwise keep to the small viewport.
	state().ResetViewPort();
}

TEST_F(RHIRenderTargetGL, DestructionDropsAttachmentsAndLeavesTheList) {
	texturePtr_t colour = MakeTexture(RPF_RGBA8, 4, 4);
	uint32_t frameBuffer = 0;
	{
		targetPtr_t target(state().AllocateRenderTarget(4, 4, 2, 1));
		EXPECT_EQ(DebugFigure("Render Targets"), 1);
		target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
		ASSERT_TRUE(target->IsComplete());
		// The id is copied out because the target is gone when OpenGL is asked about it below.
		frameBuffer = target->FrameBufferId();
		EXPECT_EQ(colour->GetRefCount(), 2);
	}
	EXPECT_EQ(DebugFigure("Render Targets"), 0);
	// Back to the test's own reference: destroying the target released the one held by its
	// attachment.
	EXPECT_EQ(colour->GetRefCount(), 1);
	EXPECT_EQ(gl().IsFramebuffer(frameBuffer), GL_FALSE);

	// An incomplete target, bound when it goes, releases its objects too.
	uint32_t depthBuffer = 0;
	uint32_t colourBuffer = 0;
	texturePtr_t depth = MakeTexture(RPF_D32F, 4, 4);
	{
		targetPtr_t target(state().AllocateRenderTarget(4, 4, 6, 1));
		target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
		target->AddColorAttachment(1, nullptr, RPF_RGBA8, 0);
		target->AddColorAttachment(2, depth.Get(), RPF_D32F, 0);
		// The depth texture in a colour slot makes the target incomplete, which is the state this
		// half needs.
		ASSERT_FALSE(target->IsComplete());
		// Bound on purpose, so that the target is destroyed while it is current. The state must
		// then forget it and return to the window's frame buffer, as checked at the end.
		state().BindRenderTarget(target.Get(), 1);
		frameBuffer = target->FrameBufferId();
		depthBuffer = target->DepthRenderBuffer();
		colourBuffer = target->ColorRenderBuffer(1);
	}
	EXPECT_EQ(gl().IsFramebuffer(frameBuffer), GL_FALSE);
	EXPECT_EQ(gl().IsRenderbuffer(depthBuffer), GL_FALSE);
	EXPECT_EQ(gl().IsRenderbuffer(colourBuffer), GL_FALSE);
	EXPECT_EQ(depth->GetRefCount(), 1);
	EXPECT_EQ(state().BoundFrameBuffer(), 0u);
	EXPECT_EQ(static_cast<uint32_t>(Integer(GL_FRAMEBUFFER_BINDING)), state().WindowFrameBuffer());
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(RHIRenderTargetGL, BindingAMultisampledTargetKeepsTheMultisampleCache) {
	targetPtr_t target(state().AllocateRenderTarget(4, 4, 1, 4));
	// The texture takes the sample count the target kept, not the 4 that were asked for. The
	// device may allow fewer, and attachments with differing counts do not make a complete frame
	// buffer.
	texturePtr_t colour(
		state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_NEAREST, RPF_RGBA8, 0, 4, 4, target->Samples(), 1));
	target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
	EXPECT_TRUE(target->IsComplete());
	state().BindRenderTarget(target.Get(), 1);
	// A device limited to one sample gives a single-sample target, for which multisampling stays
	// off.
	EXPECT_EQ(gl().IsEnabled(GL_MULTISAMPLE), target->Samples() > 1 ? GL_TRUE : GL_FALSE);
	// If the bind had switched multisampling on without telling the cache, this call would look
	// redundant, be skipped and leave it on.
	state().SetMSAA(false);
	EXPECT_EQ(gl().IsEnabled(GL_MULTISAMPLE), GL_FALSE) << "the cache knew multisampling was on";
	state().UnBindRenderTarget();
	// Unbinding must not bring multisampling back after it was switched off explicitly.
	EXPECT_EQ(gl().IsEnabled(GL_MULTISAMPLE), GL_FALSE);
}
