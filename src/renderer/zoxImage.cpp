/*
 * Keeps a pixel buffer with two sizes, the picture's and that of the texture around it, and fills
 * it from image files, the screen or a render target. A load by name runs from LoadFromFile
 * through ReadFromFile, which checks header and memory budget before reading, to a decoder whose
 * result TakeDecoded moves in or refuses. The refusal's text stays in a thread-local string, by
 * which LoadFromFile decides on a second try with the game's own copy. Pixel operations start with
 * CoversTexture, so an image without a full buffer is skipped. MapXY hands out atlas cells, and
 * Blit fills them counting rows from the buffer's end.
 */
#include "renderer/zoxImage.h"

#include "core/zoxLoadStages.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxBufferStream.h"
#include "framework/zoxStr.h"
#include "math/zoxMath.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxImageBudget.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// One pixel of a blit: RGBA targets take only pixels still fully
// transparent, and keep them so for a transparent source pixel. An RGB
// source has no alpha of its own: it is opaque.
void BlitPixel(uint8_t* to, int32_t targetPixel, const uint8_t* from, bool sourceHasAlpha) {
	if (targetPixel == 4 && to[3] != 0) {
		return;
	}
	// The colour is written even for a transparent source pixel; as the target's alpha then stays
	// 0, a later blit may still replace it.
	to[0] = from[0];
	to[1] = from[1];
	to[2] = from[2];
	if (targetPixel == 4) {
		const uint8_t alpha = sourceHasAlpha ? from[3] : 255;
		if (alpha != 0) {
			to[3] = alpha;
		}
	}
}

// The report for a picture its archive has no room left for.
void OverBudget(imageDecoded_s& out, const char* name, const zoxPakFile::fileSource_s& source, uint64_t bytes) {
	// Only composes the text: the caller passes it to TakeDecoded, which prints it and empties the
	// image. Admission is asked again here just to choose between the limit for all archives
	// together and the one for a single archive.
	const zoxImageBudget& budget = zoxImageBudget::ForPlayerArchives();
	// A long path is cut at the report's end: the file is named first.
	if (budget.Admission(source.archive, source.entry, bytes) == zoxImageBudget::OVER_ALL) {
		zoxStr::Strncpy(out.message,
			zoxStr::Format("zoxImage::LoadFromFile(%s) - refused: it decodes to %llu bytes, in %s, and the pictures "
						   "of all the player's mods would pass the %llu bytes they may take together (%llu taken)\n",
				name, static_cast<unsigned long long>(bytes), source.archive,
				static_cast<unsigned long long>(budget.AllLimit()),
				static_cast<unsigned long long>(budget.AllTotal())),
			sizeof(out.message));
		return;
	}
	zoxStr::Strncpy(out.message,
		zoxStr::Format("zoxImage::LoadFromFile(%s) - refused: it decodes to %llu bytes, and the pictures of %s would "
					   "pass the %llu bytes one mod's pictures may take (%llu taken)\n",
			name, static_cast<unsigned long long>(bytes), source.archive,
			static_cast<unsigned long long>(budget.Limit()),
			static_cast<unsigned long long>(budget.Total(source.archive))),
		sizeof(out.message));
}

}

zoxImage::zoxImage() = default;

// The picture sits in the first rows and columns of a texture with power-of-two sides, so code
// that walks rows must step by the texture's width and not the picture's.
zoxImage::zoxImage(int32_t width, int32_t height, texColorMode_t mode) {
	m_colorMode = mode;
	SetSizes(width, height, true);
	Alloc();
}

// The bytes must be tightly packed rows in the given mode. With null bytes the image is still
// sized and allocated, just not filled.
zoxImage::zoxImage(const uint8_t* bytes, int32_t width, int32_t height, texColorMode_t mode) :
	zoxImage(width, height, mode) {
	if (bytes == nullptr || !CoversTexture()) {
		return;
	}
	const uint64_t pixel = static_cast<uint64_t>(BytesPerPixel());
	const uint64_t rowBytes = static_cast<uint64_t>(m_iWidth) * pixel;
	if (m_iTexWidth == m_iWidth && m_iTexHeight == m_iHeight) {
		std::memcpy(m_pData.Data(), bytes, static_cast<size_t>(rowBytes * static_cast<uint64_t>(m_iHeight)));
		return;
	}
	// Rows lie further apart in the texture than in the source. For an RGBA picture 100 wide in a
	// texture 128 wide, each 400-byte row is copied to a multiple of 512 bytes.
	const uint64_t stride = static_cast<uint64_t>(m_iTexWidth) * pixel;
	for (int32_t row = 0; row < m_iHeight; ++row) {
		std::memcpy(m_pData.Data() + row * stride, bytes + row * rowBytes, static_cast<size_t>(rowBytes));
	}
}

zoxImage::zoxImage(const zoxImage& other) :
	m_pData(other.m_pData), m_iTexWidth(other.m_iTexWidth), m_iTexHeight(other.m_iTexHeight),
	m_iWidth(other.m_iWidth), m_iHeight(other.m_iHeight), m_colorMode(other.m_colorMode),
	m_columnHeights(other.m_columnHeights), m_bAllocated(other.m_bAllocated) {}

zoxImage::zoxImage(zoxImage&& other) noexcept :
	m_pData(std::move(other.m_pData)), m_iTexWidth(other.m_iTexWidth), m_iTexHeight(other.m_iTexHeight),
	m_iWidth(other.m_iWidth), m_iHeight(other.m_iHeight), m_colorMode(other.m_colorMode),
	m_columnHeights(std::move(other.m_columnHeights)), m_bAllocated(other.m_bAllocated) {
	// The sizes were only copied, so the source is reset; otherwise it would still describe a
	// picture whose buffer has moved away.
	other.MakeEmpty();
}

// The file name is not assigned, here or in the move below: the target keeps its own. The column
// heights do come along, so a copied atlas goes on packing where the other stood.
zoxImage& zoxImage::operator=(const zoxImage& other) {
	if (this != &other) {
		m_pData = other.m_pData;
		m_iTexWidth = other.m_iTexWidth;
		m_iTexHeight = other.m_iTexHeight;
		m_iWidth = other.m_iWidth;
		m_iHeight = other.m_iHeight;
		m_colorMode = other.m_colorMode;
		m_columnHeights = other.m_columnHeights;
		m_bAllocated = other.m_bAllocated;
	}
	return *this;
}

zoxImage& zoxImage::operator=(zoxImage&& other) noexcept {
	// Without this test a self-move would end in MakeEmpty and lose the picture.
	if (this != &other) {
		m_pData = std::move(other.m_pData);
		m_iTexWidth = other.m_iTexWidth;
		m_iTexHeight = other.m_iTexHeight;
		m_iWidth = other.m_iWidth;
		m_iHeight = other.m_iHeight;
		m_colorMode = other.m_colorMode;
		m_columnHeights = std::move(other.m_columnHeights);
		m_bAllocated = other.m_bAllocated;
		other.MakeEmpty();
	}
	return *this;
}

zoxImage::~zoxImage() = default;

void zoxImage::MakeEmpty() {
	m_pData.Free();
	m_iTexWidth = m_iTexHeight = m_iWidth = m_iHeight = 0;
	m_colorMode = TCM_RGBA;
	m_columnHeights.Empty();
	m_bAllocated = false;
}

// Negative sizes become 0. The buffer is not touched, so Alloc has to follow before the new sizes
// and the pixels belong together.
void zoxImage::SetSizes(int32_t width, int32_t height, bool powerOfTwo) {
	m_iWidth = std::max(width, 0);
	m_iHeight = std::max(height, 0);
	m_iTexWidth = powerOfTwo ? zoxMath::RoundPowerOfTwo(m_iWidth) : m_iWidth;
	m_iTexHeight = powerOfTwo ? zoxMath::RoundPowerOfTwo(m_iHeight) : m_iHeight;
}

// The guard before pixels are touched: false for a zero side and for a buffer shorter than the
// sizes ask for, as after a failed allocation. The product is taken in 64 bits because 32 bits
// would wrap for large sides.
bool zoxImage::CoversTexture() const {
	const uint64_t bytes = static_cast<uint64_t>(m_iTexWidth) * static_cast<uint64_t>(m_iTexHeight) *
		static_cast<uint64_t>(BytesPerPixel());
	return bytes != 0 && m_pData.Length() >= bytes;
}

void zoxImage::Alloc() {
	const uint64_t bytes = static_cast<uint64_t>(m_iTexWidth) * static_cast<uint64_t>(m_iTexHeight) *
		static_cast<uint64_t>(BytesPerPixel());
	m_pData.Allocate(bytes);
	// Set whether or not the memory was granted, so this flag does not tell that there are pixels;
	// CoversTexture does, from the buffer's length.
	m_bAllocated = true;
}

// ---------------------------------------------------------------------------
// Loading

namespace {
// What the last read of this thread refused, for the mod's notice: set by a
// refusal that warned, empty after a read that refused nothing.
thread_local zoxStr t_lastRefusal;
// The read under way is of a copy in the player's archives: a variant the
// engine cannot decode is that mod's fault, not a data pack that shipped.
thread_local bool t_readingModCopy = false;
}

// The one place where a reader's result becomes the image. On success the decoded buffer is moved
// in, not copied; on a refusal the pixels are freed and all four sizes set to 0, so nothing of an
// earlier picture remains to be drawn.
bool zoxImage::TakeDecoded(imageReadResult_e result, imageDecoded_s& decoded) {
	if (result == IMAGE_READ_UNSUPPORTED && !t_readingModCopy) {
		zoxPlatform::Fatal("%s", decoded.message);
	}
	// The heights described the old buffer.
	m_columnHeights.Empty();
	if (result != IMAGE_READ_OK) {
		zoxPlatform::Warn("%s", decoded.message);
		// The reader's words without their line end, for the mod's notice.
		t_lastRefusal = decoded.message;
		while (!t_lastRefusal.IsEmpty() && t_lastRefusal[t_lastRefusal.Length() - 1] == '\n') {
			t_lastRefusal.Truncate(t_lastRefusal.Length() - 1);
		}
		m_pData.Free();
		m_iTexWidth = m_iTexHeight = m_iWidth = m_iHeight = 0;
		return false;
	}
	m_pData = std::move(decoded.pixels);
	m_iTexWidth = decoded.texWidth;
	m_iTexHeight = decoded.texHeight;
	m_iWidth = decoded.width;
	m_iHeight = decoded.height;
	m_colorMode = decoded.mode;
	m_bAllocated = true;
	return true;
}

bool zoxImage::LoadFromTGA(const uint8_t* bytes, size_t length) {
	imageDecoded_s decoded;
	return TakeDecoded(zoxImageReader::ReadTGA(bytes, length, m_szFileName, decoded), decoded);
}

bool zoxImage::LoadFromBMP(const uint8_t* bytes, size_t length) {
	imageDecoded_s decoded;
	return TakeDecoded(zoxImageReader::ReadBMP(bytes, length, m_szFileName, decoded), decoded);
}

bool zoxImage::LoadFromPNG(const uint8_t* bytes, size_t length) {
	imageDecoded_s decoded;
	return TakeDecoded(zoxImageReader::ReadPNG(bytes, length, m_szFileName, decoded), decoded);
}

// Tries the file as the pack system finds it, then at most once more with the game's own copy when
// a player's archive supplied one the readers refused.
bool zoxImage::LoadFromFile(const char* name) {
	bool overBudget = false;
	if (ReadFromFile(name, overBudget)) {
		return true;
	}
	// A mod's picture the readers refuse is drawn as the game's own beneath
	// it, the mod named; one refused for its memory is not (the budget is
	// the mod's, and the default texture says so).
	zoxPakFile* files = zox::cPakFiles;
	zoxPakFile::fileSource_s source;
	// An empty refusal text means the file was missing or there was no pack system to ask, so no
	// archive is to blame and there is no second try.
	if (overBudget || t_lastRefusal.IsEmpty() || files == nullptr || name == nullptr ||
		!files->FindSource(name, source) || !source.userArchive) {
		return false;
	}
	const zoxStr why = t_lastRefusal;
	// Stays in force to the end of the function, so both the existence check and the second read
	// run under it.
	const zoxPakGameFilesOnly gameFiles;
	if (!files->FileExists(name)) {
		return false;
	}
	// Reported only once a replacement is known to exist. It also has to come before the second
	// read, which clears the refusal text for its own use.
	files->RefuseModEntry(source, why.c_str());
	return ReadFromFile(name, overBudget);
}

// One attempt, cheapest checks first: header, budget, whole file, decode, charge. A missing file
// returns false with the image's old pixels and sizes untouched, while a refusal goes through
// TakeDecoded and empties them. overBudget tells LoadFromFile which refusals must not fall back to
// the game's copy.
bool zoxImage::ReadFromFile(const char* name, bool& overBudget) {
	t_lastRefusal = zoxStr();
	t_readingModCopy = false;
	overBudget = false;
	if (name == nullptr) {
		name = "";
	}
	std::strncpy(m_szFileName, name, MAX_NAME - 1);
	// strncpy writes no terminator when it cuts a long name. The readers, the choice of format and
	// the messages use this copy; the pack lookups use the full name.
	m_szFileName[MAX_NAME - 1] = '\0';

	if (zox::cPakFiles == nullptr) {
		return false;
	}
	// The header first: a file that is no picture of its kind, or one larger
	// than the game reads, is refused before the rest is read or inflated.
	uint8_t header[zoxImageReader::HEADER_BYTES];
	const uint64_t start = zox::cPakFiles->ReadFileStart(name, header, sizeof(header));
	if (start == zoxPakFile::nosize) {
		// Missing: the caller draws "_default"; no message.
		return false;
	}
	imageDecoded_s refusal;
	uint64_t decodedBytes = 0;
	// Besides judging the header, this yields the size the picture will decode to, which the
	// budget needs before anything more is read.
	if (zoxImageReader::CheckHeader(header, static_cast<size_t>(start), m_szFileName, refusal, &decodedBytes) !=
		IMAGE_READ_OK) {
		// DAMAGED is passed whatever the check returned. UNSUPPORTED would reach Fatal here, since
		// t_readingModCopy is still false at this point.
		return TakeDecoded(IMAGE_READ_DAMAGED, refusal);
	}
	// A player's archive answers for its pictures' memory; the base pack's
	// are the game's own. One past the budget is refused before it is read.
	zoxPakFile::fileSource_s source;
	const bool charged = zox::cPakFiles->FindSource(name, source) && source.userArchive;
	// Has to be set before the decode, because TakeDecoded consults it to choose between a warning
	// and Fatal.
	t_readingModCopy = charged;
	zoxImageBudget& budget = zoxImageBudget::ForPlayerArchives();
	if (charged && !budget.Admits(source.archive, source.entry, decodedBytes)) {
		OverBudget(refusal, m_szFileName, source, decodedBytes);
		overBudget = true;
		// DAMAGED serves for a budget refusal too: it takes the path that warns, keeps the text
		// and empties the image.
		return TakeDecoded(IMAGE_READ_DAMAGED, refusal);
	}
	uint8_t* file = nullptr;
	// The buffer belongs to this function and is freed right after the decode, whether that
	// succeeded or not, so the image can hold only what the decoder wrote into its own pixels.
	const uint64_t size = zox::cPakFiles->OpenFileAtMost(name, zoxImageReader::MAX_FILE_BYTES, &file, hb_static);
	if (file == nullptr || size == zoxPakFile::nosize) {
		// Missing: the caller draws "_default"; no message.
		if (file != nullptr) {
			zoxFree(file);
		}
		return false;
	}

	bool loaded = false;
	{
		// The decode alone: the read is timed as the read.
		const zoxLoadStageTimer timed(zoxLoadStages::DECODE);
		switch (zoxImageReader::FormatFromName(m_szFileName)) {
		case IMAGE_FORMAT_TGA:
			loaded = LoadFromTGA(file, static_cast<size_t>(size));
			break;
		case IMAGE_FORMAT_BMP:
			loaded = LoadFromBMP(file, static_cast<size_t>(size));
			break;
		case IMAGE_FORMAT_PNG:
			loaded = LoadFromPNG(file, static_cast<size_t>(size));
			break;
		case IMAGE_FORMAT_JPEG: {
			// Through the shared entry: what it refuses for every format holds here.
			imageDecoded_s decoded;
			loaded = TakeDecoded(
				zoxImageReader::ReadByName(file, static_cast<size_t>(size), m_szFileName, decoded), decoded);
			break;
		}
		default:
			m_pData.Free();
			zoxPlatform::Warn("zoxImage::LoadFromFile(%s) - Unknown file format\n", m_szFileName);
			// Set by hand, as this case does not pass through TakeDecoded. Left empty, it would
			// look to LoadFromFile like a missing file, and the game's copy would not be tried.
			t_lastRefusal = "an unknown file format";
			break;
		}
	}
	zoxFree(file);
	// What the picture took decoded is what counts: two loaders may have
	// passed the check above together.
	if (loaded && charged && !budget.Charge(source.archive, source.entry, m_pData.Length())) {
		OverBudget(refusal, m_szFileName, source, m_pData.Length());
		overBudget = true;
		return TakeDecoded(IMAGE_READ_DAMAGED, refusal);
	}
	return loaded;
}

// ---------------------------------------------------------------------------
// Captures

void zoxImage::LoadFromScreenBuffer() {
	// Without an application both sizes are 0, and CoversTexture then ends the capture before the
	// device is asked.
	const int32_t width = zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0;
	const int32_t height = zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0;
	m_colorMode = TCM_RGBA;
	// No rounding to powers of two: the texture is exactly the window's size, so a row of the
	// image is width * 4 bytes, as the copy below relies on.
	SetSizes(width, height, false);
	m_columnHeights.Empty();
	Alloc();
	if (zoxRHI::cState == nullptr || !CoversTexture()) {
		return;
	}
	// The device reads its viewport; when that is not the window's size the
	// rows go through a buffer of the viewport's size, so a viewport larger
	// than the window never writes past the image.
	const zoxRHIState::viewportRect_t viewport = zoxRHI::cState->GetViewPortRect();
	if (viewport.width <= 0 || viewport.height <= 0 || (viewport.width == width && viewport.height == height)) {
		void* target = m_pData.Data();
		zoxRHI::cState->ReadPixelsFromFrameBuffer(&target);
		return;
	}
	zoxImagePixels scratch;
	if (!scratch.Allocate(static_cast<uint64_t>(viewport.width) * static_cast<uint64_t>(viewport.height) * 4u)) {
		return;
	}
	void* target = scratch.Data();
	zoxRHI::cState->ReadPixelsFromFrameBuffer(&target);
	// Only the part both sizes share is copied. For a window of 800 x 600 and a viewport of 1024 x
	// 768 that is 600 rows of 3200 bytes, read 4096 bytes apart.
	const int32_t rows = std::min(height, static_cast<int32_t>(viewport.height));
	const size_t rowBytes = static_cast<size_t>(std::min(width, static_cast<int32_t>(viewport.width))) * 4u;
	for (int32_t row = 0; row < rows; ++row) {
		std::memcpy(m_pData.Data() + static_cast<size_t>(row) * width * 4u,
			scratch.Data() + static_cast<size_t>(row) * viewport.width * 4u, rowBytes);
	}
}

// A null target leaves the image as it was; any other call replaces its sizes and buffer first,
// even if the read then fails.
void zoxImage::LoadFromRenderTarget(zoxRHIRenderTarget* target, int attachment) {
	if (target == nullptr) {
		return;
	}
	const int32_t width = target->Width();
	const int32_t height = target->Height();
	m_colorMode = TCM_RGBA;
	SetSizes(width, height, false);
	m_columnHeights.Empty();
	Alloc();
	if (!CoversTexture()) {
		return;
	}
	// The target reads its attachment's whole texture, which may be larger
	// than the target itself: read through a buffer of the texture's size then.
	const zoxRHITexture* texture = target->ColorTexture(attachment);
	const zoxRHI2DTexture* flat = texture ? texture->Get2DTexture() : nullptr;
	const int32_t textureWidth = texture ? texture->Width() : 0;
	// A texture without a 2D side counts as one row. A missing texture counts as 0 wide, which
	// leads to the direct read.
	const int32_t textureHeight = flat ? flat->Height() : 1;
	if (textureWidth <= width && textureHeight <= height) {
		void* pixels = m_pData.Data();
		target->ReadPixels(attachment, &pixels);
		return;
	}
	zoxImagePixels scratch;
	if (!scratch.Allocate(static_cast<uint64_t>(textureWidth) * static_cast<uint64_t>(textureHeight) * 4u)) {
		return;
	}
	void* pixels = scratch.Data();
	if (!target->ReadPixels(attachment, &pixels)) {
		return;
	}
	// For a target of 640 x 360 on a texture of 1024 x 512 this copies 360 rows of 2560 bytes,
	// stepping 4096 bytes in the buffer and 2560 in the image.
	const int32_t rows = std::min(height, textureHeight);
	const size_t rowBytes = static_cast<size_t>(std::min(width, textureWidth)) * 4u;
	for (int32_t row = 0; row < rows; ++row) {
		std::memcpy(m_pData.Data() + static_cast<size_t>(row) * width * 4u,
			scratch.Data() + static_cast<size_t>(row) * textureWidth * 4u, rowBytes);
	}
}

// ---------------------------------------------------------------------------
// Writing

void zoxImage::WriteTGA(zoxBufferStreamFileWrite& stream) const {
	// An uncompressed true-colour TGA of the picture's size, not the texture's. Each side takes
	// two bytes, low byte first: 800 goes out as 0x20, 0x03. The origin bit in the last byte is
	// clear, so the first row written is the picture's bottom row to a reader.
	const uint8_t header[18] = {
		0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
		static_cast<uint8_t>(m_iWidth & 0xff), static_cast<uint8_t>((m_iWidth >> 8) & 0xff),
		static_cast<uint8_t>(m_iHeight & 0xff), static_cast<uint8_t>((m_iHeight >> 8) & 0xff),
		static_cast<uint8_t>(m_colorMode == TCM_RGBA ? 32 : 24), 8,
	};
	for (uint8_t byte : header) {
		stream.Write8(byte);
	}
	if (!CoversTexture()) {
		return;
	}
	// Rows step by the texture width, so a picture inside a wider buffer
	// comes out whole instead of sheared.
	const int32_t pixel = BytesPerPixel();
	const uint64_t stride = static_cast<uint64_t>(m_iTexWidth) * static_cast<uint64_t>(pixel);
	for (int32_t row = 0; row < m_iHeight; ++row) {
		const uint8_t* source = m_pData.Data() + row * stride;
		for (int32_t column = 0; column < m_iWidth; ++column, source += pixel) {
			// TGA stores blue first while the buffer holds red first, hence the reversed order;
			// alpha stays last.
			stream.Write8(source[2]);
			stream.Write8(source[1]);
			stream.Write8(source[0]);
			if (pixel == 4) {
				stream.Write8(source[3]);
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Pixel operations

void zoxImage::Blit(const zoxImage& source, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
	// Copies a rectangle and turns it upside down on the way: dy counts from the buffer's last
	// row, and the source's rows go upwards from there. Parts outside either texture are skipped
	// pixel by pixel, so partly negative positions are allowed.
	if (!CoversTexture() || !source.CoversTexture()) {
		return;
	}
	const int32_t sourcePixel = source.BytesPerPixel();
	const int32_t targetPixel = BytesPerPixel();
	for (int32_t i = 0; i < h; ++i) {
		const int64_t sourceRow = static_cast<int64_t>(sy) + i;
		// With 64 texture rows and dy = 10, source row 0 lands in row 53 and the next in row 52.
		// FlipVertical later brings row 53 to row 10, so the cell then begins at its own dy.
		const int64_t targetRow = static_cast<int64_t>(m_iTexHeight) - 1 - dy - i;
		if (sourceRow < 0 || sourceRow >= source.m_iTexHeight || targetRow < 0 || targetRow >= m_iTexHeight) {
			continue;
		}
		for (int32_t j = 0; j < w; ++j) {
			const int64_t sourceColumn = static_cast<int64_t>(sx) + j;
			// Added in 64 bits, so a position near the end of the 32-bit range cannot wrap round
			// and pass the bounds test.
			const int64_t targetColumn = static_cast<int64_t>(dx) + j;
			if (sourceColumn < 0 || sourceColumn >= source.m_iTexWidth || targetColumn < 0 ||
				targetColumn >= m_iTexWidth) {
				continue;
			}
			const uint8_t* from =
				source.m_pData.Data() + (sourceRow * source.m_iTexWidth + sourceColumn) * sourcePixel;
			uint8_t* to = m_pData.Data() + (targetRow * m_iTexWidth + targetColumn) * targetPixel;
			BlitPixel(to, targetPixel, from, sourcePixel == 4);
		}
	}
}

// The same placement from packed bytes, which must hold w * h pixels of 4 or 3 bytes without gaps
// between rows.
void zoxImage::Blit(const uint8_t* bytes, int32_t dx, int32_t dy, int32_t w, int32_t h, bool hasAlpha) {
	if (bytes == nullptr || !CoversTexture()) {
		return;
	}
	const int32_t sourcePixel = hasAlpha ? 4 : 3;
	const int32_t targetPixel = BytesPerPixel();
	for (int32_t i = 0; i < h; ++i) {
		const int64_t targetRow = static_cast<int64_t>(m_iTexHeight) - 1 - dy - i;
		if (targetRow < 0 || targetRow >= m_iTexHeight) {
			continue;
		}
		for (int32_t j = 0; j < w; ++j) {
			const int64_t targetColumn = static_cast<int64_t>(dx) + j;
			if (targetColumn < 0 || targetColumn >= m_iTexWidth) {
				continue;
			}
			// The offset comes from i and j, not from a running pointer, so skipped rows and
			// columns do not shift the rest.
			const uint8_t* from = bytes + (static_cast<int64_t>(i) * w + j) * sourcePixel;
			uint8_t* to = m_pData.Data() + (targetRow * m_iTexWidth + targetColumn) * targetPixel;
			BlitPixel(to, targetPixel, from, hasAlpha);
		}
	}
}

// Reserves a cell of w x h in the texture. Each column remembers its first free row, and the cell
// goes where the highest column under it is lowest. x and y count only when the result is true: a
// cell that proves too tall may leave its candidate position in them.
bool zoxImage::MapXY(int32_t w, int32_t h, int32_t z, int32_t& x, int32_t& y) {
	x = 0;
	y = 0;
	if (m_pData.Length() == 0) {
		zoxAssertion::Assert("m_pData.Length() != 0", "renderer/image", 1060);
		return false;
	}
	// The heights are built on the first call and kept between calls. Loading or capturing empties
	// them, so packing then starts afresh at the new texture width.
	if (m_columnHeights.Length() == 0) {
		if (m_iTexWidth <= 0) {
			zoxAssertion::Assert("m_width > 0", "renderer/image", 1075);
			return false;
		}
		m_columnHeights.Reallocate(static_cast<uint32_t>(m_iTexWidth) + 1);
		for (int32_t column = 0; column < m_iTexWidth; ++column) {
			m_columnHeights.Add(0);
		}
	}
	if (w < 0 || h < 0) {
		return false;
	}
	// The margin is part of the reservation on the right and below, and it must fit in the texture
	// as well.
	const int64_t W = static_cast<int64_t>(w) + ATLAS_MARGIN;
	const int64_t H = static_cast<int64_t>(h) + ATLAS_MARGIN;
	// The texture height stands for nothing found yet. For heights 4 4 0 0 0 2 2 2 in a texture 8
	// high, with W = 3 and H = 2, start 0 gives 4, start 1 stops at once, and start 2 gives 0; the
	// cell lies at x = 2, y = 0.
	int64_t best = m_iTexHeight;
	for (int64_t start = 0; start + W <= m_iTexWidth; ++start) {
		int64_t highest = 0;
		int64_t scanned = 0;
		for (; scanned < W; ++scanned) {
			const int32_t columnHeight = m_columnHeights[static_cast<uint32_t>(start + scanned)];
			// Equal counts as no better, so among equally low places the leftmost wins, and a
			// hopeless start is dropped at its first tall column.
			if (columnHeight >= best) {
				break;
			}
			highest = std::max<int64_t>(highest, columnHeight);
		}
		if (scanned == W) {
			x = static_cast<int32_t>(start);
			y = static_cast<int32_t>(highest);
			best = highest;
		}
	}
	const int64_t bottom = best + H;
	if (bottom > m_iTexHeight) {
		return false;
	}
	// Lower columns under the cell are raised too, so a gap beneath it is not handed out again. In
	// the example above, columns 2 to 4 now stand at 2.
	for (int64_t column = x; column < x + W; ++column) {
		m_columnHeights[static_cast<uint32_t>(column)] = static_cast<int32_t>(bottom);
	}
	return true;
}

// Mirrors the whole texture, not just the picture: one 100 wide in a texture of 128 moves from
// columns 0-99 to 28-127. An odd middle column stays in place.
void zoxImage::FlipHorizontal() {
	if (!CoversTexture()) {
		return;
	}
	const int32_t pixel = BytesPerPixel();
	for (int32_t row = 0; row < m_iTexHeight; ++row) {
		uint8_t* line = m_pData.Data() + static_cast<uint64_t>(row) * m_iTexWidth * pixel;
		for (int32_t j = 0; j < m_iTexWidth / 2; ++j) {
			std::swap_ranges(line + j * pixel, line + (j + 1) * pixel, line + (m_iTexWidth - 1 - j) * pixel);
		}
	}
}

// Works on all texture rows, like the horizontal flip. The column heights are not changed, and
// Blit still counts dy from the last row, so cells from MapXY should be blitted before the flip.
void zoxImage::FlipVertical() {
	if (!CoversTexture()) {
		return;
	}
	const uint64_t stride = static_cast<uint64_t>(m_iTexWidth) * BytesPerPixel();
	for (int32_t row = 0; row < m_iTexHeight / 2; ++row) {
		uint8_t* top = m_pData.Data() + row * stride;
		uint8_t* bottom = m_pData.Data() + (m_iTexHeight - 1 - row) * stride;
		std::swap_ranges(top, top + stride, bottom);
	}
}

// An RGB image has no alpha byte and is left alone. On RGBA this also decides what Blit may do
// next: after any value but 0 the texture takes no more pixels, and after 0 all of it is open
// again.
void zoxImage::FillAlpha(uint8_t a) {
	if (m_colorMode != TCM_RGBA || !CoversTexture()) {
		return;
	}
	const uint64_t count = static_cast<uint64_t>(m_iTexWidth) * m_iTexHeight;
	uint8_t* pixel = m_pData.Data();
	for (uint64_t i = 0; i < count; ++i, pixel += 4) {
		pixel[3] = a;
	}
}
