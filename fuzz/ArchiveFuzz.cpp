// Feeds arbitrary bytes to the checked archive reader, as a save, a demo or a
// peer could hand them over, and walks everything it accepts: every chunk's
// bytes, every chunk that opens as a nested archive (to any depth), the
// dictionary, bit-mask, data-set and object forms, the byte-order swap and
// the owned copy.
#include "core/zoxArchive.h"
#include "core/zoxObject.h"
#include "framework/zoxBitMask.h"
#include "framework/zoxDict.h"
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// A registered class whose state is read back the way game classes read theirs.
class zoxFuzzObject : public zoxObject {
	ZOX_DECLARE_CLASS(zoxFuzzObject)
public:
	void Deserialize(zoxArchive& archive) override {
		archive.NextValue(m_iValue);
		archive.NextValue(m_fValue);
		if (const char* text = archive.NextString()) {
			m_name = text;
		}
		zoxArchive nested;
		if (archive.OpenNextChunk(nested) == ARCHIVE_OK) {
			zoxObject* child = nullptr;
			if (child >>= nested) {
				delete child;
			}
		}
	}
	int32_t m_iValue;
	float m_fValue;
	zoxStr m_name;
};

ZOX_IMPLEMENT_CLASS(zoxFuzzObject, zoxObject)

namespace ArchiveFuzz {

namespace {

volatile uint32_t g_sink;

void Touch(const unsigned char* bytes, int size) {
	uint32_t sum = 0;
	for (int i = 0; i < size; ++i) {
		sum += bytes[i];
	}
	g_sink = g_sink + sum;
}

void Walk(zoxArchive& archive, int depth) {
	const int32_t count = archive.GetBlockCount();
	Touch(archive.m_pData, archive.GetTotalSize());
	for (int32_t i = 0; i < count; ++i) {
		int size = 0;
		unsigned char* chunk = archive.GetChunk(i, &size);
		Touch(chunk, size);
		zoxArchiveDataSet set;
		if (zoxArchiveDataSet::Open(chunk, static_cast<size_t>(size), set) == ARCHIVE_OK) {
			int recordBytes = 0;
			Touch(set.GetChunk(&recordBytes), recordBytes);
		}
		zoxArchive nested;
		if (archive.OpenChunk(i, nested) == ARCHIVE_OK) {
			Walk(nested, depth + 1);
		}
	}

	// The typed readers, from the first chunk on.
	archive.m_nCurrentBlock = -1;
	int64_t wide = 0;
	archive.NextValue(wide);
	if (const char* text = archive.NextString()) {
		g_sink = g_sink + static_cast<uint32_t>(std::strlen(text));
	}

	zoxDict dict;
	archive.ParseDict(dict);
	g_sink = g_sink + static_cast<uint32_t>(dict.Count());

	archive.m_nCurrentBlock = -1;
	for (int32_t i = 0; i < count; ++i) {
		zoxBitMask<unsigned char> mask;
		mask >>= archive;
	}
	archive.m_nCurrentBlock = -1;
	for (int32_t i = 0; i < count; ++i) {
		zoxDict chunkDict;
		chunkDict >>= archive;
	}
	archive.m_nCurrentBlock = -1;
	for (int32_t i = 0; i < count; ++i) {
		zoxObject* object = nullptr;
		if (object >>= archive) {
			delete object;
		}
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy: the reader may be handed writable memory, and any
	// read past it is caught.
	std::unique_ptr<unsigned char[]> blob(new unsigned char[size ? size : 1]);
	if (size) {
		std::memcpy(blob.get(), data, size);
	}

	zoxArchive archive;
	if (zoxArchive::Open(blob.get(), size, archive) == ARCHIVE_OK) {
		Walk(archive, 0);
		zoxArchive copy(archive);
		zoxArchive owned;
		if (zoxArchive::OpenCopy(blob.get(), size, owned) == ARCHIVE_OK) {
			g_sink = g_sink + static_cast<uint32_t>(owned.GetTotalSize() == copy.GetTotalSize());
		}
	}

	// A blob in the other byte order, swapped and read again.
	if (zoxArchive::EndianSwap(blob.get(), size)) {
		zoxArchive swapped;
		if (zoxArchive::Open(blob.get(), size, swapped) == ARCHIVE_OK) {
			Walk(swapped, 0);
		}
	}
	return 0;
}

} // namespace ArchiveFuzz
