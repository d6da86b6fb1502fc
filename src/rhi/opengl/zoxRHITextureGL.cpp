/*
 * Makes, fills, reads back and destroys the OpenGL textures behind the render interface: one-,
 * two- and three-dimensional and cube maps. The translation functions turn engine formats, clamp
 * and filter modes into GL values, and the constructors and transfers all draw on them. A
 * constructor binds its new name directly on the active unit, specifies parameters and images,
 * then unbinds and clears that unit's cache entry. Later operations bind through the shared
 * zoxRHIStateGL so that its cache stays right, except the cube face upload, which binds directly
 * and cleans up as a constructor does. Each texture holds a reference to the state and uses it in
 * its destructor, so the state must outlive its textures.
 */
#include "rhi/opengl/zoxRHITextureGL.h"
#include "rhi/opengl/zoxRHICurrentGL.h"

#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIRenderTarget.h"

#include <algorithm>

using zoxGL::gl;

namespace {

// The three tables are parallel and indexed by rhiPixelFormat_t, so a new format needs an entry at
// the same place in each. An entry left out would silently be 0.
constexpr GLenum colorModes[RPF_MAX_FORMATS] = {GL_RGB, GL_RGBA, GL_RED, GL_RG, GL_RGBA, GL_RED, GL_RG, GL_RGBA,
	GL_RED, GL_RG, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_DEPTH_STENCIL, GL_DEPTH_STENCIL};
constexpr GLenum internalFormats[RPF_MAX_FORMATS] = {GL_RGB8, GL_RGBA8, GL_R8, GL_RG8, GL_RGBA16F, GL_R16F,
	GL_RG16F, GL_RGBA32F, GL_R32F, GL_RG32F, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT32F, GL_DEPTH24_STENCIL8,
	GL_DEPTH32F_STENCIL8};
// The depth-and-stencil formats take their packed types: OpenGL rejects
// GL_FLOAT with GL_DEPTH_STENCIL.
constexpr GLenum pixelTypes[RPF_MAX_FORMATS] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE,
	GL_UNSIGNED_BYTE, GL_HALF_FLOAT, GL_HALF_FLOAT, GL_HALF_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_HALF_FLOAT,
	GL_FLOAT, GL_UNSIGNED_INT_24_8, GL_FLOAT_32_UNSIGNED_INT_24_8_REV};

// Takes a plain integer so that values outside the enumeration can be tested before they index a
// table.
bool ValidFormat(int32_t format) {
	return format >= 0 && format < RPF_MAX_FORMATS;
}

// Asserts on a bad format, then falls back to RGBA8 where assertions are off. The three
// translation functions fall back to the same format, so the size, the storage and the transfer
// type still agree.
const rhiPixelFormatInfo_t& FormatInfo(rhiPixelFormat_t format) {
	zoxAssert(format >= 0 && format < RPF_MAX_FORMATS);
	return zoxRHI::g_pixelFormatInfo[ValidFormat(format) ? format : RPF_RGBA8];
}

// Works on the texture bound to target on the active unit, so the caller binds first. The
// minifying filter is never a mipmap one, so a texture with only level 0 counts as complete and
// can be sampled.
void SetFilters(GLenum target, rhiTexFilterMode_t filter) {
	const GLint glFilter = static_cast<GLint>(TranslateFilterMode(filter));
	gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, glFilter);
	gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, glFilter);
}

// The texture's GL name, made and bound directly on the active unit.
uint32_t MakeTexture(GLenum target) {
	GLuint name = 0;
	gl.GenTextures(1, &name);
	// Goes past the state's cache, which now misstates the active unit. Each constructor therefore
	// has to end in FinishTexture on every path, the early multisample return included.
	gl.BindTexture(target, name);
	return name;
}

// Construction is over: the target goes back to 0, and so does the active
// unit's cache entry, which no longer says what is bound there.
void FinishTexture(zoxRHIStateGL& state, GLenum target) {
	gl.BindTexture(target, 0);
	state.ForgetActiveUnitTexture();
}

// Shared end of all four kinds; name is the texture's own id, taken by reference so that it can be
// zeroed. The cache is cleared before the name is deleted, because GL may hand the same name to a
// later texture, and a stale entry would then make a needed bind look redundant.
void DestroyTexture(zoxRHIStateGL& state, zoxRHITexture* texture, uint32_t& name) {
	state.ClearTextureFromCache(texture);
	const GLuint glName = name;
	// The entry point can be null in the function table; the cache, the id and the list link are
	// still cleaned up then.
	if (gl.DeleteTextures) {
		gl.DeleteTextures(1, &glName);
	}
	name = 0;
	texture->Unlink();
}

// Packing of one read-back into the caller's tight rows.
class packAlignment_c {
public:
	// Saves the current alignment and sets 1 for the object's lifetime; the destructor puts the
	// old value back on any way out of the scope. With GL's default of 4, a row of 3 RGB8 pixels
	// would be written as 12 bytes instead of 9 and could overrun a tight buffer.
	packAlignment_c() {
		gl.GetIntegerv(GL_PACK_ALIGNMENT, &m_iSaved);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	}
	~packAlignment_c() { gl.PixelStorei(GL_PACK_ALIGNMENT, m_iSaved); }

private:
	GLint m_iSaved = 4;
};

}

// ---------------------------------------------------------------------------
// Tables

GLenum TranslateColorMode(int32_t format) {
	return ValidFormat(format) ? colorModes[format] : GL_RGBA;
}

GLenum TranslatePixelFormat(int32_t format) {
	return ValidFormat(format) ? internalFormats[format] : GL_RGBA8;
}

GLenum TranslatePixelType(int32_t format) {
	return ValidFormat(format) ? pixelTypes[format] : GL_UNSIGNED_BYTE;
}

// Gives the client-side format and type for uploads and read-backs. They match the tables except
// for RPF_D32F8, where only the depth moves, as one float a pixel, and the stencil is left out.
void TransferFormat(int32_t format, GLenum& glFormat, GLenum& glType) {
	glFormat = TranslateColorMode(format);
	glType = TranslatePixelType(format);
	if (format == RPF_D32F8) {
		// Its packed type takes 8 bytes a pixel, more than the format's
		// buffers hold; the depth alone fits.
		glFormat = GL_DEPTH_COMPONENT;
		glType = GL_FLOAT;
	}
}

GLenum TranslateClampMode(int32_t clamp) {
	switch (clamp) {
	case RTCM_CLAMP_TO_EDGE:
		return GL_CLAMP_TO_EDGE;
	case RTCM_MIRRORED_REPEAT:
		return GL_MIRRORED_REPEAT;
	// Plain repeat and any unknown value both end here.
	default:
		return GL_REPEAT;
	}
}

GLenum TranslateFilterMode(int32_t filter) {
	switch (filter) {
	case RTFM_FONT_NEAREST:
	case RTFM_NEAREST:
		return GL_NEAREST;
	// Anisotropic filtering also ends here: it is linear filtering plus the separate parameter set
	// by ChangeAnisotropy.
	default:
		return GL_LINEAR;
	}
}

// The multisample target is chosen only for a two-dimensional texture with more than one sample. A
// texture that answers to none of the kinds is treated as GL_TEXTURE_2D.
GLenum GetTextureDimentionalType(const zoxRHITexture* texture) {
	if (texture->Get1DTexture()) {
		return GL_TEXTURE_1D;
	}
	if (texture->Get3DTexture()) {
		return GL_TEXTURE_3D;
	}
	if (texture->GetCubeMapTexture()) {
		return GL_TEXTURE_CUBE_MAP;
	}
	const zoxRHI2DTexture* flat = texture->Get2DTexture();
	if (flat && flat->Samples() > 1) {
		return GL_TEXTURE_2D_MULTISAMPLE;
	}
	return GL_TEXTURE_2D;
}

// ---------------------------------------------------------------------------
// One-dimensional

zoxRHI1DTextureGL::zoxRHI1DTextureGL(zoxRHIStateGL& state, const unsigned char* pixels, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width)
	: m_state(state) {
	LinkInto(state.m_textures);
	KeepCreation(clamp, filter, format, reserved, width);
	m_texid = MakeTexture(GL_TEXTURE_1D);
	zoxAssert(m_texid != 0);
	// Called for its range assertion only; the result is not used.
	FormatInfo(format);
	const rhiPixelFormat_t pixelFormat = ValidFormat(format) ? format : RPF_RGBA8;
	zoxAssert(!zoxRHI::g_pixelFormatInfo[pixelFormat].bDepth);
	// A depth format trips the assertion above and, where assertions are off, leaves the texture
	// with a name and parameters but no image.
	if (!zoxRHI::g_pixelFormatInfo[pixelFormat].bDepth) {
		GLenum glFormat = 0;
		GLenum glType = 0;
		TransferFormat(format, glFormat, glType);
		gl.TexImage1D(GL_TEXTURE_1D, 0, static_cast<GLint>(TranslatePixelFormat(format)), width, 0, glFormat, glType,
			pixels);
	}
	gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, static_cast<GLint>(TranslateClampMode(clamp)));
	SetFilters(GL_TEXTURE_1D, filter);
	FinishTexture(state, GL_TEXTURE_1D);
}

zoxRHI1DTextureGL::~zoxRHI1DTextureGL() {
	DestroyTexture(m_state, this, m_texid);
}

void zoxRHI1DTextureGL::ChangeParameters(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	// Unchanged modes cost neither a bind nor a counted state change.
	if (clamp == m_clampMode && filter == m_filterMode) {
		return;
	}
	// glTexParameter acts on whatever is bound to the active unit, so the bind has to come before
	// the parameters.
	m_state.BindTexture(this);
	m_clampMode = clamp;
	m_filterMode = filter;
	gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, static_cast<GLint>(TranslateClampMode(clamp)));
	SetFilters(GL_TEXTURE_1D, filter);
	m_state.CountStateChange();
}

void zoxRHI1DTextureGL::GetImageData(void*& pixels) {
	GLenum glFormat = 0;
	GLenum glType = 0;
	// Reads level 0 in the layout uploads use. The caller's buffer must hold the whole width at
	// that layout, for instance 4 bytes a pixel for RPF_D32F8.
	TransferFormat(m_pixelFormat, glFormat, glType);
	packAlignment_c packing;
	// The read takes whatever is bound: bind this one first.
	m_state.BindTexture(this);
	gl.GetTexImage(GL_TEXTURE_1D, 0, glFormat, glType, pixels);
}

void zoxRHI1DTextureGL::Update(const unsigned char* pixels, int x, int width) {
	m_state.BindTexture(this);
	GLenum glFormat = 0;
	GLenum glType = 0;
	TransferFormat(m_pixelFormat, glFormat, glType);
	gl.TexSubImage1D(GL_TEXTURE_1D, 0, x, width, glFormat, glType, pixels);
}

// ---------------------------------------------------------------------------
// Two-dimensional

zoxRHI2DTextureGL::zoxRHI2DTextureGL(zoxRHIStateGL& state, const unsigned char* pixels, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int samples,
	int levels)
	: m_state(state) {
	LinkInto(state.m_textures);
	KeepCreation(clamp, filter, format, reserved, width);
	m_iHeight = height;
	// Counts below 1 become 1, so 0 samples means an ordinary texture and 0 levels means the base
	// image alone.
	m_iSamples = std::max(samples, 1);
	m_iLevels = std::max(levels, 1);
	m_iAnisotropy = 0;
	const rhiPixelFormatInfo_t& info = FormatInfo(format);
	const GLint internalFormat = static_cast<GLint>(TranslatePixelFormat(format));

	// A multisample texture takes no pixels from the client and has no wrap or filter parameters,
	// so the pixels, levels, clamp and filter go unused here. The other methods return early for
	// such a texture for the same reason.
	if (m_iSamples > 1) {
		m_texid = MakeTexture(GL_TEXTURE_2D_MULTISAMPLE);
		zoxAssert(m_texid != 0);
		gl.TexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, m_iSamples, static_cast<GLenum>(internalFormat), width,
			height, GL_TRUE);
		FinishTexture(state, GL_TEXTURE_2D_MULTISAMPLE);
		return;
	}

	m_texid = MakeTexture(GL_TEXTURE_2D);
	zoxAssert(m_texid != 0);
	// The levels and filters come first: an image specified before them makes
	// the driver guess a whole chain of levels and allocate it.
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, m_iLevels - 1);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(TranslateClampMode(clamp)));
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(TranslateClampMode(clamp)));
	SetFilters(GL_TEXTURE_2D, filter);
	// A depth format gets no image here; its storage has to come from elsewhere, for instance from
	// the copy in CopyReadBuffer.
	if (!info.bDepth) {
		GLenum glFormat = 0;
		GLenum glType = 0;
		TransferFormat(format, glFormat, glType);
		// Immutable storage is allocated (and cleared, on a software device)
		// once, at its final size; the pixels are then only copied in.
		// It holds no more levels than halving the size gives.
		int chain = 1;
		// Counts the levels down to 1x1 along the longer side: 256x64 gives 9, since 256 >> 8 is
		// still 1 and 256 >> 9 is 0.
		while ((std::max(width, height) >> chain) > 0) {
			++chain;
		}
		const zoxRHIContextGL* context = zoxGL::Context();
		// glTexStorage2D rejects an empty size or more levels than the chain holds. Those cases,
		// and a context without the feature, take the glTexImage2D path below.
		m_bImmutable = context && context->HasTextureStorage() && width > 0 && height > 0 && m_iLevels <= chain;
		if (m_bImmutable) {
			gl.TexStorage2D(GL_TEXTURE_2D, m_iLevels, static_cast<GLenum>(internalFormat), width, height);
		}
		size_t offset = 0;
		// The pixels hold all levels back to back, largest first, without padding. For 4x4 at 4
		// bytes a pixel, level 1 starts at byte 64 and level 2 at byte 80. A side stops at 1 while
		// the other goes on shrinking, so 8x2 runs 8x2, 4x1, 2x1, 1x1.
		for (int level = 0; level < m_iLevels; ++level) {
			const int levelWidth = std::max(1, width >> level);
			const int levelHeight = std::max(1, height >> level);
			if (!m_bImmutable) {
				gl.TexImage2D(GL_TEXTURE_2D, level, internalFormat, levelWidth, levelHeight, 0, glFormat, glType,
					pixels ? pixels + offset : nullptr);
			} else if (pixels) {
				gl.TexSubImage2D(GL_TEXTURE_2D, level, 0, 0, levelWidth, levelHeight, glFormat, glType,
					pixels + offset);
			}
			offset += static_cast<size_t>(levelWidth) * static_cast<size_t>(levelHeight) *
				static_cast<size_t>(info.bytesPerPixel);
		}
	}
	// Sets a parameter on the bound texture, so it has to run before FinishTexture unbinds it.
	ChangeAnisotropy();
	FinishTexture(state, GL_TEXTURE_2D);
}

zoxRHI2DTextureGL::~zoxRHI2DTextureGL() {
	DestroyTexture(m_state, this, m_texid);
}

// Expects this texture to be bound to GL_TEXTURE_2D already; both callers see to that. Does
// nothing unless the filter mode is anisotropic and the context supports it.
void zoxRHI2DTextureGL::ChangeAnisotropy() {
	const zoxRHIContextGL* context = zoxGL::Context();
	if (m_filterMode != RTFM_ANISOTROPIC || !context ||
		!const_cast<zoxRHIContextGL*>(context)->HasAnisotropicTextures()) {
		return;
	}
	const int wanted = r_rhimaxanisotropic.GetInt();
	if (m_iAnisotropy == wanted) {
		return;
	}
	// The wanted level is capped at the device's maximum, and anything below 2 becomes 1.0, which
	// is no anisotropy. Wanting 16 on a device that allows 8 sends 8.
	const int level = std::min(wanted, static_cast<int>(context->MaxAnisotropy()));
	const float value = level >= 2 ? static_cast<float>(level) : 1.0f;
	gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
	m_iAnisotropy = static_cast<int>(value);
}

void zoxRHI2DTextureGL::ChangeParameters(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	if ((clamp == m_clampMode && filter == m_filterMode) || m_iSamples > 1) {
		return;
	}
	m_state.BindTexture(this);
	// The new modes are stored before ChangeAnisotropy runs, since it decides by m_filterMode.
	m_clampMode = clamp;
	m_filterMode = filter;
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(TranslateClampMode(clamp)));
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(TranslateClampMode(clamp)));
	SetFilters(GL_TEXTURE_2D, filter);
	ChangeAnisotropy();
	m_state.CountStateChange();
}

void zoxRHI2DTextureGL::GetImageData(void*& pixels) {
	// glGetTexImage cannot read a multisample texture; the caller's buffer is left untouched.
	if (m_iSamples > 1) {
		return;
	}
	GLenum glFormat = 0;
	GLenum glType = 0;
	TransferFormat(m_pixelFormat, glFormat, glType);
	packAlignment_c packing;
	// The read takes whatever is bound: bind this one first.
	m_state.BindTexture(this);
	gl.GetTexImage(GL_TEXTURE_2D, 0, glFormat, glType, pixels);
}

// Writes a rectangle of level 0 only; other levels keep their contents. The source is laid out
// like the whole texture: pixels points at the rectangle's first pixel, and each next row starts
// m_iWidth pixels further on. For a 64-wide update of a 256-wide texture, rows are 256 pixels
// apart.
void zoxRHI2DTextureGL::UpdateRect(const unsigned char* pixels, int x, int y, int width, int height) {
	if (m_iSamples > 1) {
		return;
	}
	m_state.BindTexture(this);
	GLint alignment = 4;
	gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
	gl.PixelStorei(GL_UNPACK_ROW_LENGTH, m_iWidth);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	GLenum glFormat = 0;
	GLenum glType = 0;
	TransferFormat(m_pixelFormat, glFormat, glType);
	gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat, glType, pixels);
	// The unpack settings are global to the context. A row length left behind would skew every
	// later upload that expects tight rows.
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
	gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Copies an area of this texture's full size, with its lower left corner at x, y, from a render
// target or, when target is null, from the back buffer. Multisample textures are skipped.
void zoxRHI2DTextureGL::CopyRenderTarget(zoxRHIRenderTarget* target, int attachment, int x, int y) {
	if (m_iSamples > 1) {
		return;
	}
	m_state.BindTexture(this);
	const GLenum internalFormat = TranslatePixelFormat(m_pixelFormat);
	if (target) {
		// The attachment number picks a colour buffer, so 2 gives RBM_COLOR_ATTACHMENT0 + 2. A
		// depth texture ignores it: the depth-only formats read the depth attachment, the packed
		// ones depth and stencil.
		rhiBufferMode_t mode = static_cast<rhiBufferMode_t>(attachment + RBM_COLOR_ATTACHMENT0);
		if (FormatInfo(m_pixelFormat).bDepth) {
			mode = (m_pixelFormat == RPF_D16 || m_pixelFormat == RPF_D32F) ? RBM_DEPTH_ATTACHMENT
																		   : RBM_DEPTH_STENCIL_ATTACHMENT;
		}
		// The read buffer belongs to the bound frame buffer object, so the target is bound before
		// the mode is set. RestoreFrameBuffer then returns to the window's frame buffer, so a
		// render target bound before this call has to be bound again.
		gl.BindFramebuffer(GL_FRAMEBUFFER, target->FrameBufferId());
		m_state.SetReadBuffer(mode);
		CopyReadBuffer(internalFormat, x, y);
		m_state.RestoreFrameBuffer();
	} else {
		m_state.SetReadBuffer(RBM_BACK);
		CopyReadBuffer(internalFormat, x, y);
	}
	m_state.CountStateChange();
}

void zoxRHI2DTextureGL::CopyReadBuffer(GLenum internalFormat, int x, int y) {
	// Immutable storage takes no new image, only its contents.
	if (m_bImmutable) {
		gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, m_iWidth, m_iHeight);
	} else {
		// Specifies level 0 anew, so this also works for a texture that had no image yet, such as
		// a depth texture.
		gl.CopyTexImage2D(GL_TEXTURE_2D, 0, internalFormat, x, y, m_iWidth, m_iHeight, 0);
	}
}

// ---------------------------------------------------------------------------
// Three-dimensional

zoxRHI3DTextureGL::zoxRHI3DTextureGL(zoxRHIStateGL& state, const unsigned char* pixels, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int depth)
	: m_state(state) {
	LinkInto(state.m_textures);
	// The reserved word is kept by the one- and two-dimensional kinds only.
	KeepCreation(clamp, filter, format, 0, width);
	m_iHeight = height;
	m_iDepth = depth;
	m_texid = MakeTexture(GL_TEXTURE_3D);
	zoxAssert(m_texid != 0);
	// As in the other non-cube kinds, a depth format is given no image.
	if (!FormatInfo(format).bDepth) {
		GLenum glFormat = 0;
		GLenum glType = 0;
		TransferFormat(format, glFormat, glType);
		gl.TexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(TranslatePixelFormat(format)), width, height, depth, 0,
			glFormat, glType, pixels);
	}
	const GLint wrap = static_cast<GLint>(TranslateClampMode(clamp));
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, wrap);
	SetFilters(GL_TEXTURE_3D, filter);
	FinishTexture(state, GL_TEXTURE_3D);
}

zoxRHI3DTextureGL::~zoxRHI3DTextureGL() {
	DestroyTexture(m_state, this, m_texid);
}

void zoxRHI3DTextureGL::Update(const unsigned char* pixels, int x, int y, int z, int width, int height, int depth) {
	m_state.BindTexture(this);
	GLint alignment = 4;
	gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
	// Source rows are spaced by the full texture width, as in UpdateRect, not by the width of the
	// updated box.
	gl.PixelStorei(GL_UNPACK_ROW_LENGTH, m_iWidth);
	// A zero-wide update would divide by zero; it writes nothing anyway.
	gl.PixelStorei(GL_UNPACK_IMAGE_HEIGHT, width > 0 ? (m_iHeight * m_iWidth) / width : 0);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	GLenum glFormat = 0;
	GLenum glType = 0;
	TransferFormat(m_pixelFormat, glFormat, glType);
	gl.TexSubImage3D(GL_TEXTURE_3D, 0, x, y, z, width, height, depth, glFormat, glType, pixels);
	// All three unpack settings go back, as later uploads rely on rows and slices without gaps.
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
	gl.PixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
	gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---------------------------------------------------------------------------
// Cube maps

zoxRHICubeMapTextureGL::zoxRHICubeMapTextureGL(zoxRHIStateGL& state, const unsigned char** faces,
	rhiTexClampMode_t clamp, rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width,
	int height)
	: m_state(state) {
	LinkInto(state.m_textures);
	KeepCreation(clamp, filter, format, 0, width);
	m_iHeight = height;
	m_texid = MakeTexture(GL_TEXTURE_CUBE_MAP);
	zoxAssert(m_texid != 0);
	// Clears errors left by earlier calls, so that the glGetError after each face takes only that
	// upload's error and none is left for a later check.
	zoxGL::DrainErrors();
	// Faces are sampled across their seams, so they always clamp; the clamp
	// mode is kept but not applied.
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	SetFilters(GL_TEXTURE_CUBE_MAP, filter);
	// Limits the texture to its one level, which makes it complete without a mipmap chain.
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
	GLenum glFormat = 0;
	GLenum glType = 0;
	TransferFormat(format, glFormat, glType);
	const GLint internalFormat = static_cast<GLint>(TranslatePixelFormat(format));
	// GL numbers the faces consecutively as +X, -X, +Y, -Y, +Z, -Z, and the caller's array must
	// follow that order. A null array, or a null entry, allocates the face with undefined
	// contents.
	for (int face = 0; face < 6; ++face) {
		gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, internalFormat, width, height, 0,
			glFormat, glType, faces ? faces[face] : nullptr);
		gl.GetError();
	}
	FinishTexture(state, GL_TEXTURE_CUBE_MAP);
}

zoxRHICubeMapTextureGL::~zoxRHICubeMapTextureGL() {
	DestroyTexture(m_state, this, m_texid);
}

// Replaces one whole face, named by a unit axis direction; pixels must cover the full width and
// height. For example, 0, -1, 0 selects the -Y face.
void zoxRHICubeMapTextureGL::SetCubeMapFaceImage(int x, int y, int z, const unsigned char* pixels) {
	// The first non-zero number decides the axis, its sign the side.
	const auto side = [](int value, GLenum positive) -> GLenum {
		if (value == 1) {
			return positive;
		}
		if (value == -1) {
			// In GL's numbering each negative face directly follows its positive one.
			return positive + 1;
		}
		zoxAssert(0);
		return 0;
	};
	GLenum face = 0;
	if (x != 0) {
		face = side(x, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
	} else if (y != 0) {
		face = side(y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
	} else if (z != 0) {
		face = side(z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z);
	}
	// Reached with 0 for an all-zero direction, which is ignored silently, or for a number other
	// than 1 or -1, which has already tripped the assertion. Nothing is bound or written.
	if (face == 0) {
		return;
	}
	// Bound directly rather than through the state, so the unit's cache entry has to be forgotten
	// at the end; otherwise the cache would still name a texture that is no longer bound.
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, m_texid);
	zoxGL::DrainErrors();
	GLenum glFormat = 0;
	GLenum glType = 0;
	TransferFormat(m_pixelFormat, glFormat, glType);
	gl.TexSubImage2D(face, 0, 0, 0, m_iWidth, m_iHeight, glFormat, glType, pixels);
	gl.GetError();
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	m_state.ForgetActiveUnitTexture();
}
