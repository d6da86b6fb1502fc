#include "platform/zoxPlatformFile.h"

#include "framework/zoxAssert.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

bool zoxPlatformFile::CopyThroughHandles(const char* destination, const char* source) {
	std::unique_ptr<zoxFileHandle> from(OpenRead(source, false));
	if (!from) {
		return false;
	}
	std::unique_ptr<zoxFileHandle> to(OpenReplace(destination));
	if (!to) {
		return false;
	}
	const int64_t size = from->Size();
	if (size < 0) {
		return false;
	}
	if (size == 0) {
		return to->Finish();
	}
	const int64_t chunk = size < COPY_CHUNK_SIZE ? size : COPY_CHUNK_SIZE;
	void* pScratch = std::malloc(static_cast<size_t>(chunk));
	zoxAssert(pScratch);
	if (!pScratch) {
		return false;
	}
	bool copied = true;
	for (int64_t remaining = size; remaining > 0 && copied;) {
		const int64_t piece = remaining < chunk ? remaining : chunk;
		// A short read or write is a failed copy, not a finished one.
		copied = from->Read(pScratch, piece) && to->Write(pScratch, piece);
		remaining -= piece;
	}
	std::free(pScratch);
	// A failed copy leaves the destination as it was.
	return copied && to->Finish();
}

int64_t zoxPlatformFile::ReadWholeFile(const char* path, unsigned char** buffer) {
	if (!buffer) {
		return -1;
	}
	*buffer = nullptr;
	std::unique_ptr<zoxFileHandle> file(OpenRead(path, false));
	if (!file) {
		return -1;
	}
	const int64_t size = file->Size();
	if (size < 0) {
		return -1;
	}
	if (size == 0) {
		return 0;
	}
	// One spare zero byte so that text files come back terminated.
	unsigned char* data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
	if (!data) {
		return -1;
	}
	if (!file->Read(data, size)) {
		std::free(data);
		return -1;
	}
	*buffer = data;
	return size;
}

zoxStr zoxPlatformFile::FreeRefusedName(const char* path) {
	const zoxStr base = zoxStr(path ? path : "") + REFUSED_SUFFIX;
	for (int32_t number = 1; number <= MAX_REFUSED_COPIES; ++number) {
		const zoxStr name = number == 1 ? base : base + zoxStr::Format(".%i", number);
		// A kept copy the player cannot open is still theirs: never a free name.
		if (OpenError(name.c_str()) == ENOENT) {
			return name;
		}
	}
	return zoxStr();
}

bool zoxPlatformFile::KeepRefusedCopy(const char* path, zoxStr& keptAs) {
	keptAs = FreeRefusedName(path);
	return !keptAs.IsEmpty() && CopyFile(keptAs.c_str(), path);
}
