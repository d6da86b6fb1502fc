/*
 * Decodes FLAC audio, native or inside Ogg, from an open C file into interleaved 32-bit samples
 * through libFLAC. Open picks the container, binds the callbacks to the object and reads the
 * metadata; ReadS32 then has libFLAC decode one frame at a time. The Write callback leaves each
 * frame in m_frame, and m_frameRead marks how much of it has been handed out. Once m_bFailed is
 * set, reads return nothing more and seeks are refused.
 */
#include "audio/zoxFlacDecoder.h"

#include <FLAC/stream_decoder.h>

#include <cstring>

// The data argument of each callback is the decoder object that Open passed at initialisation.
struct zoxFlacDecoder::callbacks_s {
	static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
		void* data) {
		zoxFlacDecoder* self = static_cast<zoxFlacDecoder*>(data);
		// Ruled out first, because after fread a zero count has to mean end of file or error.
		if (*bytes == 0) {
			return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
		}
		*bytes = std::fread(buffer, 1, *bytes, self->m_pFile);
		// A short but non-zero read still continues; the end is reported by the next call, which
		// gets nothing.
		if (*bytes == 0) {
			return std::ferror(self->m_pFile) ? FLAC__STREAM_DECODER_READ_STATUS_ABORT
											  : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
		}
		return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
	}
	static FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
		zoxFlacDecoder* self = static_cast<zoxFlacDecoder*>(data);
		return fseeko(self->m_pFile, static_cast<off_t>(offset), SEEK_SET) == 0 ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
																				: FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
	}
	static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
		zoxFlacDecoder* self = static_cast<zoxFlacDecoder*>(data);
		const off_t position = ftello(self->m_pFile);
		if (position < 0) {
			return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
		}
		*offset = static_cast<FLAC__uint64>(position);
		return FLAC__STREAM_DECODER_TELL_STATUS_OK;
	}
	static FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
		zoxFlacDecoder* self = static_cast<zoxFlacDecoder*>(data);
		const off_t position = ftello(self->m_pFile);
		if (position < 0 || fseeko(self->m_pFile, 0, SEEK_END) != 0) {
			return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
		}
		// The old position is restored after measuring, since libFLAC's next read carries on from
		// there.
		const off_t end = ftello(self->m_pFile);
		fseeko(self->m_pFile, position, SEEK_SET);
		if (end < 0) {
			return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
		}
		*length = static_cast<FLAC__uint64>(end);
		return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
	}
	// Turns true only after a read has run into the end of the file; a successful fseeko clears it
	// again.
	static FLAC__bool Eof(const FLAC__StreamDecoder*, void* data) {
		return std::feof(static_cast<zoxFlacDecoder*>(data)->m_pFile) ? 1 : 0;
	}
	static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
		const FLAC__int32* const channels[], void* data) {
		zoxFlacDecoder* self = static_cast<zoxFlacDecoder*>(data);
		const unsigned count = frame->header.channels;
		const unsigned bits = frame->header.bits_per_sample;
		const unsigned block = frame->header.blocksize;
		// A frame that disagrees with the stream's header is damage.
		if (count != self->m_channels || bits == 0 || bits > 32) {
			self->m_bFailed = true;
			return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
		}
		// Samples are moved to the top of the 32 bits, so every depth has the same full scale:
		// 16-bit samples shift by 16, making 1 into 65536 and -1 into -65536. The shift is done
		// unsigned so that negative samples are well defined.
		const unsigned shift = 32 - bits;
		// Sized in single samples, not frames: a stereo block of 4096 takes 8192 entries, left and
		// right alternating.
		self->m_frame.resize(static_cast<size_t>(block) * count);
		int32_t* out = self->m_frame.data();
		for (unsigned i = 0; i < block; ++i) {
			for (unsigned c = 0; c < count; ++c) {
				*out++ = static_cast<int32_t>(static_cast<uint32_t>(channels[c][i]) << shift);
			}
		}
		self->m_frameRead = 0;
		return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
	}
	static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
		zoxFlacDecoder* self = static_cast<zoxFlacDecoder*>(data);
		if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
			self->m_channels = metadata->data.stream_info.channels;
			self->m_sampleRate = metadata->data.stream_info.sample_rate;
			self->m_bitsPerSample = metadata->data.stream_info.bits_per_sample;
			self->m_totalFrames = metadata->data.stream_info.total_samples;
			// Reserved once, so decoding never allocates.
			self->m_frame.reserve(static_cast<size_t>(metadata->data.stream_info.max_blocksize) *
				metadata->data.stream_info.channels);
		}
	}
	static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
		// libFLAC resynchronises after a damaged frame; the samples simply go missing.
	}
};

// Takes ownership of file: the object closes it when destroyed, and also when opening fails. A
// null file gives null.
zoxFlacDecoder* zoxFlacDecoder::Open(FILE* file) {
	if (!file) {
		return nullptr;
	}
	uint8_t magic[4] = {};
	const size_t got = std::fread(magic, 1, sizeof(magic), file);
	// The decoder must see the stream from its first byte, marker included.
	std::rewind(file);
	const bool ogg = got == sizeof(magic) && std::memcmp(magic, "OggS", 4) == 0;

	zoxFlacDecoder* self = new zoxFlacDecoder();
	self->m_pFile = file;
	FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
	self->m_pDecoder = decoder;
	if (!decoder) {
		Close(self);
		return nullptr;
	}
	using c = callbacks_s;
	const FLAC__StreamDecoderInitStatus status = ogg
		? FLAC__stream_decoder_init_ogg_stream(decoder, c::Read, c::Seek, c::Tell, c::Length, c::Eof, c::Write,
			  c::Metadata, c::Error, self)
		: FLAC__stream_decoder_init_stream(decoder, c::Read, c::Seek, c::Tell, c::Length, c::Eof, c::Write,
			  c::Metadata, c::Error, self);
	// Reading the metadata runs the Metadata callback, so a field still zero here means no usable
	// stream information arrived.
	if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK || !FLAC__stream_decoder_process_until_end_of_metadata(decoder) ||
		self->m_channels == 0 || self->m_sampleRate == 0 || self->m_bitsPerSample == 0) {
		Close(self);
		return nullptr;
	}
	return self;
}

void zoxFlacDecoder::Close(zoxFlacDecoder* decoder) {
	delete decoder;
}

zoxFlacDecoder::~zoxFlacDecoder() {
	if (m_pDecoder) {
		FLAC__StreamDecoder* decoder = static_cast<FLAC__StreamDecoder*>(m_pDecoder);
		// The decoder goes before the file, which its callbacks use.
		FLAC__stream_decoder_finish(decoder);
		FLAC__stream_decoder_delete(decoder);
	}
	if (m_pFile) {
		std::fclose(m_pFile);
	}
}

// Both count and the result are single samples over all channels. The result is short when count
// exceeds the cap, the stream ends or decoding fails.
size_t zoxFlacDecoder::ReadS32(size_t count, int32_t* out) {
	if (count > maxSamplesPerRead) {
		count = maxSamplesPerRead;
	}
	FLAC__StreamDecoder* decoder = static_cast<FLAC__StreamDecoder*>(m_pDecoder);
	size_t done = 0;
	while (done < count && !m_bFailed) {
		if (m_frameRead >= m_frame.size()) {
			m_frame.clear();
			m_frameRead = 0;
			const FLAC__StreamDecoderState before = FLAC__stream_decoder_get_state(decoder);
			// Relies on the order of libFLAC's states: OGG_ERROR and those after it cannot go on
			// decoding.
			if (before == FLAC__STREAM_DECODER_END_OF_STREAM || before >= FLAC__STREAM_DECODER_OGG_ERROR) {
				break;
			}
			if (!FLAC__stream_decoder_process_single(decoder)) {
				m_bFailed = true;
				break;
			}
			if (m_frame.empty()) {
				// Metadata or a skipped damaged frame: try again unless the stream ended.
				const FLAC__StreamDecoderState after = FLAC__stream_decoder_get_state(decoder);
				if (after == FLAC__STREAM_DECODER_END_OF_STREAM || after >= FLAC__STREAM_DECODER_OGG_ERROR) {
					break;
				}
				continue;
			}
		}
		// A request may span frames: with 8192 samples buffered, asking for 10000 copies 8192,
		// decodes again and takes 1808 from the next frame.
		size_t take = m_frame.size() - m_frameRead;
		if (take > count - done) {
			take = count - done;
		}
		std::memcpy(out + done, m_frame.data() + m_frameRead, take * sizeof(int32_t));
		m_frameRead += take;
		done += take;
	}
	return done;
}

bool zoxFlacDecoder::SeekToStart() {
	FLAC__StreamDecoder* decoder = static_cast<FLAC__StreamDecoder*>(m_pDecoder);
	// Must come before the seek, which itself delivers the frame at the target through Write;
	// clearing after a successful seek would lose the opening samples.
	m_frame.clear();
	m_frameRead = 0;
	if (m_bFailed) {
		return false;
	}
	if (FLAC__stream_decoder_seek_absolute(decoder, 0)) {
		return true;
	}
	// A failed seek leaves the decoder needing a flush before it can go on.
	FLAC__stream_decoder_flush(decoder);
	// Drops whatever the failed seek may have delivered.
	m_frame.clear();
	m_frameRead = 0;
	return false;
}
