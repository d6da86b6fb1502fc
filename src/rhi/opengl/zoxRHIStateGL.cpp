/*
 * Turns the renderer's state, buffer, texture, render target and draw requests into GL calls,
 * leaving out many that would change nothing. To do that it keeps a copy of the device state in
 * its members and compares against it, so a GL call that bypasses these methods can leave the copy
 * wrong and cause a needed call to be skipped. Reset has to run on a new context before the
 * setters are used, since it brings copy and device to the same values. Draws go through
 * SetupDrawState, which binds the buffers, points the vertex arrays at them and sends emulated
 * uniform blocks to the current program. The frame counters grow along the way and restart at
 * SwapBuffers.
 */
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/opengl/zoxRHICurrentGL.h"

#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIQueryGL.h"
#include "rhi/opengl/zoxRHIRenderTargetGL.h"
#include "rhi/opengl/zoxRHITextureGL.h"
#include "rhi/opengl/zoxRHIUniformBufferGL.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

zoxCvar r_gl_forcePipelineSync("r_gl_forcePipelineSync", CVF_BOOL | CVF_CONFIG, "0",
	"Syncs CPU by stalling until GPU has finished executing commands. Disable to improve GPU performance, but may "
	"result in input lag.");

namespace {

using zoxGL::gl;

// These tables are indexed directly by the value of the matching rhi enum, so entries must stay in
// that enum's order; a swapped pair would silently select the wrong GL mode.
constexpr GLenum compareFunctions[] = {GL_LEQUAL, GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_GREATER, GL_LESS, GL_ALWAYS,
	GL_NEVER};
constexpr GLenum sourceBlends[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
constexpr GLenum destinationBlends[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
constexpr GLenum stencilOperations[] = {GL_REPLACE, GL_KEEP, GL_INCR, GL_DECR, GL_ZERO};

// Indexed by element type; row 0 is unused.
constexpr zoxRHIStateGL::vertexElementFormat_s elementFormats[] = {
	{0, 0, false, false},
	{GL_FLOAT, 1, false, false},
	{GL_FLOAT, 2, false, false},
	{GL_FLOAT, 3, false, false},
	{GL_FLOAT, 4, false, false},
	{GL_UNSIGNED_BYTE, 4, false, true},
	{GL_UNSIGNED_BYTE, 4, true, false},
	{GL_SHORT, 2, false, true},
	{GL_SHORT, 4, false, true},
	{GL_UNSIGNED_SHORT, 2, false, true},
	{GL_UNSIGNED_SHORT, 2, false, true},
	{GL_SHORT, 2, true, false},
	{GL_UNSIGNED_SHORT, 2, true, false},
	{GL_UNSIGNED_INT, 1, false, true},
	{GL_INT, 1, false, true},
};

// Reads a table entry, or answers the fallback for a value outside it. The comparison table has 8
// entries, so 7 gives GL_NEVER while 8 and -1 both give the fallback.
template <size_t N>
GLenum Lookup(const GLenum (&table)[N], int32_t value, GLenum fallback) {
	return value >= 0 && static_cast<size_t>(value) < N ? table[value] : fallback;
}

void SetCapability(GLenum capability, bool on) {
	if (on) {
		gl.Enable(capability);
	} else {
		gl.Disable(capability);
	}
}

// An unchecked downcast: a buffer passed to this state must really be a zoxOpenGLBufferBase, as
// those made by the Allocate methods here are.
zoxOpenGLBufferBase* GLBuffer(zoxRHIBuffer* buffer) {
	return static_cast<zoxOpenGLBufferBase*>(buffer);
}

}

// ---------------------------------------------------------------------------
// Tables

const zoxRHIStateGL::vertexElementFormat_s* zoxRHIStateGL::ElementFormat(int32_t type) {
	// The range check guards the table access below. EnableVertexElement takes the null answer as
	// a reason to leave the attribute as it was.
	if (type < RVET_FLOAT1 || type > RVET_INT1) {
		return nullptr;
	}
	return &elementFormats[type];
}

GLenum zoxRHIStateGL::CompareFunction(int32_t function) {
	// An unknown function becomes GL_ALWAYS, so a bad value lets fragments through the test
	// instead of hiding the geometry.
	return Lookup(compareFunctions, function, GL_ALWAYS);
}

GLenum zoxRHIStateGL::SourceBlend(int32_t blend) {
	return Lookup(sourceBlends, blend, GL_ZERO);
}

GLenum zoxRHIStateGL::DestinationBlend(int32_t blend) {
	return Lookup(destinationBlends, blend, GL_ZERO);
}

GLenum zoxRHIStateGL::CullFace(int32_t type) {
	switch (type) {
	case RCT_FRONT:
		return GL_FRONT;
	case RCT_BACK:
		return GL_BACK;
	case RCT_FRONT_AND_BACK:
		return GL_FRONT_AND_BACK;
	default:
		// 0 is no GL face; SetCullType reads it as a sign to send nothing.
		return 0;
	}
}

GLenum zoxRHIStateGL::PolygonMode(int32_t mode) {
	switch (mode) {
	case RPM_LINE:
		return GL_LINE;
	case RPM_POINT:
		return GL_POINT;
	default:
		return GL_FILL;
	}
}

GLenum zoxRHIStateGL::StencilOperation(int32_t operation) {
	// An unknown operation falls back to GL_KEEP, which leaves the stencil buffer's contents as
	// they are.
	return Lookup(stencilOperations, operation, GL_KEEP);
}

GLbitfield zoxRHIStateGL::TranslateBufferBit(unsigned char bits) {
	// The engine's buffer bits are translated one by one, so they can be combined: colour and
	// depth together give GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT. The result serves both clears
	// and blits.
	GLbitfield mask = 0;
	mask |= (bits & BUFFER_COLOR) ? GL_COLOR_BUFFER_BIT : 0;
	mask |= (bits & BUFFER_DEPTH) ? GL_DEPTH_BUFFER_BIT : 0;
	mask |= (bits & BUFFER_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0;
	return mask;
}

GLenum zoxRHIStateGL::GeometryMode(int32_t type) {
	switch (type) {
	case RGT_LINES:
		return GL_LINES;
	case RGT_TRIANGLE_STRIP:
		return GL_TRIANGLE_STRIP;
	default:
		return GL_TRIANGLES;
	}
}

// ---------------------------------------------------------------------------
// Device start and frames

zoxRHIStateGL::zoxRHIStateGL() = default;

zoxRHIStateGL::~zoxRHIStateGL() {
	// Runs at process exit, when the GL library may already be unloaded: the
	// device objects went with the context, so nothing more is sent to it.
	zoxGL::gl = zoxGLFunctions_s();
	// Emptied after the function table was replaced, so a block whose last reference ends here
	// runs its destructor against the blank table and not against the driver.
	m_uniformBufferList.Empty();
	// Another state object may have been made the global one since; its pointer must survive this
	// destructor.
	if (zoxRHI::cState == this) {
		zoxRHI::cState = nullptr;
	}
}

void zoxRHIStateGL::Reset() {
	// Blocks of an earlier device are not this device's: the renderer makes
	// its blocks again after a restart, and a stale one left in the list
	// would be bound and updated on every draw. Released first, before this
	// device makes any buffer whose name the old one's could share.
	m_uniformBufferList.Empty();
	m_qwFrameNumber = 0;
	m_bBlend = false;
	m_blendSource = RSB_SRC_ALPHA;
	m_blendDestination = RDB_ONE_MINUS_SRC_ALPHA;
	m_blendAlphaSource = RSB_ZERO;
	m_blendAlphaDestination = RDB_ZERO;
	m_bDepth = false;
	m_fClearDepth = 1.0f;
	// Reset with the device (LEQUAL, FILL below): a value kept from before a
	// restart would let a later setter skip a call the new context needs.
	m_depthFunction = RCF_LEQUAL;
	m_polyMode = RPM_FILL;
	m_iStencilMask = -1;
	m_iDepthMask = 1;
	m_bStencil = false;
	m_backStencilFunction = RCF_ALWAYS;
	m_frontStencilFunction = RCF_ALWAYS;
	m_iStencilRefMask = -1;
	for (int i = 0; i < 3; ++i) {
		m_backStencilOps[i] = RSO_KEEP;
		m_frontStencilOps[i] = RSO_KEEP;
	}
	m_bCull = true;
	m_bScissor = false;
	m_bMSAA = false;
	m_iColorMask = 1;
	m_cullType = RCT_BACK;
	for (bool& plane : m_clipPlanes) {
		plane = false;
	}
	m_iTextureBinds = 0;
	m_iStateChanges = 0;
	m_iDrawCalls = 0;
	m_iBufferBinds = 0;
	// Set before the clear further down, because ClearBuffer takes its rectangle from the target
	// size.
	m_iTargetWidth = zoxGL::WindowWidth();
	m_iTargetHeight = zoxGL::WindowHeight();

	// The device is new (first start or a new context after a restart): its
	// vertex array object and buffer bindings are those of a fresh context.
	m_dwArrayBuffer = 0;
	m_dwElementBuffer = 0;
	m_dwVertexArray = 0;
	const zoxRHIContextGL* context = static_cast<const zoxRHIContextGL*>(zoxRHI::cCtx);
	// Where vertex array objects exist, one is made and stays bound, and the attribute pointers
	// and the index buffer binding are recorded in it. A core profile context refuses to draw
	// without one.
	if (context && context->HasVertexArrayObjects()) {
		gl.GenVertexArrays(1, &m_dwVertexArray);
		gl.BindVertexArray(m_dwVertexArray);
	}

	gl.ClearDepth(1.0);
	gl.ClearStencil(0);
	SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	ResetViewPort();
	ClearScissorRect();
	m_debugInfo.Empty();
	for (int i = 0; i < MAX_VERTEX_ATTRIBUTES; ++i) {
		// Marked as disabled without a GL call, because the arrays of a fresh context or a new
		// vertex array object start out disabled.
		m_vertexAttributes[i] = false;
		m_vertexAttributeRecords[i] = vertexAttributeRecord_s();
	}

	// The device's raw state comes before the clear, so that write masks
	// left by an earlier life of the device cannot keep it from clearing
	// everything.
	gl.Disable(GL_BLEND);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_STENCIL_TEST);
	gl.Enable(GL_CULL_FACE);
	gl.Disable(GL_SCISSOR_TEST);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.CullFace(GL_BACK);
	gl.DepthFunc(CompareFunction(m_depthFunction));
	// The alpha factors follow the cache (zero, zero), so that a formula equal
	// to the cached one really is what the device blends with.
	gl.BlendFuncSeparate(SourceBlend(m_blendSource), DestinationBlend(m_blendDestination),
		SourceBlend(m_blendAlphaSource), DestinationBlend(m_blendAlphaDestination));
	gl.DepthMask(GL_TRUE);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	gl.DepthRange(0.0, 1.0);
	gl.Disable(GL_DITHER);
	gl.Disable(GL_MULTISAMPLE);
	gl.DrawBuffer(GL_BACK);
	gl.ReadBuffer(GL_BACK);
	for (int i = 0; i < MAX_CLIP_PLANES; ++i) {
		gl.Disable(GL_CLIP_DISTANCE0 + i);
	}
	// The cache and the device agree on every entry: the polygon mode and
	// the stencil functions and operations are sent as cached, and the
	// stencil write mask is all ones (a mask of 0 would also stop clears).
	gl.PolygonMode(GL_FRONT_AND_BACK, PolygonMode(m_polyMode));
	gl.StencilMask(static_cast<GLuint>(m_iStencilMask));
	gl.StencilFuncSeparate(GL_BACK, CompareFunction(m_backStencilFunction), m_iStencilRefMask,
		static_cast<GLuint>(m_iStencilRefMask));
	gl.StencilFuncSeparate(GL_FRONT, CompareFunction(m_frontStencilFunction), m_iStencilRefMask,
		static_cast<GLuint>(m_iStencilRefMask));
	gl.StencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
	gl.StencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
	// Every upload and read-back passes tightly packed rows; with the
	// default of 4, rows of 1-3 byte pixels at most widths would be misread
	// and reads would run past the caller's buffer.
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	m_currentUnit = 0;
	// Zero stands for no texture on the unit, so the first BindTexture of a real texture on each
	// unit reaches the device.
	for (uint32_t& unit : m_textureUnits) {
		unit = 0;
	}
	m_drawBufferMode = RBM_BACK;
	m_readBufferMode = RBM_BACK;
	m_dwBoundFrameBuffer = 0;
	m_dwBoundSelection = 0;

	ClearBuffer(BUFFER_ALL);

	// The window's frame buffer is asked for rather than assumed to be 0, since some platforms
	// draw the window through a named one. RestoreFrameBuffer binds this name from here on.
	GLint frameBuffer = 0;
	gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
	m_dwWindowFrameBuffer = static_cast<uint32_t>(frameBuffer);
	RestoreFrameBuffer();
	ClearTextureState();
}

void zoxRHIStateGL::SwapBuffers() {
	zoxPlatform::cApp->SwapBuffers();
	// The frame number keeps growing until the next Reset, while the counters below cover one
	// frame. GetDebugInfo therefore shows the work done since the last swap.
	m_qwFrameNumber += 1;
	m_iTextureBinds = 0;
	m_iStateChanges = 0;
	m_iDrawCalls = 0;
	m_iBufferBinds = 0;
}

// Clears the whole current target whatever scissor rectangle is set. glClear obeys the scissor
// test, so the test is opened to the full target and then put back. With a target of 1280 x 720
// and a scissor of 100 x 100, all 1280 x 720 pixels are cleared and the small rectangle returns.
// The write masks still apply.
void zoxRHIStateGL::ClearBuffer(unsigned char bits) {
	const bool scissorWasOn = m_bScissor;
	const viewportRect_t remembered = m_scissor;
	if (!scissorWasOn) {
		// Must come before the rectangle is set, because SetScissorRect ignores calls while the
		// test is off.
		SetScissorRectState(true);
	}
	SetScissorRect(0, 0, m_iTargetWidth, m_iTargetHeight);
	gl.Clear(TranslateBufferBit(bits));
	if (!scissorWasOn) {
		SetScissorRectState(false);
	}
	// Has an effect only when the test was on at entry. Otherwise the call is ignored, and the
	// cache keeps the full-target rectangle that was last sent to the device.
	SetScissorRect(remembered.x, remembered.y, remembered.width, remembered.height);
}

void zoxRHIStateGL::ForcePipelineSync() {
	// glFinish blocks this thread until the GPU has completed the commands sent so far.
	if (r_gl_forcePipelineSync.GetBool()) {
		gl.Finish();
	}
}

void zoxRHIStateGL::Flush() {
	gl.Flush();
}

// ---------------------------------------------------------------------------
// Cached setters

void zoxRHIStateGL::SetClearColor(float red, float green, float blue, float alpha) {
	gl.ClearColor(red, green, blue, alpha);
	// Kept for GetClearColor alone; the colour is sent on each call and not compared first.
	m_clearColour[0] = red;
	m_clearColour[1] = green;
	m_clearColour[2] = blue;
	m_clearColour[3] = alpha;
}

void zoxRHIStateGL::GetClearColor(float (&rgba)[4]) const {
	for (int i = 0; i < 4; ++i) {
		rgba[i] = m_clearColour[i];
	}
}

// The pattern of most setters below: a value equal to the cached one returns without a GL call and
// without being counted, otherwise the call is sent, the cache updated and the change counted.
// Updating one without the other would make later calls be skipped wrongly.
void zoxRHIStateGL::SetBlend(bool on) {
	if (m_bBlend == on) {
		return;
	}
	SetCapability(GL_BLEND, on);
	m_bBlend = on;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetDepth(bool on) {
	if (m_bDepth == on) {
		return;
	}
	SetCapability(GL_DEPTH_TEST, on);
	m_bDepth = on;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetDepthFunc(rhiCompareFunctions_t function) {
	if (m_depthFunction == function) {
		return;
	}
	gl.DepthFunc(CompareFunction(function));
	m_depthFunction = function;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetBlendFormula(rhiSrcBlend_t source, rhiDstBlend_t destination, rhiSrcBlend_t alphaSource,
	rhiDstBlend_t alphaDestination) {
	// The four factors travel in one GL call, so a difference in a single one sends them all
	// again.
	if (m_blendSource == source && m_blendDestination == destination && m_blendAlphaSource == alphaSource &&
		m_blendAlphaDestination == alphaDestination) {
		return;
	}
	gl.BlendFuncSeparate(SourceBlend(source), DestinationBlend(destination), SourceBlend(alphaSource),
		DestinationBlend(alphaDestination));
	m_blendSource = source;
	m_blendDestination = destination;
	m_blendAlphaSource = alphaSource;
	m_blendAlphaDestination = alphaDestination;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetCull(bool on) {
	if (m_bCull == on) {
		return;
	}
	SetCapability(GL_CULL_FACE, on);
	m_bCull = on;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetCullType(rhiCullType_t type) {
	if (m_cullType == type) {
		return;
	}
	// A value outside 1-3 is cached but not sent: the device would reject it
	// and keep its face anyway.
	const GLenum face = CullFace(type);
	if (face != 0) {
		gl.CullFace(face);
	}
	m_cullType = type;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetPolyMode(rhiPolyMode_t mode) {
	if (m_polyMode == mode) {
		return;
	}
	gl.PolygonMode(GL_FRONT_AND_BACK, PolygonMode(mode));
	m_polyMode = mode;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetDepthMask(int value) {
	if (m_iDepthMask == value) {
		return;
	}
	// Only the value 1 turns depth writes on; 2 or -1 turn them off just as 0 does. The cache
	// holds the raw value, so going from 0 to 2 sends GL_FALSE a second time and counts as a
	// change.
	gl.DepthMask(value == 1 ? GL_TRUE : GL_FALSE);
	m_iDepthMask = value;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetColorMask(int value) {
	if (m_iColorMask == value) {
		return;
	}
	// As with the depth mask, only 1 means on, and the four channels are switched together.
	const GLboolean on = value == 1 ? GL_TRUE : GL_FALSE;
	gl.ColorMask(on, on, on, on);
	m_iColorMask = value;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetStencilMask(int mask) {
	if (m_iStencilMask == mask) {
		return;
	}
	// The int is passed on as a bit pattern, so -1 becomes 0xFFFFFFFF and makes every stencil bit
	// writable.
	gl.StencilMask(static_cast<GLuint>(mask));
	m_iStencilMask = mask;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetLineWidth(float width) {
	// Neither cached nor counted, like the depth range and the stencil clear value: the device
	// gets the call each time.
	gl.LineWidth(width);
}

void zoxRHIStateGL::SetDepthRange(float nearValue, float farValue) {
	gl.DepthRange(nearValue, farValue);
}

void zoxRHIStateGL::SetClearDepth(float depth) {
	// A NaN never equals the cache, so it is always sent.
	if (m_fClearDepth == depth) {
		return;
	}
	gl.ClearDepth(depth);
	m_fClearDepth = depth;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
	gl.Viewport(x, y, width, height);
	// Remembered because ReadPixelsFromFrameBuffer uses the viewport as the rectangle to read.
	m_viewport = viewportRect_t{x, y, width, height};
}

void zoxRHIStateGL::ResetViewPort() {
	// Takes the window's size and not m_iTargetWidth and m_iTargetHeight, so the result does not
	// follow a bound render target.
	SetViewport(0, 0, zoxGL::WindowWidth(), zoxGL::WindowHeight());
}

void zoxRHIStateGL::SetScissorRectState(bool on) {
	if (m_bScissor == on) {
		return;
	}
	SetCapability(GL_SCISSOR_TEST, on);
	m_bScissor = on;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
	// A rectangle set while the test is off is dropped, not saved for later. Callers have to
	// enable the test first and then give the rectangle.
	if (!m_bScissor) {
		return;
	}
	if (m_scissor.x == x && m_scissor.y == y && m_scissor.width == width && m_scissor.height == height) {
		return;
	}
	gl.Scissor(x, y, width, height);
	m_scissor = viewportRect_t{x, y, width, height};
}

void zoxRHIStateGL::ClearScissorRect() {
	// Widens the rectangle to the whole target but leaves the test switched on; with the test off
	// this does nothing.
	SetScissorRect(0, 0, m_iTargetWidth, m_iTargetHeight);
}

void zoxRHIStateGL::SetStencil(bool on) {
	if (m_bStencil == on) {
		return;
	}
	SetCapability(GL_STENCIL_TEST, on);
	m_bStencil = on;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetClearStencil(int value) {
	gl.ClearStencil(value);
}

void zoxRHIStateGL::SetMSAA(bool on) {
	if (m_bMSAA == on) {
		return;
	}
	SetCapability(GL_MULTISAMPLE, on);
	m_bMSAA = on;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetStencilOperation(rhiCompareFunctions_t backFunction, rhiCompareFunctions_t frontFunction,
	int ref, int mask, rhiStencilOp_t backStencilFail, rhiStencilOp_t backDepthFail, rhiStencilOp_t backPass,
	rhiStencilOp_t frontStencilFail, rhiStencilOp_t frontDepthFail, rhiStencilOp_t frontPass) {
	const int32_t refMask = ref & mask;
	if (backFunction != m_backStencilFunction || refMask != m_iStencilRefMask) {
		gl.StencilFuncSeparate(GL_BACK, CompareFunction(backFunction), ref, static_cast<GLuint>(mask));
		m_backStencilFunction = backFunction;
		m_iStencilRefMask = refMask;
		m_iStateChanges += 1;
	}
	if (frontFunction != m_frontStencilFunction) {
		gl.StencilFuncSeparate(GL_FRONT, CompareFunction(frontFunction), ref, static_cast<GLuint>(mask));
		m_frontStencilFunction = frontFunction;
		m_iStateChanges += 1;
	}
	// GL takes the three operations of a face in one call, in the order stencil fail, depth fail,
	// pass. The cache array uses the same order, and one differing entry sends all three.
	if (backStencilFail != m_backStencilOps[0] || backDepthFail != m_backStencilOps[1] ||
		backPass != m_backStencilOps[2]) {
		gl.StencilOpSeparate(GL_BACK, StencilOperation(backStencilFail), StencilOperation(backDepthFail),
			StencilOperation(backPass));
		m_backStencilOps[0] = backStencilFail;
		m_backStencilOps[1] = backDepthFail;
		m_backStencilOps[2] = backPass;
		m_iStateChanges += 1;
	}
	if (frontStencilFail != m_frontStencilOps[0] || frontDepthFail != m_frontStencilOps[1] ||
		frontPass != m_frontStencilOps[2]) {
		gl.StencilOpSeparate(GL_FRONT, StencilOperation(frontStencilFail), StencilOperation(frontDepthFail),
			StencilOperation(frontPass));
		m_frontStencilOps[0] = frontStencilFail;
		m_frontStencilOps[1] = frontDepthFail;
		m_frontStencilOps[2] = frontPass;
		m_iStateChanges += 1;
	}
}

void zoxRHIStateGL::ToggleClipPlane(int idx, bool on) {
	zoxAssert(idx >= 0 && idx < MAX_CLIP_PLANES);
	if (idx < 0 || idx >= MAX_CLIP_PLANES || m_clipPlanes[idx] == on) {
		return;
	}
	// The GL enums for clip distances are consecutive, so plane 2 is GL_CLIP_DISTANCE0 + 2. The
	// vertex shader must write that gl_ClipDistance entry while the plane is on, or clipping
	// against it is undefined. These toggles are not counted as state changes.
	SetCapability(GL_CLIP_DISTANCE0 + idx, on);
	m_clipPlanes[idx] = on;
}

const zoxDict& zoxRHIStateGL::GetDebugInfo() {
	const auto set = [this](const char* key, int32_t value) {
		// Sixteen characters are enough: the longest 32-bit value, -2147483648, takes 11 and the
		// closing zero.
		char text[16];
		std::snprintf(text, sizeof(text), "%i", value);
		m_debugInfo.SetAdd(key, text);
	};
	set("State Changes", m_iStateChanges);
	set("Texture Binds", m_iTextureBinds);
	set("Buffer Binds", m_iBufferBinds);
	set("Draw Calls", m_iDrawCalls);
	set("Vertex Buffers", zoxRefResource::CountList(m_vertexBuffers));
	set("Index Buffers", zoxRefResource::CountList(m_indexBuffers));
	set("Pixel Buffers", zoxRefResource::CountList(m_pixelBuffers));
	set("Uniform Buffers", zoxRefResource::CountList(m_uniformBuffers));
	set("Occlusion Queries", zoxRefResource::CountList(m_occlusionQueries));
	set("Timer Queries", zoxRefResource::CountList(m_timerQueries));
	set("Render Targets", zoxRefResource::CountList(m_renderTargets));
	// A reference to the member, so the next call changes what an earlier caller is still holding.
	// The object counts are found by going through the lists, at a cost that grows with the number
	// of objects.
	return m_debugInfo;
}

// ---------------------------------------------------------------------------
// Buffers

void zoxRHIStateGL::BindBuffer(GLenum target, uint32_t name, bool countBind) {
	// Sent without comparing to the cache: skipping a repeated bind is left to callers such as
	// SetupDrawState. The names recorded below are what they compare with; binds to other targets
	// are not remembered.
	gl.BindBuffer(target, name);
	if (target == GL_ARRAY_BUFFER) {
		m_dwArrayBuffer = name;
	} else if (target == GL_ELEMENT_ARRAY_BUFFER) {
		m_dwElementBuffer = name;
	}
	if (countBind) {
		m_iBufferBinds += 1;
	}
}

void zoxRHIStateGL::ForgetBuffer(uint32_t name) {
	// 0 is the cached value for no buffer. Without this return, the attribute records stored with
	// buffer name 0 would be reset below.
	if (name == 0) {
		return;
	}
	if (m_dwArrayBuffer == name) {
		m_dwArrayBuffer = 0;
	} else if (m_dwElementBuffer == name) {
		m_dwElementBuffer = 0;
	}
	// The arrays that pointed into it point nowhere now; a buffer made later
	// under the same name must be pointed at anew, not taken for this one.
	for (vertexAttributeRecord_s& record : m_vertexAttributeRecords) {
		if (record.bufferName == name) {
			record = vertexAttributeRecord_s();
		}
	}
}

zoxRHIBuffer* zoxRHIStateGL::AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
	rBufferUsage_t usage) {
	return new zoxOpenGLVertexBuffer(*this, m_vertexBuffers, count, stride, usage, data);
}

zoxRHIBuffer* zoxRHIStateGL::AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
	rBufferUsage_t usage) {
	// Anything but 16-bit indices is drawn as 32-bit ones, so the storage and
	// the element size are those of 32-bit indices too.
	const unsigned int elementSize = indexSize == 2 ? 2 : 4;
	return new zoxOpenGLIndexBuffer(*this, m_indexBuffers, count, elementSize, usage, data);
}

// ---------------------------------------------------------------------------
// Vertex attributes

void zoxRHIStateGL::DisableVertexAttributeArray(int index) {
	// The index is not checked here; EnableVertexAttribute has done that.
	gl.DisableVertexAttribArray(static_cast<GLuint>(index));
	// The divisor is separate from the enabled flag and survives disabling. Left at 1, it would
	// make the next per-vertex use of this attribute advance once per instance.
	if (m_vertexAttributeRecords[index].divisor != 0) {
		gl.VertexAttribDivisor(static_cast<GLuint>(index), 0);
	}
	// Forgetting the old pointer makes the next EnableVertexElement describe the array again
	// instead of matching it against stale values.
	m_vertexAttributeRecords[index] = vertexAttributeRecord_s();
}

void zoxRHIStateGL::EnableVertexAttribute(rVertexAttributes_t attribute, bool enable) {
	const int index = static_cast<int>(attribute);
	zoxAssert(index >= 0 && index < MAX_VERTEX_ATTRIBUTES);
	if (index < 0 || index >= MAX_VERTEX_ATTRIBUTES || m_vertexAttributes[index] == enable) {
		return;
	}
	if (enable) {
		gl.EnableVertexAttribArray(static_cast<GLuint>(index));
	} else {
		DisableVertexAttributeArray(index);
	}
	m_vertexAttributes[index] = enable;
}

void zoxRHIStateGL::ResetVertexAttributeState() {
	for (int i = 0; i < MAX_VERTEX_ATTRIBUTES; ++i) {
		// Arrays that are already off cost nothing here, because EnableVertexAttribute returns
		// when the flag does not change.
		EnableVertexAttribute(static_cast<rVertexAttributes_t>(i), false);
	}
}

void zoxRHIStateGL::EnableVertexElement(rVertexAttributes_t attribute, rhiVertexElementType_t type,
	unsigned long offset, unsigned int stride, const void* base, unsigned int bufferName, unsigned int divisor) {
	const int index = static_cast<int>(attribute);
	if (index < 0 || index >= MAX_VERTEX_ATTRIBUTES) {
		zoxAssert(index >= 0 && index < MAX_VERTEX_ATTRIBUTES);
		return;
	}
	zoxAssert(m_vertexAttributes[index] == true);
	const vertexElementFormat_s* format = ElementFormat(type);
	if (!format) {
		zoxAssert(0);
		return;
	}
	// With no base pointer, the offset itself is passed in pointer form, which GL reads as a byte
	// position in the buffer bound to GL_ARRAY_BUFFER: offset 12 means 12 bytes in. With a base,
	// it is added to that address.
	const void* source = base ? static_cast<const void*>(static_cast<const unsigned char*>(base) + offset)
							  : reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
	vertexAttributeRecord_s& record = m_vertexAttributeRecords[index];
	// The buffer name belongs in the comparison because two buffers with the same layout give the
	// same offset, type and stride. Without it, a draw from the second buffer would keep reading
	// the first.
	if (record.pSource == source && record.elementType == type && record.glType == format->glType &&
		record.stride == stride && record.bufferName == bufferName && record.normalized == format->normalized &&
		record.divisor == divisor) {
		return;
	}
	if (format->integer) {
		gl.VertexAttribIPointer(static_cast<GLuint>(index), format->components, format->glType,
			static_cast<GLsizei>(stride), source);
	} else {
		gl.VertexAttribPointer(static_cast<GLuint>(index), format->components, format->glType,
			format->normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride), source);
	}
	// A divisor of 0 advances the attribute per vertex, 1 per instance. It is sent when non-zero,
	// or when it must return to 0: a record of 1 followed by 0 sends a reset, while 0 followed by
	// 0 sends nothing.
	if (divisor != 0) {
		gl.VertexAttribDivisor(static_cast<GLuint>(index), divisor);
	} else if (record.divisor != 0) {
		gl.VertexAttribDivisor(static_cast<GLuint>(index), 0);
	}
	record.pSource = source;
	record.elementType = type;
	record.glType = format->glType;
	record.stride = stride;
	record.bufferName = bufferName;
	record.normalized = format->normalized;
	record.divisor = divisor;
}

bool zoxRHIStateGL::SetupDrawState(rhiVertexLayoutSet_t* pVertexLayoutSet, unsigned int setCount,
	zoxRHIBuffer* indexBuffer) {
	// Collects the attributes this draw reads, over all its sets, so that the ones left enabled by
	// an earlier draw can be found afterwards.
	bool used[MAX_VERTEX_ATTRIBUTES] = {};
	for (unsigned int i = 0; i < setCount; ++i) {
		zoxAssert(pVertexLayoutSet[i].ppVertexBuffer);
		zoxAssert(pVertexLayoutSet[i].pLayoutInfo);
		if (!pVertexLayoutSet[i].ppVertexBuffer || !pVertexLayoutSet[i].pLayoutInfo ||
			!*pVertexLayoutSet[i].ppVertexBuffer) {
			return false;
		}
		zoxOpenGLBufferBase* buffer = GLBuffer(*pVertexLayoutSet[i].ppVertexBuffer);
		// A buffer already bound needs no new bind. One that is mapped or has no storage yet goes
		// through BindForUse even if its name matches, because GL does not allow drawing from a
		// mapped buffer.
		if (!buffer->IsAllocated() || buffer->IsMapped() || buffer->BufferId() != m_dwArrayBuffer) {
			if (!buffer->BindForUse()) {
				// Arrays set up for earlier sets stay enabled after such a failure; the cache has
				// recorded them, so the next successful setup reuses or disables them.
				return false;
			}
		}
		for (uint32_t e = 0; e < pVertexLayoutSet[i].dwElementCount; ++e) {
			const rhiVertexLayoutInfo_t& element = pVertexLayoutSet[i].pLayoutInfo[e];
			const int attribute = static_cast<int>(element.attribute);
			if (attribute < 0 || attribute >= MAX_VERTEX_ATTRIBUTES) {
				zoxAssert(attribute >= 0 && attribute < MAX_VERTEX_ATTRIBUTES);
				continue;
			}
			used[attribute] = true;
			if (!m_vertexAttributes[attribute]) {
				// Enabled before the element is described, because EnableVertexElement asserts
				// that the attribute is on.
				gl.EnableVertexAttribArray(static_cast<GLuint>(attribute));
				m_vertexAttributes[attribute] = true;
			}
			// The pointer call records whichever buffer is bound to GL_ARRAY_BUFFER at that
			// moment, so the elements of a set are described before the next set binds its own
			// buffer. The stride is the buffer's element size.
			EnableVertexElement(element.attribute, element.type, static_cast<unsigned long>(element.offset),
				buffer->ElementSize(), nullptr, buffer->BufferId(), element.divisor);
		}
	}
	// An array left on from an earlier draw would still be fetched, from a buffer that may be too
	// short for this one or already gone. With no sets at all, this turns off every array.
	for (int attribute = 0; attribute < MAX_VERTEX_ATTRIBUTES; ++attribute) {
		if (m_vertexAttributes[attribute] && !used[attribute]) {
			EnableVertexAttribute(static_cast<rVertexAttributes_t>(attribute), false);
		}
	}
	if (!indexBuffer) {
		if (m_dwElementBuffer != 0) {
			// Unbinding is kept out of the buffer bind counter.
			BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0, false);
		}
	} else {
		zoxOpenGLBufferBase* buffer = GLBuffer(indexBuffer);
		if (!buffer->IsAllocated() || buffer->IsMapped() || buffer->BufferId() != m_dwElementBuffer) {
			if (!buffer->BindForUse()) {
				return false;
			}
		}
	}
	// Comes last, so a draw given up above has not yet changed any uniform.
	CommitEmulatedUniformBuffers();
	return true;
}

// ---------------------------------------------------------------------------
// Draws

bool zoxRHIStateGL::EnsureProgram() {
	zoxRHIShaderManager* shaders = zoxRHI::cShaders;
	// Falls back on the default program when none is in use. The question is asked again below
	// instead of trusting the answer of SetDefaultShaders; a manager without a default program
	// ends in false and the draw is dropped.
	if (shaders && !shaders->HasCurrentProgram()) {
		shaders->SetDefaultShaders();
	}
	const bool pShader = shaders && shaders->HasCurrentProgram();
	zoxAssert(pShader);
	return pShader;
}

void zoxRHIStateGL::DrawGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
	unsigned int vertexCount, unsigned int firstVertex) {
	// The null index buffer makes the setup unbind any index buffer left from an indexed draw.
	if (!SetupDrawState(sets, setCount, nullptr)) {
		return;
	}
	gl.DrawArrays(GeometryMode(type), static_cast<GLint>(firstVertex), static_cast<GLsizei>(vertexCount));
	m_iDrawCalls += 1;
}

// Checks and binds everything an indexed draw needs, then works out the index type and byte
// offset. A false answer means nothing may be drawn. indexCount is both input and output: 0 asks
// for the rest of the buffer and is replaced by the real number.
bool zoxRHIStateGL::PrepareIndexedDraw(rhiVertexLayoutSet_t* sets, unsigned int nLayouts, zoxRHIBuffer* pIndexBuffer,
	unsigned int& indexCount, unsigned int firstIndex, GLenum& indexType, uintptr_t& byteOffset) {
	if (!EnsureProgram()) {
		return false;
	}
	zoxAssert(pIndexBuffer);
	zoxAssert(nLayouts > 0);
	if (!pIndexBuffer || nLayouts == 0 || !sets) {
		return false;
	}
	if (!SetupDrawState(sets, nLayouts, pIndexBuffer)) {
		return false;
	}
	const zoxOpenGLBufferBase* indices = GLBuffer(pIndexBuffer);
	const uint32_t elementSize = indices->ElementSize();
	if (indexCount == 0) {
		// The whole buffer from the first index on: counting the indices
		// before it too would read past the buffer's end.
		const uint32_t total = elementSize ? indices->Size() / elementSize : 0;
		// With 600 bytes of 2-byte indices the total is 300, so a first index of 100 leaves 200. A
		// first index at or past the end gives 0 instead of wrapping below zero; the draw is then
		// still sent, with no indices.
		indexCount = firstIndex < total ? total - firstIndex : 0;
	}
	indexType = elementSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
	// Widened before the multiplication, so that with 64-bit pointers a large first index does not
	// overflow: 1500000000 x 4 is 6000000000, more than 32 bits hold. GL takes this as an offset
	// in bytes, not in indices.
	byteOffset = static_cast<uintptr_t>(firstIndex) * elementSize;
	return true;
}

void zoxRHIStateGL::DrawIndexedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
	zoxRHIBuffer* indexBuffer, unsigned int indexCount, unsigned int firstIndex) {
	GLenum indexType = GL_UNSIGNED_INT;
	uintptr_t byteOffset = 0;
	if (!PrepareIndexedDraw(sets, setCount, indexBuffer, indexCount, firstIndex, indexType, byteOffset)) {
		return;
	}
	gl.DrawElements(GeometryMode(type), static_cast<GLsizei>(indexCount), indexType,
		reinterpret_cast<const void*>(byteOffset));
	m_iDrawCalls += 1;
}

void zoxRHIStateGL::DrawIndexedGeometry(rGeometryType_t type, zoxRHIBuffer* vertexBuffer, zoxRHIBuffer* indexBuffer,
	const rhiVertexLayoutInfo_t* layout, unsigned int elementCount, unsigned int indexCount, unsigned int firstIndex) {
	// The set points at this function's own parameter, so it is valid for this call alone and must
	// not be kept.
	rhiVertexLayoutSet_t set = {layout, &vertexBuffer, elementCount, nullptr};
	DrawIndexedGeometry(type, &set, 1, indexBuffer, indexCount, firstIndex);
}

void zoxRHIStateGL::DrawInstancedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
	zoxRHIBuffer* indexBuffer, unsigned int instanceCount, unsigned int indexCount, unsigned int firstIndex,
	unsigned int firstInstance) {
	GLenum indexType = GL_UNSIGNED_INT;
	uintptr_t byteOffset = 0;
	if (!PrepareIndexedDraw(sets, setCount, indexBuffer, indexCount, firstIndex, indexType, byteOffset)) {
		return;
	}
	CommitEmulatedUniformBuffers();
	// The draw is still sent after the warning and starts at instance 0.
	if (firstInstance != 0) {
		zoxPlatform::cApp->Warning(
			"zoxRHIStateGL::DrawInstancedGeometry - Instance offsets not supported in OpenGL 3.2!\n");
	}
	gl.DrawElementsInstanced(GeometryMode(type), static_cast<GLsizei>(indexCount), indexType,
		reinterpret_cast<const void*>(byteOffset), static_cast<GLsizei>(instanceCount));
	m_iDrawCalls += 1;
}

// ---------------------------------------------------------------------------
// Textures and texture units

void zoxRHIStateGL::SetActiveTexture(int unit) {
	// A unit out of range is ignored and the old one stays active, so a BindTexture that follows
	// goes to that old unit.
	if (unit < 0 || unit >= MAX_TEXTURE_UNITS || unit == m_currentUnit) {
		return;
	}
	gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
	m_currentUnit = unit;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::BindTexture(zoxRHITexture* pTexture) {
	zoxAssert(m_currentUnit >= 0 && m_currentUnit < MAX_TEXTURE_UNITS);
	zoxAssert(pTexture);
	if (!pTexture || m_currentUnit < 0 || m_currentUnit >= MAX_TEXTURE_UNITS) {
		return;
	}
	// One name per unit is remembered, whatever the texture's dimension, which works because GL
	// texture names are unique across the dimensions.
	if (m_textureUnits[m_currentUnit] == pTexture->TextureId()) {
		return;
	}
	gl.BindTexture(GetTextureDimentionalType(pTexture), pTexture->TextureId());
	m_textureUnits[m_currentUnit] = pTexture->TextureId();
	zoxRHI2DTexture* flat = pTexture->Get2DTexture();
	// Reached only after a real bind, so a texture that is already on the unit does not have its
	// anisotropy looked at again.
	if (flat && flat->FilterMode() == RTFM_ANISOTROPIC) {
		static_cast<zoxRHI2DTextureGL*>(flat)->ChangeAnisotropy();
	}
	m_iTextureBinds += 1;
}

void zoxRHIStateGL::UnbindTexture(zoxRHITexture* pTexture) {
	zoxAssert(m_currentUnit >= 0 && m_currentUnit < MAX_TEXTURE_UNITS);
	if (!pTexture || m_currentUnit < 0 || m_currentUnit >= MAX_TEXTURE_UNITS) {
		return;
	}
	// Acts only when this very texture is on the active unit; a different texture there is left
	// bound.
	if (m_textureUnits[m_currentUnit] == 0 || m_textureUnits[m_currentUnit] != pTexture->TextureId()) {
		return;
	}
	gl.BindTexture(GetTextureDimentionalType(pTexture), 0);
	m_textureUnits[m_currentUnit] = 0;
	m_iStateChanges += 1;
}

// Takes a texture off every unit that the cache says holds it. It has to be called while the
// texture still has its GL name: GL may give a deleted name to a new texture, and BindTexture
// would take that one for already bound.
void zoxRHIStateGL::ClearTextureFromCache(zoxRHITexture* pTexture) {
	if (!pTexture || pTexture->TextureId() == 0) {
		return;
	}
	const int remembered = m_currentUnit;
	for (int unit = MAX_TEXTURE_UNITS - 1; unit >= 0; --unit) {
		if (m_textureUnits[unit] != pTexture->TextureId()) {
			continue;
		}
		SetActiveTexture(unit);
		gl.BindTexture(GetTextureDimentionalType(pTexture), 0);
		m_textureUnits[unit] = 0;
	}
	// The loop may have moved the active unit, and callers of BindTexture count on the one they
	// selected.
	SetActiveTexture(remembered);
}

void zoxRHIStateGL::ClearTextureState() {
	SetActiveTexture(0);
	for (uint32_t& unit : m_textureUnits) {
		unit = 0;
	}
	gl.BindTexture(GL_TEXTURE_1D, 0);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.BindTexture(GL_TEXTURE_3D, 0);
	gl.BindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	gl.BindTexture(GL_TEXTURE_BUFFER, 0);
}

zoxRHITexture* zoxRHIStateGL::Allocate1DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width) {
	return new zoxRHI1DTextureGL(*this, pixels, clamp, filter, format, reserved, width);
}

zoxRHITexture* zoxRHIStateGL::Allocate2DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int samples,
	int levels) {
	return new zoxRHI2DTextureGL(*this, pixels, clamp, filter, format, reserved, width, height, samples, levels);
}

zoxRHITexture* zoxRHIStateGL::Allocate3DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int depth) {
	return new zoxRHI3DTextureGL(*this, pixels, clamp, filter, format, reserved, width, height, depth);
}

zoxRHITexture* zoxRHIStateGL::AllocateCubeMapTexture(const unsigned char** faces, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height) {
	return new zoxRHICubeMapTextureGL(*this, faces, clamp, filter, format, reserved, width, height);
}

zoxRHIBuffer* zoxRHIStateGL::AllocatePixelBuffer(void* data, unsigned int first, unsigned int second,
	rhiPixelFormat_t format) {
	zoxAssert(format >= 0 && format < RPF_MAX_FORMATS);
	if (format < 0 || format >= RPF_MAX_FORMATS) {
		return nullptr;
	}
	// The format was checked above because it indexes this table.
	const unsigned int bytesPerPixel = static_cast<unsigned int>(zoxRHI::g_pixelFormatInfo[format].bytesPerPixel);
	zoxOpenGLPixelBuffer* buffer =
		new zoxOpenGLPixelBuffer(*this, m_pixelBuffers, first * second, bytesPerPixel, RBOU_DYNAMIC, data);
	// The buffer is created with a pixel as its element and then given a row as its element size.
	// For first 4, second 8 and 4 bytes per pixel, that is 32 elements of 4 bytes, then an element
	// size of 32 bytes.
	buffer->SetElementSize(second * bytesPerPixel);
	return buffer;
}

// ---------------------------------------------------------------------------
// Frame buffers and render targets

GLenum zoxRHIStateGL::BufferMode(int32_t mode) {
	switch (mode) {
	case RBM_FRONT:
		return GL_FRONT;
	case RBM_BACK:
		return GL_BACK;
	case RBM_COLOR_ATTACHMENT0:
	case RBM_COLOR_ATTACHMENT1:
	case RBM_COLOR_ATTACHMENT2:
	case RBM_COLOR_ATTACHMENT3:
		// Relies on the four colour modes having consecutive values: RBM_COLOR_ATTACHMENT2 is 2
		// above the first and gives GL_COLOR_ATTACHMENT0 + 2.
		return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(mode - RBM_COLOR_ATTACHMENT0);
	case RBM_DEPTH_ATTACHMENT:
		return GL_DEPTH_ATTACHMENT;
	case RBM_STENCIL_ATTACHMENT:
		return GL_STENCIL_ATTACHMENT;
	case RBM_DEPTH_STENCIL_ATTACHMENT:
		return GL_DEPTH_STENCIL_ATTACHMENT;
	default:
		return GL_NONE;
	}
}

namespace {

// Depth and stencil copies read those buffers whatever the read buffer is,
// and OpenGL rejects them as draw or read buffers.
bool SentToDevice(int32_t mode) {
	// The depth, stencil and combined modes must stay next to each other in the enum for this
	// range test to hold.
	return mode < RBM_DEPTH_ATTACHMENT || mode > RBM_DEPTH_STENCIL_ATTACHMENT;
}

}

void zoxRHIStateGL::SetDrawBuffer(rhiBufferMode_t mode) {
	if (mode == m_drawBufferMode) {
		return;
	}
	if (SentToDevice(mode)) {
		gl.DrawBuffer(BufferMode(mode));
	}
	// Cached even when nothing was sent, so the next colour or window mode differs from the cache
	// and gets through.
	m_drawBufferMode = mode;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetReadBuffer(rhiBufferMode_t mode) {
	if (mode == m_readBufferMode) {
		return;
	}
	if (SentToDevice(mode)) {
		gl.ReadBuffer(BufferMode(mode));
	}
	m_readBufferMode = mode;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::SetDrawBuffer(zoxRHIRenderTarget* target) {
	// glDrawBuffers acts on whichever frame buffer is bound, so a target that is not the bound one
	// is refused; otherwise another target's outputs would be changed.
	if (!target || target->FrameBufferId() != m_dwBoundFrameBuffer || m_dwBoundFrameBuffer == 0) {
		return;
	}
	GLenum buffers[zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS];
	GLsizei count = 0;
	for (int i = 0; i < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS; ++i) {
		if (target->ColorTexture(i)) {
			// The list is packed: with textures at 0 and 2 it holds attachments 0 and 2, and
			// shader output 1 writes attachment 2.
			buffers[count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
		}
	}
	if (count > 0) {
		gl.DrawBuffers(count, buffers);
	}
}

void zoxRHIStateGL::RestoreFrameBuffer() {
	// Bound first, because the draw and read buffer settings below belong to the frame buffer that
	// is bound when they are made.
	gl.BindFramebuffer(GL_FRAMEBUFFER, m_dwWindowFrameBuffer);
	SetDrawBuffer(RBM_BACK);
	SetReadBuffer(RBM_BACK);
	// In the cache 0 stands for the window, even when m_dwWindowFrameBuffer is another name.
	// UnBindRenderTarget and SetDrawBuffer test for it.
	m_dwBoundFrameBuffer = 0;
	m_dwBoundSelection = 0;
	m_iTargetWidth = zoxGL::WindowWidth();
	m_iTargetHeight = zoxGL::WindowHeight();
}

zoxRHIRenderTarget* zoxRHIStateGL::AllocateRenderTarget(int width, int height, unsigned char bufferFlags,
	int samples) {
	return new zoxRHIRenderTargetGL(*this, width, height, bufferFlags, samples);
}

void zoxRHIStateGL::BindRenderTarget(zoxRHIRenderTarget* target, unsigned int selection) {
	zoxAssert(target);
	if (!target) {
		return;
	}
	// The selection is compared too, so asking for other attachments of the bound target still
	// reaches the device.
	if (target->FrameBufferId() == m_dwBoundFrameBuffer && selection == m_dwBoundSelection) {
		return;
	}
	GLenum buffers[zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS];
	GLsizei count = 0;
	for (int i = 0; i < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS; ++i) {
		// Bit i of the selection asks for colour attachment i, and counts only if the target has a
		// texture there. A selection of 5 with textures at 0, 1 and 2 gives attachments 0 and 2.
		if ((selection & (1u << i)) && target->ColorTexture(i)) {
			buffers[count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
		}
	}
	// With no colour texture selected, the earlier binding and the cache are left untouched.
	if (count == 0) {
		return;
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, target->FrameBufferId());
	gl.DrawBuffers(count, buffers);
	// Not counted as a change of its own, but kept in the cache so that a
	// later SetMSAA is not skipped against a stale value.
	m_bMSAA = target->Samples() > 1;
	SetCapability(GL_MULTISAMPLE, m_bMSAA);
	m_dwBoundFrameBuffer = target->FrameBufferId();
	// ClearBuffer and ClearScissorRect use this size from now on. The viewport is not changed
	// here.
	m_iTargetWidth = target->Width();
	m_iTargetHeight = target->Height();
	m_dwBoundSelection = selection;
	m_iStateChanges += 1;
}

void zoxRHIStateGL::UnBindRenderTarget() {
	if (m_dwBoundFrameBuffer == 0) {
		return;
	}
	gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	gl.Disable(GL_MULTISAMPLE);
	m_bMSAA = false;
	RestoreFrameBuffer();
	m_iStateChanges += 1;
}

void zoxRHIStateGL::CopyRenderTargets(zoxRHIRenderTarget* source, int index, unsigned char flags, int srcX0,
	int srcY0, int dstX0, int dstY0, int srcX1, int srcY1, int dstX1, int dstY1) {
	zoxAssert(source);
	if (!source) {
		return;
	}
	const GLbitfield mask = TranslateBufferBit(flags);
	// Index 1 reads colour attachment 1. The index is ignored when the flags leave out colour, as
	// the next test shows.
	rhiBufferMode_t readMode = static_cast<rhiBufferMode_t>(index + RBM_COLOR_ATTACHMENT0);
	if (!(flags & BUFFER_COLOR)) {
		readMode = zoxRHIRenderTargetGL::DepthStencilMode(flags);
	}
	// Bound before SetReadBuffer, since the read mode is stored in the frame buffer that is bound
	// for reading.
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source->FrameBufferId());
	SetReadBuffer(readMode);
	GLint alignment = 4;
	gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_dwWindowFrameBuffer);
	SetDrawBuffer(RBM_BACK);
	if (srcX1 < 1) {
		srcX1 = zoxGL::WindowWidth();
	}
	if (srcY1 < 1) {
		srcY1 = zoxGL::WindowHeight();
	}
	if (dstX1 < 1) {
		dstX1 = source->Width();
	}
	if (dstY1 < 1) {
		dstY1 = source->Height();
	}
	// GL accepts no other filter than GL_NEAREST when depth or stencil is part of the mask.
	gl.BlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, GL_NEAREST);
	gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
	// The two binds above did not go through the cache, so this puts device and cache back in
	// step. The window is bound afterwards, even if a render target was bound before the copy.
	RestoreFrameBuffer();
	m_iStateChanges += 1;
}

void zoxRHIStateGL::ReadPixelsFromFrameBuffer(void** pixels) {
	GLint alignment = 4;
	gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.Flush();
	void* destination = pixels ? *pixels : nullptr;
	GLint packBuffer = 0;
	gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
	// A null destination is offset 0 of a bound pixel buffer; without one,
	// OpenGL would write through the null pointer.
	if (destination || packBuffer != 0) {
		// The rectangle is the current viewport at 4 bytes per pixel with packed rows, so the
		// destination must hold width x height x 4 bytes: 3686400 for 1280 x 720.
		gl.ReadPixels(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height, GL_RGBA, GL_UNSIGNED_BYTE,
			destination);
	}
	gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
}

// ---------------------------------------------------------------------------
// Queries

zoxRHIOcclusionQuery* zoxRHIStateGL::AllocateOcclusionQuery() {
	return new zoxRHIOcclusionQueryGL(*this);
}

zoxRHITimerQuery* zoxRHIStateGL::AllocateTimerQuery() {
	return new zoxRHITimerQueryGL(*this);
}

// ---------------------------------------------------------------------------
// Uniform blocks

zoxSharedPtr<zoxRHIUniformBuffer> zoxRHIStateGL::AllocateUniformBuffer(const char* name, unsigned int size,
	rBufferUsage_t usage, zoxRHIUniformBuffer::getMembers_t getMembers) {
	zoxRHIUniformBufferGL* block = new zoxRHIUniformBufferGL(*this, name, size, usage, getMembers);
	AddUniformBuffer(block);
	// Returns the list's own shared pointer and not a second one made from the raw pointer, so
	// list and caller share one ownership.
	return m_uniformBufferList.Last();
}

void zoxRHIStateGL::AddUniformBuffer(zoxRHIUniformBuffer* block) {
	m_uniformBufferList.Add(zoxSharedPtr<zoxRHIUniformBuffer>(block));
}

namespace {

// One block's members into the program, by name.
void CommitEmulatedBlock(zoxRHIShader* program, zoxRHIUniformBuffer* block) {
	const uint8_t* local = static_cast<const uint8_t*>(block->LocalBuffer());
	if (!local) {
		return;
	}
	// The walk rebuilds the block's layout from its member list: each member starts at the end of
	// the one before, adjusted by AlignOffset. The order of the members therefore has to match the
	// order in the block's memory.
	uint32_t offset = 0;
	for (const zoxUniformMemberInfo& member : block->Members()) {
		const uint32_t start = zoxRHIUniformBuffer::AlignOffset(offset, member.m_iAlignment);
		const uint32_t bytes = zoxRHIUniformBuffer::MemberBytes(member);
		const bool known = member.m_iType == 1 || member.m_iType == 2 || member.m_iType == 4 ||
			member.m_iType == zoxUniformMemberInfo::TYPE_FLOAT;
		zoxAssert(known);
		// A member past the block's end would read outside the copy.
		if (bytes == 0 || start > block->Size() || bytes > block->Size() - start) {
			// Written as a subtraction so that start + bytes cannot wrap around, with start
			// checked first to keep the difference from going below zero. For a size of 64, a
			// start of 48 and 32 bytes, 32 exceeds the 16 left and the member is skipped without
			// adding its length.
			offset = start;
			continue;
		}
		const void* at = local + start;
		const char* name = member.m_szName.c_str();
		const int count = member.m_iCount;
		// In a build without asserts, an unknown type also takes this integer path.
		if (member.m_iType != zoxUniformMemberInfo::TYPE_FLOAT) {
			if (count == 1) {
				int value;
				// Copied out instead of read through a cast pointer, which avoids assumptions
				// about the alignment and type of the raw bytes.
				std::memcpy(&value, at, sizeof(value));
				program->SetUniform(name, value);
			} else {
				program->SetUniform(name, static_cast<const int*>(at), count);
			}
		} else if (member.m_iRows == 4) {
			if (count == 1) {
				// Four rows are tested before the columns, because a matrix with four columns
				// would otherwise be sent as a zoxVec4.
				program->SetUniform(name, *static_cast<const zoxMatrix*>(at), false);
			} else {
				// The array overloads take non-const pointers, hence the cast.
				program->SetUniform(name, const_cast<zoxMatrix*>(static_cast<const zoxMatrix*>(at)), false, count);
			}
		} else if (member.m_iColumns == 4) {
			if (count == 1) {
				program->SetUniform(name, *static_cast<const zoxVec4*>(at));
			} else {
				program->SetUniform(name, const_cast<zoxVec4*>(static_cast<const zoxVec4*>(at)), count);
			}
		} else if (member.m_iColumns == 3) {
			if (count == 1) {
				program->SetUniform(name, *static_cast<const zoxVec3*>(at));
			} else {
				program->SetUniform(name, const_cast<zoxVec3*>(static_cast<const zoxVec3*>(at)), count);
			}
		} else if (member.m_iColumns == 2) {
			if (count == 1) {
				program->SetUniform(name, *static_cast<const zoxVec2*>(at));
			} else {
				program->SetUniform(name, const_cast<zoxVec2*>(static_cast<const zoxVec2*>(at)), count);
			}
		} else if (count == 1) {
			float value;
			std::memcpy(&value, at, sizeof(value));
			program->SetUniform(name, value);
		} else {
			program->SetUniform(name, static_cast<const float*>(at), count);
		}
		offset = start + bytes;
	}
}

}

void zoxRHIStateGL::CommitEmulatedUniformBuffers() {
	// With real uniform buffers the shader reads the blocks itself, so copying the members one by
	// one is needed only where the context lacks them.
	if (m_uniformBufferList.IsEmpty() || !zoxRHI::cCtx || zoxRHI::cCtx->HasUniformBuffers()) {
		return;
	}
	zoxRHIShader* program = zoxRHI::cShaders ? zoxRHI::cShaders->CurrentProgram() : nullptr;
	if (!program) {
		return;
	}
	// In the order of their last write: members that several blocks name
	// take the values of the block filled last, the one this draw is for.
	// The program keeps what it was given: only blocks written since its
	// last draw go in again.
	if (!program->m_bEmulatedSeeded) {
		program->m_bEmulatedSeeded = true;
		for (zoxSharedPtr<zoxRHIUniformBuffer>& entry : m_uniformBufferList) {
			zoxRHIUniformBuffer* block = entry.Get();
			// A block with serial 0 has not been written and can never exceed the committed serial
			// in the loop below, so its contents are sent here, once per program.
			if (block && !block->Members().IsEmpty() && block->WriteSerial() == 0) {
				CommitEmulatedBlock(program, block);
			}
		}
	}
	uint64_t committed = program->m_uEmulatedSerial;
	// Each pass picks the lowest serial above the committed one and sends that block. With serials
	// 7, 3 and 5 and a committed value of 3, the block with 5 goes first, then 7, and the third
	// pass finds none. The committed value grows each time, so the loop ends; blocks sharing a
	// serial would count as one, so serials have to differ.
	for (;;) {
		zoxRHIUniformBuffer* next = nullptr;
		for (zoxSharedPtr<zoxRHIUniformBuffer>& entry : m_uniformBufferList) {
			zoxRHIUniformBuffer* block = entry.Get();
			if (block && !block->Members().IsEmpty() && block->WriteSerial() > committed &&
				(!next || block->WriteSerial() < next->WriteSerial())) {
				next = block;
			}
		}
		if (!next) {
			break;
		}
		committed = next->WriteSerial();
		CommitEmulatedBlock(program, next);
	}
	// Stored per program because GL keeps uniform values per program: another program may still
	// need blocks that this one already has.
	program->m_uEmulatedSerial = committed;
}
