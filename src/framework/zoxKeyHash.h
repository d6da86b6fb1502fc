#pragma once
/*
  zoxKeyHash: the key hashes of the engine's hash maps, and key equality.

  - Text (zoxStr or zero-terminated): zoxStr::Hash, h = h * 65599 + byte
    taken as signed; equal when strcmp finds no difference (case-sensitive).
    Both forms hash alike, so a map keyed by zoxStr can be searched with a
    plain char pointer.
  - 32-bit integers (and narrower ones, widened to 32 bits): two rounds of
    x = ((x >> 16) ^ x) * 0x45D9F3B, then (x >> 16) ^ x, all unsigned.
  - 64-bit integers: the two 32-bit halves added, then the 32-bit hash.
  - Pointers: the address shifted right by 4 (heap blocks are aligned, the low
    bits carry nothing) run through Bob Jenkins' lookup2 mix in 64-bit
    arithmetic; the hash is the final c.
  - Key records: their own GetHashType() and operator==.

  Every 32-bit hash is zero-extended into the 64-bit hash that the maps store.
  Pure functions; any thread.
*/
#include "framework/zoxStr.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zoxKeyHash {

constexpr uint32_t Int32(uint32_t x) {
	x = ((x >> 16) ^ x) * 0x45D9F3Bu;
	x = ((x >> 16) ^ x) * 0x45D9F3Bu;
	x = (x >> 16) ^ x;
	return x;
}

constexpr uint32_t Int64(uint64_t x) {
	return Int32(static_cast<uint32_t>(x) + static_cast<uint32_t>(x >> 32));
}

// lookup2's mix: each of a, b, c is folded into the others three times, with
// shifts chosen so that every input bit reaches every output bit.
constexpr uint64_t Mix(uint64_t a, uint64_t b, uint64_t c) {
	a -= b; a -= c; a ^= c >> 13;
	b -= c; b -= a; b ^= a << 8;
	c -= a; c -= b; c ^= b >> 13;
	a -= b; a -= c; a ^= c >> 12;
	b -= c; b -= a; b ^= a << 16;
	c -= a; c -= b; c ^= b >> 5;
	a -= b; a -= c; a ^= c >> 3;
	b -= c; b -= a; b ^= a << 10;
	c -= a; c -= b; c ^= b >> 15;
	return c;
}

constexpr uint64_t goldenRatio = 0x9E3779B9u;

constexpr uint64_t Address(uint64_t address) {
	return Mix(goldenRatio + (address >> 4), goldenRatio, 0);
}

inline uint64_t Pointer(const void* pointer) {
	return Address(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)));
}

template <typename K>
constexpr bool isText = std::is_same_v<K, zoxStr> || std::is_same_v<K, const char*> || std::is_same_v<K, char*>;

inline const char* Text(const zoxStr& text) { return text.c_str(); }
inline const char* Text(const char* text) { return text ? text : ""; }

template <typename K>
uint64_t Of(const K& key) {
	if constexpr (std::is_same_v<K, zoxStr>) {
		return key.Hash();
	} else if constexpr (std::is_same_v<K, const char*> || std::is_same_v<K, char*>) {
		return zoxStr::Hash(Text(key));
	} else if constexpr (std::is_pointer_v<K> || std::is_null_pointer_v<K>) {
		return Pointer(key);
	} else if constexpr (std::is_enum_v<K>) {
		return Of(static_cast<std::underlying_type_t<K>>(key));
	} else if constexpr (std::is_integral_v<K> && sizeof(K) <= 4) {
		return Int32(static_cast<uint32_t>(key));
	} else if constexpr (std::is_integral_v<K>) {
		return Int64(static_cast<uint64_t>(key));
	} else {
		return static_cast<uint32_t>(key.GetHashType());
	}
}

// Equality of a stored key with a probe of the lookup type.
template <typename K, typename L>
bool Equal(const K& stored, const L& probe) {
	if constexpr (isText<K> && isText<L>) {
		return std::strcmp(Text(stored), Text(probe)) == 0;
	} else {
		return stored == probe;
	}
}

}
