// Textures on a real context: upload and read-back round trips for every
// pixel format at odd widths (tightly packed rows, nothing written past the
// caller's buffer), mipmap levels, the GL values of the clamp and filter
// modes, the four-unit bind cache, anisotropy, 3D updates and cube-map faces,
// immutable storage.
#include "core/zoxCvar.h"
#include "framework/zoxRefCountPtr.h"
#include "rhi/opengl/zoxRHICurrentGL.h"
#include "rhi/opengl/zoxRHITextureGL.h"
#include "zoxGLTestFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using RHITextureGL = GLTest;
using texturePtr_t = zoxRefCountPtr<zoxRHITexture>;
using targetPtr_t = zoxRefCountPtr<zoxRHIRenderTarget>;

// Buffers are filled with this value before a read-back, so bytes the device never wrote stay
// recognisable both inside and behind the image.
constexpr unsigned char GUARD = 0xCD;
// Room for the overrun that padded rows would cause. A 3x3 RGB8 image is 27 bytes when packed.
// With rows aligned to 4 its last row would start at byte 24 and end at 33, six bytes into the
// guard.
constexpr size_t GUARD_BYTES = 64;

// Pixel bytes every format stores exactly: bytes for the 8-bit formats,
// small binary fractions for the half and full floats.
std::vector<unsigned char> Pattern(rhiPixelFormat_t format, int pixels) {
	const rhiPixelFormatInfo_t& info = zoxRHI::g_pixelFormatInfo[format];
	std::vector<unsigned char> bytes(static_cast<size_t>(pixels) * info.bytesPerPixel);
	// The GL type picks the encoding, so a format is filled with values of its own component type
	// and a comparison byte by byte is fair.
	const GLenum type = TranslatePixelType(format);
	if (type == GL_UNSIGNED_BYTE) {
		for (size_t i = 0; i < bytes.size(); ++i) {
			// 37 is odd, so the bytes run through 256 different values before repeating: 11, 48,
			// 85 and so on. A swapped channel or a shifted row therefore shows.
			bytes[i] = static_cast<unsigned char>(i * 37 + 11);
		}
	} else if (type == GL_HALF_FLOAT) {
		static const uint16_t halves[] = {0x3C00, 0x3800, 0xC000, 0x3400, 0x4200, 0x0000, 0xB800, 0x4500};
		// The bit patterns are copied in as they stand, two bytes per component, because there is
		// no built-in half type to convert from. The cycle of eight restarts with i % 8.
		for (size_t i = 0; i < bytes.size() / 2; ++i) {
			std::memcpy(&bytes[i * 2], &halves[i % 8], 2);
		}
	} else {
		for (size_t i = 0; i < bytes.size() / 4; ++i) {
			// Runs from -1.5 (i = 0) through 0 (i = 6) to 1.5 (i = 12) and starts again at 13. The
			// inner cast to int is needed: i is unsigned, so subtracting 6 from a smaller
			// remainder would wrap to a huge number.
			const float value = static_cast<float>(static_cast<int>(i % 13) - 6) * 0.25f;
			std::memcpy(&bytes[i * 4], &value, 4);
		}
	}
	return bytes;
}

// A read-back buffer of size bytes followed by guard bytes.
struct guardedBuffer_s {
	// Inside the initialisers size is the parameter, which hides the member. That matters because
	// bytes is declared first and so is built before the member size has a value.
	explicit guardedBuffer_s(size_t size) : bytes(size + GUARD_BYTES, GUARD), size(size) {}
	void* data() { return bytes.data(); }
	// Looks only at the bytes from size onward; whether the image itself is right is checked
	// separately through Contents or memcmp.
	bool GuardIntact() const {
		for (size_t i = size; i < bytes.size(); ++i) {
			if (bytes[i] != GUARD) {
				return false;
			}
		}
		return true;
	}
	// Copies the image part without the guard, so it can be compared with a source vector of the
	// same length.
	std::vector<unsigned char> Contents() const { return {bytes.begin(), bytes.begin() + static_cast<long>(size)}; }
	std::vector<unsigned char> bytes;
	size_t size;
};

// The cast is unchecked: pass only textures made by Allocate2DTexture on the GL state, plain or
// multisampled.
zoxRHI2DTextureGL* As2D(const texturePtr_t& texture) {
	return static_cast<zoxRHI2DTextureGL*>(texture->Get2DTexture());
}

// Reads from whatever texture is bound to target on the active unit, so bind the texture in
// question first. The value starts at 0 because a query that raises a GL error leaves it
// untouched.
GLint TexParameter(GLenum target, GLenum name) {
	GLint value = 0;
	zoxGL::gl.GetTexParameteriv(target, name, &value);
	return value;
}

// Also works on the bound texture. A level that has no image reports a width of 0, which the depth
// test uses to show that nothing is allocated yet.
GLint LevelParameter(GLenum target, int level, GLenum name) {
	GLint value = 0;
	zoxGL::gl.GetTexLevelParameteriv(target, level, name, &value);
	return value;
}

}

TEST_F(RHITextureGL, FormatsOutsideTheTableFallBackToRGBA8) {
	// One value below the table and two above it. The three translators have to agree on the
	// fallback, because an upload uses layout, internal format and type together.
	for (int32_t format : {-1, 14, 99}) {
		EXPECT_EQ(TranslateColorMode(format), static_cast<GLenum>(GL_RGBA)) << format;
		EXPECT_EQ(TranslatePixelFormat(format), static_cast<GLenum>(GL_RGBA8)) << format;
		EXPECT_EQ(TranslatePixelType(format), static_cast<GLenum>(GL_UNSIGNED_BYTE)) << format;
	}
}

TEST_F(RHITextureGL, ResetPacksPixelRowsTightly) {
	// Both values differ from 1, and 8 also differs from GL's default of 4, so the test passes
	// only if Reset sets the alignments itself.
	zoxGL::gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
	zoxGL::gl.PixelStorei(GL_UNPACK_ALIGNMENT, 8);
	state().Reset();
	EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 1);
	EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 1);
}

// Every colour format, at odd widths, through the 2D upload and GetImageData
// and through the 1D texture's Update.
TEST_F(RHITextureGL, ColourFormatsRoundTripAtOddWidths) {
	struct roundTrip_s {
		rhiPixelFormat_t format;
		int width;
		int height;
	};
	std::vector<roundTrip_s> cases;
	// Walks the enumerators by number, so this relies on the colour formats being consecutive from
	// RPF_RGB8 to RPF_RG32F. A colour format placed outside that range would not be covered.
	for (int format = RPF_RGB8; format <= RPF_RG32F; ++format) {
		// Odd widths give rows that are not a multiple of four bytes, such as 9 bytes for three
		// RGB8 pixels. With three rows, any padding shifts the second and third row.
		for (int width : {3, 5, 7}) {
			cases.push_back({static_cast<rhiPixelFormat_t>(format), width, 3});
		}
	}
	for (const roundTrip_s& c : cases) {
		const std::string name = std::string(zoxRHI::g_pixelFormatInfo[c.format].name) + " " +
			std::to_string(c.width) + "x" + std::to_string(c.height);
		const std::vector<unsigned char> source = Pattern(c.format, c.width * c.height);

		texturePtr_t flat(state().Allocate2DTexture(source.data(), RTCM_REPEAT, RTFM_NEAREST, c.format, 0, c.width,
			c.height, 1, 1));
		state().BindTexture(flat.Get());
		guardedBuffer_s read(source.size());
		// GetImageData can change the pointer it is handed (KindsBindToTheirTargets sees it come
		// back null), so it needs a variable of its own and not the result of data().
		void* destination = read.data();
		flat->GetImageData(destination);
		EXPECT_EQ(read.Contents(), source) << name << " (2D)";
		EXPECT_TRUE(read.GuardIntact()) << name << ": the read-back ran past the buffer";

		const std::vector<unsigned char> row = Pattern(c.format, c.width);
		// Allocated without pixels, so whatever is read back can only have come from Update.
		texturePtr_t line(state().Allocate1DTexture(nullptr, RTCM_REPEAT, RTFM_NEAREST, c.format, 0, c.width));
		line->Get1DTexture()->Update(row.data(), 0, c.width);
		state().BindTexture(line.Get());
		guardedBuffer_s lineRead(row.size());
		destination = lineRead.data();
		line->GetImageData(destination);
		EXPECT_EQ(lineRead.Contents(), row) << name << " (1D)";
		EXPECT_TRUE(lineRead.GuardIntact()) << name << " (1D): the read-back ran past the buffer";
		// Checked once per case so that an error is reported with the format and size that raised
		// it, not with a later one.
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
	}
}

// UpdateRect reads rows as long as the texture is wide.
TEST_F(RHITextureGL, UpdateRectReadsTextureWideRows) {
	constexpr int W = 7;
	constexpr int H = 5;
	for (rhiPixelFormat_t format : {RPF_RGB8, RPF_R8, RPF_RG8, RPF_RGBA16F}) {
		const int bpp = zoxRHI::g_pixelFormatInfo[format].bytesPerPixel;
		std::vector<unsigned char> image(static_cast<size_t>(W * H * bpp), 0);
		texturePtr_t texture(state().Allocate2DTexture(image.data(), RTCM_REPEAT, RTFM_NEAREST, format, 0, W, H, 1, 1));
		const std::vector<unsigned char> update = Pattern(format, W * H);
		// The 3 × 2 rectangle at (2, 1), read out of the texture-wide image.
		const size_t first = static_cast<size_t>((1 * W + 2) * bpp);
		// The first pixel lies at (1 * 7 + 2) = 9 pixels, byte 27 for RGB8. The second row must
		// then be read 7 pixels further on, not 3: taking the rectangle's width as the row length
		// would pick up the wrong pixels.
		As2D(texture)->UpdateRect(update.data() + first, 2, 1, 3, 2);
		// Builds the expected image on the CPU: columns 2 to 4 of rows 1 and 2 come from the
		// update, and the other pixels keep the zeros they were created with.
		for (int y = 1; y < 3; ++y) {
			for (int x = 2; x < 5; ++x) {
				const size_t at = static_cast<size_t>((y * W + x) * bpp);
				std::memcpy(&image[at], &update[at], static_cast<size_t>(bpp));
			}
		}
		state().BindTexture(texture.Get());
		// Filled with the guard value and not with zeros, as most of the expected image is zero
		// and a read-back that wrote nothing there would otherwise pass.
		std::vector<unsigned char> read(image.size(), GUARD);
		void* destination = read.data();
		texture->GetImageData(destination);
		EXPECT_EQ(read, image) << zoxRHI::g_pixelFormatInfo[format].name;
		// Row length is global GL state: a 7 left behind would skew the next upload of a texture
		// with another width.
		EXPECT_EQ(Integer(GL_UNPACK_ROW_LENGTH), 0) << "the row length goes back to 0";
		EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 1);
	}
}

TEST_F(RHITextureGL, LevelsAreSpecifiedFromConsecutiveImages) {
	struct levelCase_s {
		int width;
		int height;
		int levels;
		std::vector<std::pair<int, int>> sizes;
		std::vector<size_t> offsets; // bytes into the source of each level
	};
	// The offsets add up the RGBA8 levels before each one: 256 * 64 * 4 = 65536, and another 128 *
	// 32 * 4 = 16384 gives 81920. The last level ends at 86016, inside the 100000 source bytes.
	const levelCase_s cases[] = {
		{256, 64, 3, {{256, 64}, {128, 32}, {64, 16}}, {0, 65536, 81920}},
		{1, 1, 4, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {0, 4, 8, 12}},
		{5, 3, 0, {{5, 3}}, {0}}, // fewer than one level counts as one
	};
	for (const levelCase_s& c : cases) {
		std::vector<unsigned char> source(100000);
		for (size_t i = 0; i < source.size(); ++i) {
			// i * 7 alone repeats every 256 bytes. Mixing in i >> 8 tells the rows of the first
			// level apart: byte 0 is 0, while the second 1024-byte row starts with 4.
			source[i] = static_cast<unsigned char>((i * 7) ^ (i >> 8));
		}
		texturePtr_t texture(
			state().Allocate2DTexture(source.data(), RTCM_REPEAT, RTFM_NEAREST, RPF_RGBA8, 0, c.width, c.height, 1,
				c.levels));
		// Stops the test on a mismatch, since the loop below queries and reads as many levels as
		// the table lists.
		ASSERT_EQ(As2D(texture)->Levels(), static_cast<int>(c.sizes.size()));
		state().BindTexture(texture.Get());
		// GL's default maximum level is 1000. A 256x64 texture would then need nine levels to be
		// complete, so a chain of three is usable only with the limit set to 2.
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), static_cast<int>(c.sizes.size()) - 1);
		for (size_t level = 0; level < c.sizes.size(); ++level) {
			const int lw = c.sizes[level].first;
			const int lh = c.sizes[level].second;
			EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, static_cast<int>(level), GL_TEXTURE_WIDTH), lw);
			EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, static_cast<int>(level), GL_TEXTURE_HEIGHT), lh);
			std::vector<unsigned char> read(static_cast<size_t>(lw * lh * 4));
			// GetImageData takes no level argument, so the levels are read through GL directly.
			gl().GetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE, read.data());
			EXPECT_EQ(0, std::memcmp(read.data(), source.data() + c.offsets[level], read.size()))
				<< c.width << "x" << c.height << " level " << level;
		}
	}
}

// A texture that can take immutable storage is allocated once with exactly
// its levels (a software device clears every allocation, and an image given
// level by level makes it guess a whole chain first); the rest keep the
// image-by-image path.
TEST_F(RHITextureGL, ColourTexturesGetStorageOfExactlyTheirLevelsOnce) {
	if (!zoxGL::Context()->HasTextureStorage()) {
		GTEST_SKIP() << "the device has no immutable texture storage";
	}
	struct storageCase_s {
		rhiPixelFormat_t format;
		int width;
		int height;
		int levels;
		bool immutable;
		const char* what;
	};
	const storageCase_s cases[] = {
		{RPF_RGBA8, 256, 2048, 1, true, "a tall font sheet, one level"},
		{RPF_RGB8, 256, 64, 3, true, "three levels of a chain"},
		{RPF_RGBA16F, 5, 3, 1, true, "a float target"},
		{RPF_RGBA8, 1, 1, 4, false, "more levels than halving gives"},
		{RPF_D32F, 4, 4, 1, false, "depth: no image until copied"},
	};
	for (const storageCase_s& c : cases) {
		// Every level the texture is given, each at least one pixel: more
		// levels than halving gives still read a pixel each.
		int pixels = 0;
		for (int level = 0; level < c.levels; ++level) {
			// 1 >> 1 is 0, which max lifts back to 1, so the 1x1 case with four levels needs 4
			// pixels. The 256x64 case with three needs 16384 + 4096 + 1024 = 21504.
			pixels += std::max(1, c.width >> level) * std::max(1, c.height >> level);
		}
		const std::vector<unsigned char> source = Pattern(c.format, pixels);
		// Depth formats are created without pixels, as their image comes later from a render
		// target. The pattern made above is simply not used for them.
		texturePtr_t texture(state().Allocate2DTexture(zoxRHI::g_pixelFormatInfo[c.format].bDepth ? nullptr : source.data(),
			RTCM_REPEAT, RTFM_NEAREST, c.format, 0, c.width, c.height, 1, c.levels));
		EXPECT_EQ(As2D(texture)->Immutable(), c.immutable) << c.what;
		state().BindTexture(texture.Get());
		// Asks the device as well as the object, so the class cannot claim storage that GL did not
		// create.
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT), c.immutable ? GL_TRUE : GL_FALSE) << c.what;
		if (c.immutable) {
			EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS), c.levels) << c.what;
			// Sized for the first level only. That level also stands first in the source, so
			// comparing read.size bytes is enough for the textures with several levels too.
			guardedBuffer_s read(static_cast<size_t>(c.width * c.height) * zoxRHI::g_pixelFormatInfo[c.format].bytesPerPixel);
			void* destination = read.data();
			texture->GetImageData(destination);
			EXPECT_EQ(0, std::memcmp(read.data(), source.data(), read.size)) << c.what << ": the pixels were copied in";
		}
		// Would also catch a storage call that GL refuses, such as four levels for a 1x1 texture,
		// which can have only one.
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
	}
	// A multisampled texture has its own storage call.
	texturePtr_t multi(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 8, 8, 4, 1));
	EXPECT_FALSE(As2D(multi)->Immutable());
}

TEST_F(RHITextureGL, ClampAndFilterModesReachTheDevice) {
	struct modeCase_s {
		rhiTexClampMode_t clamp;
		rhiTexFilterMode_t filter;
		GLint wrap;
		GLint glFilter;
	};
	// The values 7, -2 and 9 are forced in through casts and must end as GL_REPEAT and GL_LINEAR.
	// Anisotropic filtering expects GL_LINEAR too, because the degree of anisotropy is a texture
	// parameter of its own.
	const modeCase_s cases[] = {
		{RTCM_REPEAT, RTFM_LINEAR, GL_REPEAT, GL_LINEAR},
		{RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR, GL_CLAMP_TO_EDGE, GL_LINEAR},
		{RTCM_REPEAT_ALT, RTFM_FONT_NEAREST, GL_REPEAT, GL_NEAREST},
		{RTCM_MIRRORED_REPEAT, RTFM_NEAREST, GL_MIRRORED_REPEAT, GL_NEAREST},
		{static_cast<rhiTexClampMode_t>(7), RTFM_ANISOTROPIC, GL_REPEAT, GL_LINEAR},
		{static_cast<rhiTexClampMode_t>(-2), static_cast<rhiTexFilterMode_t>(9), GL_REPEAT, GL_LINEAR},
	};
	for (const modeCase_s& c : cases) {
		texturePtr_t made(state().Allocate2DTexture(nullptr, c.clamp, c.filter, RPF_RGBA8, 0, 4, 4, 1, 1));
		state().BindTexture(made.Get());
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), c.wrap) << c.clamp;
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), c.wrap) << c.clamp;
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.glFilter) << c.filter;
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.glFilter) << c.filter;

		// The same modes through ChangeParameters of a texture made otherwise.
		texturePtr_t changed(state().Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_FONT_NEAREST, RPF_RGBA8, 0, 4,
			4, 1, 1));
		// The counter runs on across the whole test, so only the difference around the call means
		// anything.
		const int before = DebugFigure("State Changes");
		changed->ChangeParameters(c.clamp, c.filter);
		// One change is expected even when clamp and filter both differ. No row of the table
		// currently matches the starting pair, so each one expects 1; the condition keeps the
		// check right if such a row is added.
		const bool same = c.clamp == RTCM_CLAMP_TO_EDGE && c.filter == RTFM_FONT_NEAREST;
		EXPECT_EQ(DebugFigure("State Changes") - before, same ? 0 : 1) << c.clamp << "/" << c.filter;
		state().BindTexture(changed.Get());
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), c.wrap);
		EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.glFilter);
		// The mode is kept as it was passed in, not as it was translated: the row with 7 must
		// answer 7 although the device uses GL_REPEAT.
		EXPECT_EQ(changed->ClampMode(), c.clamp);
	}
	// Unchanged modes cost nothing, and a multisampled texture takes none.
	texturePtr_t line(state().Allocate1DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_R8, 0, 8));
	const int before = DebugFigure("State Changes");
	line->ChangeParameters(RTCM_REPEAT, RTFM_LINEAR);
	EXPECT_EQ(DebugFigure("State Changes"), before);
	line->ChangeParameters(RTCM_CLAMP_TO_EDGE, RTFM_NEAREST);
	state().BindTexture(line.Get());
	EXPECT_EQ(TexParameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
	EXPECT_EQ(TexParameter(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
	texturePtr_t multi(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 8, 8, 4, 1));
	multi->ChangeParameters(RTCM_CLAMP_TO_EDGE, RTFM_NEAREST);
	// GL has no wrap or filter state for multisampled textures and raises an error when it is set.
	// The call must therefore return early, keep the old mode and leave the error check below at
	// GL_NO_ERROR.
	EXPECT_EQ(multi->ClampMode(), RTCM_REPEAT);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHITextureGL, KindsBindToTheirTargets) {
	const unsigned char* faces[6] = {};
	std::vector<unsigned char> face(4 * 4 * 4, 9);
	// The loop variable is a reference to the pointer, which is what lets it fill the array. All
	// six faces share one 4x4 RGBA8 image of 64 bytes.
	for (const unsigned char*& f : faces) {
		f = face.data();
	}
	struct kindCase_s {
		const char* name;
		texturePtr_t texture;
		GLenum target;
		GLenum binding;
	};
	// The checks after the loop address these entries by position (2 is multisample, 3 is 3D, 4 is
	// cube), so new kinds belong at the end.
	kindCase_s cases[] = {
		{"1D", texturePtr_t(state().Allocate1DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 5, 4)),
			GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
		{"2D", texturePtr_t(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 6, 4, 4, 1, 1)),
			GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
		{"2D multisample",
			texturePtr_t(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 4, 4, 4, 1)),
			GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
		{"3D", texturePtr_t(state().Allocate3DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 7, 4, 4, 2)),
			GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
		{"cube", texturePtr_t(state().AllocateCubeMapTexture(faces, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 8, 4, 4)),
			GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
	};
	for (kindCase_s& c : cases) {
		EXPECT_EQ(GetTextureDimentionalType(c.texture.Get()), c.target) << c.name;
		EXPECT_NE(c.texture->TextureId(), 0u) << c.name;
		// Each target has its own binding point, so the kinds bound in earlier rounds do not
		// disturb this check.
		EXPECT_EQ(Integer(c.binding), 0) << c.name << ": construction binds 0 again";
		state().BindTexture(c.texture.Get());
		EXPECT_EQ(static_cast<uint32_t>(Integer(c.binding)), c.texture->TextureId()) << c.name;
	}
	EXPECT_EQ(cases[0].texture->Reserved(), 5u) << "1D keeps the reserved word";
	EXPECT_EQ(cases[1].texture->Reserved(), 6u) << "2D keeps the reserved word";
	EXPECT_EQ(cases[3].texture->Reserved(), 0u) << "3D stores 0";
	EXPECT_EQ(cases[4].texture->Reserved(), 0u) << "cube maps store 0";
	// A device may give more samples than the four asked for, so the test cannot demand equality.
	EXPECT_EQ(LevelParameter(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES) >= 4, true);
	// The kinds that cannot be read answer null; a multisampled texture
	// leaves the pointer alone.
	unsigned char sink[4] = {};
	// Starts as a valid address, so a null afterwards must come from the call. It is set again
	// before each call because the previous one may have cleared it.
	void* pointer = sink;
	cases[3].texture->GetImageData(pointer);
	EXPECT_EQ(pointer, nullptr);
	pointer = sink;
	cases[4].texture->GetImageData(pointer);
	EXPECT_EQ(pointer, nullptr);
	pointer = sink;
	cases[2].texture->GetImageData(pointer);
	EXPECT_EQ(pointer, sink);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The bind cache: real binds counted, one per change of a unit's texture.
TEST_F(RHITextureGL, BindCacheBindsOnlyWhatChanges) {
	texturePtr_t first(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 4, 4, 1, 1));
	texturePtr_t second(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 4, 4, 1, 1));
	struct bindStep_s {
		int unit;
		zoxRHITexture* texture;
		int binds; // texture binds counted by this step
	};
	// The steps build on one another, so their order matters. After the fourth, unit 0 still holds
	// first while unit 1 holds second, which is why going back to unit 0 with first costs no bind.
	const bindStep_s steps[] = {
		{0, first.Get(), 1},
		{0, first.Get(), 0},  // already there
		{1, first.Get(), 1},  // another unit binds again
		{1, second.Get(), 1},
		{0, first.Get(), 0},
		{0, second.Get(), 1},
		{3, second.Get(), 1},
	};
	for (const bindStep_s& step : steps) {
		// Done before the counter is read, so that the figure covers the bind alone.
		state().SetActiveTexture(step.unit);
		const int before = DebugFigure("Texture Binds");
		state().BindTexture(step.texture);
		EXPECT_EQ(DebugFigure("Texture Binds") - before, step.binds) << "unit " << step.unit;
		EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0 + step.unit));
		EXPECT_EQ(static_cast<uint32_t>(Integer(GL_TEXTURE_BINDING_2D)), step.texture->TextureId());
		EXPECT_EQ(state().CachedTexture(step.unit), step.texture->TextureId());
	}

	// Units outside 0-3 and the current unit change nothing.
	state().SetActiveTexture(2);
	const int changes = DebugFigure("State Changes");
	for (int unit : {4, -1, 2}) {
		state().SetActiveTexture(unit);
	}
	EXPECT_EQ(DebugFigure("State Changes"), changes);
	EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE2));

	// Unbinding acts only on the active unit's own texture.
	state().SetActiveTexture(3);
	// Unit 3 holds second from the last step of the table, so unbinding first must leave it there.
	state().UnbindTexture(first.Get());
	EXPECT_EQ(state().CachedTexture(3), second->TextureId());
	state().UnbindTexture(second.Get());
	EXPECT_EQ(state().CachedTexture(3), 0u);
	EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);

	// After a state reset nothing is cached: the next bind is real.
	state().ClearTextureState();
	// The active unit was 3 until now, so 0 shows that the reset moves the unit back as well.
	EXPECT_EQ(state().CurrentTextureUnit(), 0);
	const int binds = DebugFigure("Texture Binds");
	state().BindTexture(first.Get());
	EXPECT_EQ(DebugFigure("Texture Binds") - binds, 1);
}

TEST_F(RHITextureGL, DestroyingATextureClearsItFromEveryUnit) {
	texturePtr_t texture(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 4, 4, 1, 1));
	texturePtr_t other(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, 4, 4, 1, 1));
	// The texture sits on two units, neither of them active when it is destroyed, so clearing just
	// the current unit would not be enough.
	for (int unit : {0, 2}) {
		state().SetActiveTexture(unit);
		state().BindTexture(texture.Get());
	}
	state().SetActiveTexture(1);
	state().BindTexture(other.Get());
	// Drops the reference held here, which destroys the texture. GL may hand its name out again,
	// and a stale cache entry would then make the bind of a new texture look unnecessary and be
	// skipped.
	texture = nullptr;
	EXPECT_EQ(state().CurrentTextureUnit(), 1);
	EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE1));
	for (int unit : {0, 2}) {
		EXPECT_EQ(state().CachedTexture(unit), 0u) << unit;
		// Switches units behind the state object's back, so that the look at the device does not
		// depend on the cache under test. The call after the loop returns GL to unit 1, which the
		// state object still believes to be active.
		gl().ActiveTexture(GL_TEXTURE0 + unit);
		EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << unit;
	}
	gl().ActiveTexture(GL_TEXTURE1);
	EXPECT_EQ(state().CachedTexture(1), other->TextureId());
}

TEST_F(RHITextureGL, AnisotropyFollowsTheSettingUpToTheDeviceMaximum) {
	const zoxRHIContextGL& context = *static_cast<zoxRHIContextGL*>(zoxRHI::cCtx);
	if (!zoxRHI::cCtx->HasAnisotropicTextures()) {
		GTEST_SKIP() << "no anisotropic filtering";
	}
	const int deviceMaximum = static_cast<int>(context.MaxAnisotropy());
	struct anisotropyCase_s {
		int setting;
		float applied;     // GL_TEXTURE_MAX_ANISOTROPY_EXT of a fresh texture
		int recorded;
	};
	// With a device maximum of 8 the first row expects 8 for both figures. In the last row the
	// recorded value is 0 while GL still reports its own default of 1.0.
	const anisotropyCase_s cases[] = {
		{16, static_cast<float>(std::min(16, deviceMaximum)), std::min(16, deviceMaximum)},
		{1, 1.0f, 1},
		{0, 1.0f, 0}, // nothing applied: the fresh texture's 0 already matches
	};
	for (const anisotropyCase_s& c : cases) {
		// Must come before the allocation, because the value recorded for a fresh texture is
		// checked before the test binds it.
		r_rhimaxanisotropic.Set(c.setting);
		texturePtr_t texture(
			state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_ANISOTROPIC, RPF_RGBA8, 0, 4, 4, 1, 1));
		EXPECT_EQ(As2D(texture)->AppliedAnisotropy(), c.recorded) << c.setting;
		state().BindTexture(texture.Get());
		GLfloat value = 0.0f;
		gl().GetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
		EXPECT_EQ(value, c.applied) << c.setting;
	}
	// A change of the setting reaches a texture at its next real bind.
	r_rhimaxanisotropic.Set(1);
	texturePtr_t texture(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_ANISOTROPIC, RPF_RGBA8, 0, 4, 4, 1, 1));
	r_rhimaxanisotropic.Set(2);
	// This bind is a real one because construction leaves nothing bound; a bind answered by the
	// cache would not pick up the new setting.
	state().BindTexture(texture.Get());
	GLfloat value = 0.0f;
	gl().GetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
	EXPECT_EQ(value, deviceMaximum >= 2 ? 2.0f : 1.0f);
	// The setting is global and outlives the test, so it is left at 0, where nothing is applied.
	r_rhimaxanisotropic.Set(0);
}

TEST_F(RHITextureGL, ThreeDimensionalUpdateWritesWholeSlices) {
	constexpr int W = 5;
	constexpr int H = 3;
	constexpr int D = 3;
	const std::vector<unsigned char> volume = Pattern(RPF_RGB8, W * H * D);
	texturePtr_t texture(state().Allocate3DTexture(volume.data(), RTCM_REPEAT, RTFM_NEAREST, RPF_RGB8, 0, W, H, D));
	std::vector<unsigned char> expected = volume;
	std::vector<unsigned char> slices(static_cast<size_t>(W * H * 2 * 3), 0);
	for (size_t i = 0; i < slices.size(); ++i) {
		// Runs from 200 down to 111 over the 90 bytes, so it never wraps below zero.
		slices[i] = static_cast<unsigned char>(200 - i);
	}
	// Starts at slice 1 and covers two slices of full width and height, leaving slice 0 as it was
	// uploaded.
	texture->Get3DTexture()->Update(slices.data(), 0, 0, 1, W, H, 2);
	// One slice is 5 * 3 * 3 = 45 bytes, so the 90 new bytes fill the expected volume exactly to
	// its end at 135.
	std::memcpy(expected.data() + W * H * 3, slices.data(), slices.size());
	state().BindTexture(texture.Get());
	std::vector<unsigned char> read(expected.size());
	// Read through GL because GetImageData answers null for 3D textures.
	gl().GetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_UNSIGNED_BYTE, read.data());
	EXPECT_EQ(read, expected);
	// Like the row length, an image height left set would distort later 3D uploads.
	EXPECT_EQ(Integer(GL_UNPACK_IMAGE_HEIGHT), 0);
	EXPECT_EQ(Integer(GL_UNPACK_ROW_LENGTH), 0);
	EXPECT_EQ(TexParameter(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R), GL_REPEAT);
}

TEST_F(RHITextureGL, CubeMapFacesFollowTheSignsOfTheNumbers) {
	constexpr int S = 3;
	std::vector<std::vector<unsigned char>> faces;
	const unsigned char* pointers[6];
	for (int face = 0; face < 6; ++face) {
		faces.emplace_back(static_cast<size_t>(S * S * 4), static_cast<unsigned char>(10 + face));
		// The pointers stay valid while faces grows: moving a vector keeps its heap buffer, so
		// only the outer array is relocated.
		pointers[face] = faces.back().data();
	}
	texturePtr_t cube(state().AllocateCubeMapTexture(pointers, RTCM_REPEAT, RTFM_LINEAR, RPF_RGBA8, 0, S, S));
	struct faceCase_s {
		int x, y, z;
		int face; // -1: nothing written
		bool faulty;
	};
	// The table expects x to be looked at first, then y, then z. {-1, 5, 5} selects face 1
	// whatever y and z hold, and {0, -3, 1} fails on y although z alone would be valid. All zeros
	// write nothing and raise no assertion.
	const faceCase_s cases[] = {
		{1, 0, 0, 0, false}, {-1, 5, 5, 1, false}, {0, 1, 0, 2, false}, {0, -1, 0, 3, false},
		{0, 0, 1, 4, false}, {0, 0, -1, 5, false}, {0, 0, 0, -1, false}, {2, 0, 0, -1, true},
		{0, -3, 1, -1, true},
	};
	// Every case writes its own value, from 100 up, clear of the initial 10 to 15, so a wrong face
	// shows which call wrote it.
	unsigned char value = 100;
	for (const faceCase_s& c : cases) {
		std::vector<unsigned char> image(static_cast<size_t>(S * S * 4), value);
		app().assertions.clear();
		cube->GetCubeMapTexture()->SetCubeMapFaceImage(c.x, c.y, c.z, image.data());
		// The fake application records the text of a failed assertion and carries on, so a faulty
		// direction can be checked without ending the test.
		EXPECT_EQ(app().assertions, c.faulty ? std::vector<std::string>{"0"} : std::vector<std::string>{})
			<< c.x << "," << c.y << "," << c.z;
		// The expected faces change only where a write is due, so a stray write by a rejected
		// direction fails the final comparison.
		if (c.face >= 0) {
			faces[c.face].assign(image.begin(), image.end());
		}
		EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), 0);
		value += 1;
	}
	state().BindTexture(cube.Get());
	EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE) << "faces always clamp";
	for (int face = 0; face < 6; ++face) {
		std::vector<unsigned char> read(faces[face].size());
		// GL numbers its face targets consecutively as +X, -X, +Y, -Y, +Z, -Z, the same order as
		// the face column of the table.
		gl().GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
		EXPECT_EQ(read, faces[face]) << "face " << face;
	}
}

TEST_F(RHITextureGL, DepthFormatsAreRejectedForOneDimension) {
	texturePtr_t texture(state().Allocate1DTexture(nullptr, RTCM_REPEAT, RTFM_LINEAR, RPF_D32F, 0, 4));
	// Compares the whole list, so the rejection has to be the only assertion raised.
	EXPECT_EQ(app().assertions, std::vector<std::string>{"!zoxRHI::g_pixelFormatInfo[pixelFormat].bDepth"});
}

// Depth textures get their image from a target's depth buffer and read back
// in a format and type OpenGL accepts, within the format's bytes per pixel.
TEST_F(RHITextureGL, DepthTexturesCopyFromATargetAndReadBack) {
	constexpr int W = 5;
	constexpr int H = 3;
	struct depthCase_s {
		rhiPixelFormat_t format;
		unsigned char targetFlags;
	};
	const depthCase_s cases[] = {
		{RPF_D16, 2}, {RPF_D32F, 2}, {RPF_D248, 6}, {RPF_D32F8, 6},
	};
	for (const depthCase_s& c : cases) {
		const char* name = zoxRHI::g_pixelFormatInfo[c.format].name;
		targetPtr_t target(state().AllocateRenderTarget(W, H, c.targetFlags, 1));
		texturePtr_t colour(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_NEAREST, RPF_RGBA8, 0, W, H, 1, 1));
		target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
		// The depth the copy has to carry over. It differs from the usual clear value of 1, so a
		// depth buffer that was never cleared here is noticed.
		state().SetClearDepth(0.5f);
		state().BindAndClearRenderTarget(target.Get(), 0, 0, 0, 1, 1);
		state().UnBindRenderTarget();

		texturePtr_t depth(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_NEAREST, c.format, 0, W, H, 1, 1));
		state().BindTexture(depth.Get());
		EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 0) << name << ": no image until copied";
		// Empties GL's error flags so that the next GetError speaks for the copy alone.
		zoxGL::DrainErrors();
		As2D(depth)->CopyRenderTarget(target.Get(), 0, 0, 0);
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
		// The copy has to bind the target's frame buffer to read from it; this checks that it is
		// released again.
		EXPECT_EQ(state().BoundFrameBuffer(), 0u);
		EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), W) << name;

		guardedBuffer_s read(static_cast<size_t>(W * H * zoxRHI::g_pixelFormatInfo[c.format].bytesPerPixel));
		void* destination = read.data();
		depth->GetImageData(destination);
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << name << ": a valid format and type pair";
		EXPECT_TRUE(read.GuardIntact()) << name;
		float first = 0.0f;
		if (c.format == RPF_D16) {
			uint16_t half = 0;
			std::memcpy(&half, read.bytes.data(), 2);
			// A 16-bit depth buffer cannot hold 0.5 exactly, but the nearest step, 32768 / 65535 =
			// 0.500008, rounds to 0.5 as a half float. That makes an exact comparison possible.
			EXPECT_EQ(half, 0x3800) << name << ": 0.5 as a half float";
		} else if (c.format == RPF_D248) {
			uint32_t packed = 0;
			std::memcpy(&packed, read.bytes.data(), 4);
			// Depth sits in the upper 24 bits and stencil in the lower 8, so the shift drops the
			// stencil. 16777215 is 2^24 - 1, the largest depth: 8388608 / 16777215 is 0.50000003,
			// well within the tolerance.
			first = static_cast<float>(packed >> 8) / 16777215.0f;
			EXPECT_NEAR(first, 0.5f, 1e-6f) << name;
		} else {
			// In the remaining formats the depth is a 32-bit float at the start of the pixel, so
			// the first four bytes are enough.
			std::memcpy(&first, read.bytes.data(), 4);
			EXPECT_NEAR(first, 0.5f, 1e-6f) << name;
		}
		// Clear depth is state kept between passes, so it goes back to GL's default of 1.
		state().SetClearDepth(1.0f);
	}
}

// Without a target the copy takes the window's back buffer.
TEST_F(RHITextureGL, CopyRenderTargetWithoutATargetReadsTheBackBuffer) {
	state().SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
	state().ClearBuffer(zoxRHIState::BUFFER_COLOR);
	// Created without pixels, so the green found below can only come from the copy.
	texturePtr_t texture(state().Allocate2DTexture(nullptr, RTCM_REPEAT, RTFM_NEAREST, RPF_RGBA8, 0, 3, 3, 1, 1));
	const int changes = DebugFigure("State Changes");
	As2D(texture)->CopyRenderTarget(nullptr, 0, 1, 1);
	EXPECT_EQ(DebugFigure("State Changes") - changes, 1);
	state().BindTexture(texture.Get());
	std::vector<unsigned char> read(3 * 3 * 4);
	void* destination = read.data();
	texture->GetImageData(destination);
	// Steps one RGBA pixel at a time through the nine pixels. Green must be 255, which the zeroed
	// buffer cannot pass by itself, and red must be 0.
	for (size_t i = 0; i < read.size(); i += 4) {
		EXPECT_EQ(read[i + 1], 255) << "pixel " << i / 4;
		EXPECT_EQ(read[i], 0);
	}
}
