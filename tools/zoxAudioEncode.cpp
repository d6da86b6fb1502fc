/*
 * Turns interleaved 16-bit samples into a complete WAV, Ogg Vorbis or FLAC file held in memory,
 * reads the generators' recipe files and puts finished bytes on disk. Each encoder builds one byte
 * vector from front to back and returns it, ready to be passed to WriteFile; nothing is kept
 * between calls. An empty vector from the Vorbis or FLAC encoder means the library refused the
 * settings. Both divide by the channel count, so it must not be zero.
 */
#include "zoxAudioEncode.h"

#include <FLAC/stream_encoder.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zoxAudioEncode {

namespace {

// Low byte first, whatever the byte order of the machine; bits above the sixteenth are dropped.
// Through Put32, 44100 (0xAC44) becomes 44 AC 00 00.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
	out.push_back(static_cast<uint8_t>(value));
	out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
	Put16(out, value & 0xffff);
	Put16(out, value >> 16);
}

// Byte by byte: GCC takes a ranged insert into the vector reserved just
// before for a write past its end (a false -Wstringop-overflow).
void PutTag(std::vector<uint8_t>& out, const char* tag) {
	for (int i = 0; i < 4; ++i) {
		out.push_back(static_cast<uint8_t>(tag[i]));
	}
}

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
	out.insert(out.end(), page.header, page.header + page.header_len);
	out.insert(out.end(), page.body, page.body + page.body_len);
}

// The encoder hands over its output piece by piece; data is the vector Flac passed when it opened
// the stream, so that vector must outlive the encoder's last write.
FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
	uint32_t, uint32_t, void* data) {
	std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(data);
	out->insert(out->end(), buffer, buffer + bytes);
	return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

}

std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, int channels, int rate, int bits) {
	const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
	const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * bytesPerSample;
	std::vector<uint8_t> out;
	out.reserve(44 + dataSize);
	PutTag(out, "RIFF");
	// This size counts what follows the field itself, so 8 of the 44 header bytes are left out:
	// 100 samples of 16 bits give 36 + 200 = 236.
	Put32(out, 36 + dataSize);
	PutTag(out, "WAVE");
	PutTag(out, "fmt ");
	Put32(out, 16);
	Put16(out, 1);
	Put16(out, static_cast<uint32_t>(channels));
	Put32(out, static_cast<uint32_t>(rate));
	// Bytes per second, then bytes per frame: 22050 Hz stereo at 16 bits gives 88200 and 4.
	Put32(out, static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * bytesPerSample);
	Put16(out, static_cast<uint32_t>(channels) * bytesPerSample);
	Put16(out, static_cast<uint32_t>(bits));
	PutTag(out, "data");
	Put32(out, dataSize);
	for (int16_t sample : samples) {
		if (bits == 8) {
			// The top byte, moved from -128..127 to 0..255: silence becomes 128 and -32768 becomes
			// 0.
			out.push_back(static_cast<uint8_t>((sample >> 8) + 128));
		} else {
			Put16(out, static_cast<uint16_t>(sample));
		}
	}
	return out;
}

std::vector<uint8_t> Vorbis(const std::vector<int16_t>& samples, int channels, int rate, int serial, float quality) {
	std::vector<uint8_t> out;
	vorbis_info info;
	vorbis_info_init(&info);
	if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
		vorbis_info_clear(&info);
		return out;
	}
	vorbis_comment comment;
	vorbis_comment_init(&comment);
	vorbis_comment_add_tag(&comment, "ENCODER", "zox");
	vorbis_dsp_state dsp;
	vorbis_block block;
	vorbis_analysis_init(&dsp, &info);
	vorbis_block_init(&dsp, &block);
	ogg_stream_state stream;
	ogg_stream_init(&stream, serial);

	ogg_packet header;
	ogg_packet headerComment;
	ogg_packet headerCode;
	vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
	ogg_stream_packetin(&stream, &header);
	ogg_stream_packetin(&stream, &headerComment);
	ogg_stream_packetin(&stream, &headerCode);
	ogg_page page;
	// Flushing pushes out pages that are not yet full, so that the first sound packet starts on a
	// fresh page, as Vorbis in Ogg requires.
	while (ogg_stream_flush(&stream, &page) != 0) {
		AppendPage(out, page);
	}

	// A frame is one sample for each channel; an incomplete one at the end is dropped, so 5 stereo
	// samples make 2 frames.
	const size_t frames = samples.size() / static_cast<size_t>(channels);
	const size_t chunk = 1024;
	size_t done = 0;
	bool finished = false;
	while (!finished) {
		// 2500 frames go in as 1024, 1024 and 452; the next pass finds none left and ends the
		// stream.
		const size_t count = frames - done < chunk ? frames - done : chunk;
		if (count == 0) {
			// Writing zero frames tells the encoder that the input is over, which lets it mark its
			// last packet as the end of the stream.
			vorbis_analysis_wrote(&dsp, 0);
		} else {
			float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
			for (size_t i = 0; i < count; ++i) {
				for (int c = 0; c < channels; ++c) {
					buffer[c][i] = static_cast<float>(samples[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)]) / 32768.0f;
				}
			}
			vorbis_analysis_wrote(&dsp, static_cast<int>(count));
			done += count;
		}
		// Blocks don't line up with the chunks: one chunk may complete no block or several, so
		// this drains whatever is ready before more is fed in.
		while (vorbis_analysis_blockout(&dsp, &block) == 1) {
			vorbis_analysis(&block, nullptr);
			vorbis_bitrate_addblock(&block);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
				ogg_stream_packetin(&stream, &packet);
				while (ogg_stream_pageout(&stream, &page) != 0) {
					AppendPage(out, page);
					if (ogg_page_eos(&page)) {
						finished = true;
					}
				}
			}
		}
		if (count == 0) {
			finished = true;
		}
	}
	while (ogg_stream_flush(&stream, &page) != 0) {
		AppendPage(out, page);
	}
	// The info goes last because the encoder state still points to it while it is being cleared.
	ogg_stream_clear(&stream);
	vorbis_block_clear(&block);
	vorbis_dsp_clear(&dsp);
	vorbis_comment_clear(&comment);
	vorbis_info_clear(&info);
	return out;
}

std::vector<uint8_t> Flac(const std::vector<int16_t>& samples, int channels, int rate) {
	std::vector<uint8_t> out;
	FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
	if (!encoder) {
		return out;
	}
	const size_t frames = samples.size() / static_cast<size_t>(channels);
	FLAC__stream_encoder_set_channels(encoder, static_cast<uint32_t>(channels));
	FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
	FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(rate));
	FLAC__stream_encoder_set_compression_level(encoder, 5);
	// No seek callback is given below, so the encoder can't return to fill in its header
	// afterwards; the length has to be known before the first byte is written.
	FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
	if (FLAC__stream_encoder_init_stream(encoder, FlacWrite, nullptr, nullptr, nullptr, &out) !=
		FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
		FLAC__stream_encoder_delete(encoder);
		return {};
	}
	// The library takes 32-bit integers whatever the sample depth; the values themselves stay in
	// the 16-bit range.
	std::vector<FLAC__int32> wide(samples.begin(), samples.end());
	FLAC__stream_encoder_process_interleaved(encoder, wide.data(), static_cast<uint32_t>(frames));
	// Writes out the last, partly filled block through FlacWrite, so out is complete only after
	// this call.
	FLAC__stream_encoder_finish(encoder);
	FLAC__stream_encoder_delete(encoder);
	return out;
}

// Hands the first word of each line to onLine with the stream standing just after it. Reading
// stops at the first line onLine refuses; an empty string means that the whole file was accepted.
std::string ReadRecipe(const std::string& path,
	const std::function<bool(const std::string& key, std::istringstream& words)>& onLine) {
	std::ifstream recipe(path);
	if (!recipe) {
		return "cannot read " + path;
	}
	std::string line;
	int lineNumber = 0;
	while (std::getline(recipe, line)) {
		++lineNumber;
		const size_t hash = line.find('#');
		if (hash != std::string::npos) {
			// Cuts from the first '#' wherever it stands, so a value can't contain one. The error
			// message below quotes the line after this cut.
			line.resize(hash);
		}
		std::istringstream words(line);
		std::string key;
		if (!(words >> key)) {
			// Blank and comment-only lines are skipped but have been counted, so reported numbers
			// match those in an editor.
			continue;
		}
		if (!onLine(key, words)) {
			return path + ":" + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
		}
	}
	return "";
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
	const std::filesystem::path target(path);
	if (target.has_parent_path()) {
		std::error_code ignored;
		// The result can be ignored here: if the folder is still missing, opening the temporary
		// file fails and reports it.
		std::filesystem::create_directories(target.parent_path(), ignored);
	}
	const std::string temporary = path + ".tmp";
	FILE* file = std::fopen(temporary.c_str(), "wb");
	if (!file) {
		return false;
	}
	const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	// fclose comes first in the test so that the file is closed even after a short write. It can
	// fail itself, when buffered bytes don't reach the disk.
	if (std::fclose(file) != 0 || !written) {
		std::remove(temporary.c_str());
		return false;
	}
	std::error_code error;
	std::filesystem::rename(temporary, target, error);
	return !error;
}

}
