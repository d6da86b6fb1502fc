// Feeds arbitrary bytes to the readers of a level's texts and lights as the
// level's mis, txt, msg and rtl files could hand them over: each must stay
// inside the bytes, grow its records only as far as they reach, and say
// what is wrong with a damaged file.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/level/zoxMorvaneTextMgr.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace LevelTextsFuzz {

namespace {

void MissionText(const uint8_t* data, size_t size) {
	zoxStr name;
	zoxStr description;
	zoxMorvaneMissionTextMgr::ParseText(data, size, name, description);
	if (static_cast<size_t>(name.Length()) > size || std::strpbrk(name.c_str(), "\r\n") != nullptr) {
		std::abort();
	}
	if (static_cast<size_t>(description.Length()) > size + 32 || std::strchr(description.c_str(), '~') != nullptr) {
		std::abort();
	}
}

void MessageLines(const uint8_t* data, size_t size) {
	std::vector<char> text(data, data + size);
	text.push_back(0);
	zoxArray<const char*> lines;
	zoxMorvaneTextMgr::SplitLines(text.data(), size, lines);
	for (const char* line : lines) {
		// A zero byte inside the file ends its message there: such a message may be empty.
		if (line < text.data() || line >= text.data() + text.size() || std::strchr(line, '\n')) {
			std::abort();
		}
	}
}

void MessageFlags(const uint8_t* data, size_t size) {
	zoxArray<textMsgInfo_t> records;
	zoxStr error;
	const msgFileResult_e result = zoxMorvaneTextMgr::ReadMsgInfo(data, size, "levels/fuzz/fuzz.msg", records, error);
	if ((result == MSGFILE_DAMAGED && error.IsEmpty()) || (result != MSGFILE_OK && records.Length() != 0)) {
		std::abort();
	}
	if (10 + 2 * static_cast<size_t>(records.Length()) > size && records.Length() != 0) {
		std::abort();
	}
}

void Lights(const uint8_t* data, size_t size) {
	zoxArray<rtlRecord_s> records;
	zoxStr error;
	const rtlFileResult_e result = zoxMorvaneRTLFile::Read(data, size, "levels/fuzz/fuzz.rtl", records, error);
	if ((result == RTL_DAMAGED && error.IsEmpty()) || (result != RTL_OK && records.Length() != 0)) {
		std::abort();
	}
	size_t least = 10;
	for (uint32_t i = 0; i < records.Length(); ++i) {
		if (records[i].type >= zoxMorvaneRealTimeLight::LIGHT_NUMTYPES ||
			!zoxMorvaneFieldCheck::IsPosition(records[i].position) || !std::isfinite(records[i].radius) ||
			!zoxMorvaneFieldCheck::IsFinite(records[i].color) || !std::isfinite(records[i].delay)) {
			std::abort();
		}
		least += zoxMorvaneRTLFile::COMMON_SIZE + zoxMorvaneRTLFile::KIND_SIZES[records[i].type];
		// Fades of any stored pulse type and time give a number or pass t on.
		const float t = records[i].times[0];
		const float on = zoxMorvaneRealTimeLight::ShapeOn(t, static_cast<int32_t>(records[i].onPulse));
		const float off = zoxMorvaneRealTimeLight::ShapeOff(t, static_cast<int32_t>(records[i].offPulse));
		if (t == t && t >= 0.0f && t <= 1.0f && (on != on || off != off)) {
			std::abort();
		}
	}
	if (least > size && records.Length() != 0) {
		std::abort();
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	MissionText(data, size);
	MessageLines(data, size);
	MessageFlags(data, size);
	Lights(data, size);
	return 0;
}

} // namespace LevelTextsFuzz
