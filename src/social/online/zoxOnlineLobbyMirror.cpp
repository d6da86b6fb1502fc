#include "social/online/zoxOnlineLobbyMirror.h"

#include <algorithm>
#include <cstring>

using zoxOnline::onlineId_t;

void zoxOnlineLobbyMirror::CopyCut(const std::string& text, char* buffer, uint32_t capacity) {
	if (!buffer || capacity == 0) {
		return;
	}
	const size_t count = std::min<size_t>(text.size(), capacity - 1);
	std::memcpy(buffer, text.data(), count);
	buffer[count] = '\0';
}

void zoxOnlineLobbyMirror::Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	m_listeners.Register(type, listener);
	m_offline.Register(type, listener);
}

void zoxOnlineLobbyMirror::Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	m_listeners.Unregister(type, listener);
	m_offline.Unregister(type, listener);
}

uint32_t zoxOnlineLobbyMirror::MaxMembers(onlineId_t id) {
	const lobby_s* lobby = Mirror(id);
	return lobby ? lobby->limit : 0;
}

uint32_t zoxOnlineLobbyMirror::MemberCount(onlineId_t id) {
	const lobby_s* lobby = Mirror(id);
	return lobby ? static_cast<uint32_t>(lobby->members.size()) : 0;
}

onlineId_t zoxOnlineLobbyMirror::MemberByIndex(onlineId_t id, uint32_t index) {
	const lobby_s* lobby = Mirror(id);
	return lobby && index < lobby->members.size() ? lobby->members[index].first : 0;
}

onlineId_t zoxOnlineLobbyMirror::Owner(onlineId_t id) {
	const lobby_s* lobby = Mirror(id);
	return lobby ? lobby->owner : 0;
}

zoxStr zoxOnlineLobbyMirror::LobbyData(onlineId_t id, const char* key) {
	const lobby_s* lobby = Mirror(id);
	if (!lobby) {
		return zoxStr();
	}
	const auto it = lobby->data.find(Text(key));
	return it == lobby->data.end() ? zoxStr() : zoxStr(it->second.c_str());
}

void zoxOnlineLobbyMirror::LobbyDataCopy(onlineId_t id, const char* key, char* buffer, uint32_t capacity) {
	const lobby_s* lobby = Mirror(id);
	std::string value;
	if (lobby) {
		if (const auto it = lobby->data.find(Text(key)); it != lobby->data.end()) {
			value = it->second;
		}
	}
	CopyCut(value, buffer, capacity);
}

void zoxOnlineLobbyMirror::MemberDataCopy(onlineId_t id, onlineId_t member, const char* key, char* buffer,
	uint32_t capacity) {
	const lobby_s* lobby = Mirror(id);
	std::string value;
	if (lobby) {
		if (const auto data = lobby->memberData.find(member); data != lobby->memberData.end()) {
			if (const auto it = data->second.find(Text(key)); it != data->second.end()) {
				value = it->second;
			}
		}
	}
	CopyCut(value, buffer, capacity);
}
