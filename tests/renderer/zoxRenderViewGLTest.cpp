// The "RenderView" block on the real OpenGL device (under Xvfb; skipped
// without a display): the render state makes it from the block's own member
// list, CommitToUniformBuffer's bytes reach the local copy and, with real
// uniform buffers, the GL buffer, and a field override is undone there too.
#include "renderer/zoxRenderView.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "rhi/opengl/zoxRHIShaderGL.h"
#include "rhi/zoxGLTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reads members from both ends of the block, so it stays active whatever
// the compiler drops.
const char* const kViewProgram = R"(
#include "renderView.inc"
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() {
	gl_Position = uClipMatrix * vec4(attrib0, 1.0) + uFrustumCorners[3] * uZFar * 0.0;
}
#endif
#ifdef SHADER_PIXEL
void main() {
	outFragment0 = vec4(uInvFocalCoords, uViewWidth, uProjectionMatrix[0][0]);
}
#endif
)";

class RenderViewGL : public GLTest {
protected:
	// The window and its context are gone: say so, or the static block's
	// release at exit asks a device object that no longer exists.
	static void TearDownTestSuite() {
		GLTest::TearDownTestSuite();
		zoxRHI::cCtx = nullptr;
	}

	void SetUp() override {
		GLTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		zoxRenderView::g_cUniformBuffer.OnRHIInit();
		block = zoxRenderView::g_cUniformBuffer.BufferPtr().Get();
		ASSERT_NE(block, nullptr) << "the device made no RenderView block";
		// Programs take their block bindings when they are linked and bound.
		program = static_cast<zoxRHIShaderGL*>(LoadTestProgram("progs/test_render_view", kViewProgram));
		ASSERT_NE(program, nullptr);
		ASSERT_FALSE(program->LinkFailed()) << app().printed;
	}

	void TearDown() override {
		zoxRenderView::g_cUniformBuffer.OnRHIRelease();
		GLTest::TearDown();
	}

	// The GL buffer's bytes; empty when the block is emulated.
	std::vector<unsigned char> DeviceBytes() const {
		std::vector<unsigned char> bytes;
		const auto* buffer = static_cast<const zoxOpenGLBufferBase*>(block->Buffer().Get());
		if (!zoxRHI::cCtx->HasUniformBuffers() || buffer == nullptr || !buffer->IsAllocated()) {
			return bytes;
		}
		bytes.resize(block->Size());
		gl().BindBuffer(GL_COPY_READ_BUFFER, buffer->BufferId());
		gl().GetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
		gl().BindBuffer(GL_COPY_READ_BUFFER, 0);
		return bytes;
	}

	std::vector<unsigned char> LocalBytes() const {
		const auto* local = static_cast<const unsigned char*>(block->LocalBuffer());
		return local ? std::vector<unsigned char>(local, local + block->Size()) : std::vector<unsigned char>();
	}

	static zoxRenderView MovedView() {
		zoxRenderView view;
		view.SetWidthHeight(320.0f, 240.0f);
		view.SetFOV(74.0f);
		view.m_vOrigin = zoxVec3(10.0f, -4.0f, 2.5f);
		view.m_qRotation = zoxQuat(0.0f, 0.0f, 0.38268343f, 0.9238795f);
		view.SetupMatrices();
		view.MakeClipPlanes();
		return view;
	}

	zoxRHIUniformBuffer* block = nullptr;
	zoxRHIShaderGL* program = nullptr;
};

TEST_F(RenderViewGL, TheDeviceBlockIsMadeFromTheDeclaration) {
	EXPECT_STREQ(block->Name().c_str(), "RenderView");
	EXPECT_EQ(block->Size(), 944u);
	ASSERT_EQ(block->Members().Length(), 20u);
	EXPECT_STREQ(block->Members()[0].m_szName.c_str(), "uProjectionMatrix");
	EXPECT_STREQ(block->Members()[19].m_szName.c_str(), "uFrustumCorners");
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(RenderViewGL, TheShadersBlockHasTheDeclarationsSize) {
	const GLuint id = program->ProgramId();
	const GLuint index = gl().GetUniformBlockIndex(id, "RenderView");
	if (index == GL_INVALID_INDEX) {
		GTEST_SKIP() << "uniform buffers are emulated on this device";
	}
	GLint size = 0;
	gl().GetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
	EXPECT_EQ(size, static_cast<GLint>(sizeof(cUniformBufferRenderView)));
}

TEST_F(RenderViewGL, CommitReachesTheLocalCopyAndTheDeviceBuffer) {
	zoxRenderView view = MovedView();
	cUniformBufferRenderView expected{};
	view.BuildUniformBlock(expected);
	view.CommitToUniformBuffer();

	const std::vector<unsigned char> local = LocalBytes();
	ASSERT_EQ(local.size(), sizeof(expected));
	EXPECT_EQ(std::memcmp(local.data(), &expected, sizeof(expected)), 0) << "local copy";

	const std::vector<unsigned char> device = DeviceBytes();
	if (!device.empty()) {
		EXPECT_EQ(std::memcmp(device.data(), &expected, sizeof(expected)), 0) << "GL buffer";
	}
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(RenderViewGL, AnOverrideIsUndoneOnTheDevice) {
	zoxRenderView view = MovedView();
	view.CommitToUniformBuffer();
	const std::vector<unsigned char> before = LocalBytes();
	const std::vector<unsigned char> deviceBefore = DeviceBytes();
	{
		zoxMatrix ortho;
		ortho.SetOrtho(0.0f, 640.0f, 480.0f, 0.0f, -1.0f, 1.0f);
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> projection(ortho);
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> modelView(zoxMatrix{});
		EXPECT_EQ(std::memcmp(LocalBytes().data(), &ortho, sizeof(ortho)), 0);
		const std::vector<unsigned char> device = DeviceBytes();
		if (!device.empty()) {
			EXPECT_EQ(std::memcmp(device.data(), &ortho, sizeof(ortho)), 0);
		}
	}
	EXPECT_EQ(LocalBytes(), before);
	EXPECT_EQ(DeviceBytes(), deviceBefore);
}

}
