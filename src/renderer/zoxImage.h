#pragma once
/*
  zoxImage: a picture in main memory. A buffer of texture width x texture
  height pixels (3 bytes R, G, B or 4 bytes R, G, B, A), rows one after the
  other, of which the picture fills the first width columns of the first
  height rows; everything else is zero. Textures are made from images, fonts
  pack their glyphs into one, screenshots and problem reports write one out.

  Rules:
  - Constructed and TGA/BMP pictures have power-of-two texture sides, so any
    device takes them; PNG pictures and captures keep their exact size.
  - Pictures read from files are stored top row first. Captures of the frame
    buffer and of render targets keep the device's order, bottom row first,
    and the writers expect that order: they write the last stored row first.
  - LoadFromFile never crashes on a bad file. A missing file leaves the image
    as it was, silently; a damaged one warns and leaves it empty (it draws as
    "_default"); a well-formed variant the engine cannot decode (RLE TGA,
    compressed BMP ...) ends the program with the reader's
    report, so such data never ships. A picture a mod replaces that the
    readers refuse (damaged, or such a variant) is read from the game's own
    copy beneath it instead, the mod named (zoxPakFile::RefuseModEntry).
    The readers themselves live in zoxImageReader.
  - A picture from one of the player's archives counts against that
    archive's budget (zoxImageBudget, once per picture); one past it warns
    and leaves the image empty, as a damaged one does.
  - Blit and MapXY serve the font atlas: y of a blit counts upward from the
    bottom row, and MapXY reserves rectangles by the lowest skyline.

  Threads: an image belongs to one thread at a time. LoadFromFile may run on
  any thread (asynchronous loads); the captures read the device and run on
  the main thread only.
*/
#include "framework/zoxArray.h"
#include "renderer/zoxImagePixels.h"
#include "renderer/zoxImageReader.h"

#include <cstdint>
#include <cstdio>

class zoxBufferStreamFileWrite;
class zoxRHIRenderTarget;

class zoxImage {
public:
	static constexpr int32_t MAX_NAME = 512;
	// Free columns kept right of and below every rectangle MapXY reserves.
	static constexpr int32_t ATLAS_MARGIN = 4;

	// Empty, colour mode RGBA.
	zoxImage();
	// A zeroed buffer of power-of-two sides around width x height pixels.
	// Negative sizes count as 0.
	zoxImage(int32_t width, int32_t height, texColorMode_t mode);
	// As above, filled from width x height packed pixels of the mode's size.
	zoxImage(const uint8_t* bytes, int32_t width, int32_t height, texColorMode_t mode);
	// Copies and moves take the pixels, the sizes, the mode, the column
	// heights and the allocated flag, never the file name; a moved-from image
	// is empty.
	zoxImage(const zoxImage& other);
	zoxImage(zoxImage&& other) noexcept;
	zoxImage& operator=(const zoxImage& other);
	zoxImage& operator=(zoxImage&& other) noexcept;
	~zoxImage();

	// Replaces the buffer by a zeroed one of the texture size.
	void Alloc();

	// Reads a TGA, BMP or PNG file of the virtual file system, the reader
	// chosen by the name. True when pixels were read.
	bool LoadFromFile(const char* name);
	// The readers over bytes already in memory; the stored file name names
	// the picture in reports.
	bool LoadFromTGA(const uint8_t* bytes, size_t length);
	bool LoadFromBMP(const uint8_t* bytes, size_t length);
	bool LoadFromPNG(const uint8_t* bytes, size_t length);

	// The window's frame buffer as RGBA, bottom row first. Main thread.
	void LoadFromScreenBuffer();
	// One colour attachment of a render target as RGBA, bottom row first.
	// Main thread.
	void LoadFromRenderTarget(zoxRHIRenderTarget* target, int attachment);

	// Uncompressed true-colour TGA of the picture, rows in stored order: a
	// TGA's first row is its bottom one, as in a capture.
	void WriteTGA(zoxBufferStreamFileWrite& stream) const;
	// The whole buffer, last stored row first. The caller opens and closes
	// the file. A library that cannot be set up is fatal; a failed write is a
	// warning, and the file is then incomplete.
	void WritePNG(FILE* file) const;
	// The whole buffer as RGB, quality 90, last stored row first.
	void WriteJPG(FILE* file) const;

	// Copies w x h pixels from column sx, row sy of source to column dx of
	// this image, row dy counted upward from the bottom. An RGBA destination
	// only takes pixels where its alpha is still 0. Pixels falling outside
	// either image are skipped.
	void Blit(const zoxImage& source, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h);
	// The same from w x h packed pixels, 4 bytes each when hasAlpha, else 3
	// (their alpha then counts as 255).
	void Blit(const uint8_t* bytes, int32_t dx, int32_t dy, int32_t w, int32_t h, bool hasAlpha);

	// Reserves a w x h rectangle plus the margin, as low and then as far left
	// as it fits; false when it does not. z is unused.
	bool MapXY(int32_t w, int32_t h, int32_t z, int32_t& x, int32_t& y);
	void FlipHorizontal();
	void FlipVertical();
	// Every pixel's alpha := a (RGBA images only).
	void FillAlpha(uint8_t a);

	int32_t BytesPerPixel() const { return m_colorMode == TCM_RGBA ? 4 : 3; }
	bool HasData() const { return m_pData.Length() != 0; }
	const uint8_t* Data() const { return m_pData.Data(); }
	uint8_t* Data() { return m_pData.Data(); }
	uint64_t DataLength() const { return m_pData.Length(); }
	int32_t TexWidth() const { return m_iTexWidth; }
	int32_t TexHeight() const { return m_iTexHeight; }
	int32_t Width() const { return m_iWidth; }
	int32_t Height() const { return m_iHeight; }
	texColorMode_t ColorMode() const { return m_colorMode; }
	const char* FileName() const { return m_szFileName; }
	bool IsAllocated() const { return m_bAllocated; }
	// One height per texture column once MapXY has run, else empty.
	const zoxArray<int32_t>& ColumnHeights() const { return m_columnHeights; }

private:
	void SetSizes(int32_t width, int32_t height, bool powerOfTwo);
	bool TakeDecoded(imageReadResult_e result, imageDecoded_s& decoded);
	// LoadFromFile's one read of the name's first copy; overBudget tells a
	// picture refused for its archives' memory from one the readers refused.
	bool ReadFromFile(const char* name, bool& overBudget);
	void MakeEmpty();
	// The buffer holds every pixel of the texture size.
	bool CoversTexture() const;

	zoxImagePixels m_pData;
	int32_t m_iTexWidth = 0;
	int32_t m_iTexHeight = 0;
	int32_t m_iWidth = 0;
	int32_t m_iHeight = 0;
	texColorMode_t m_colorMode = TCM_RGBA;
	char m_szFileName[MAX_NAME] = {};
	zoxArray<int32_t> m_columnHeights;
	bool m_bAllocated = false;
};
