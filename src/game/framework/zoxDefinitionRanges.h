#pragma once
/*
  The values a named-block definition file may give: one table per file of
  key, lowest and highest, shared by the tables' readers and the data lint.
  A mod's file is outside data: a value that is no number, or that no
  weapon, gun, bike or sequence can run with (NaN, 1e30, -2147483648 ammo per
  shot), is refused where it is read, with the file, the block, the key and
  the text in the warning, and the field keeps its default.

  A key ending in '*' covers every key that begins with the rest (the
  per-level "damage_level<n>", the numbered "pos_<n>"). A vector's or a
  quaternion's text passes when each of its numbers does.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxDict.h"
#include "framework/zoxStr.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <span>

struct definitionRange_s {
	const char* key;
	double lowest;
	double highest;
};

struct definitionFileRanges_s {
	const char* file;
	std::span<const definitionRange_s> ranges;
};

namespace zoxDefinitions {

// Every named-block file with numbers, with its table.
std::span<const definitionFileRanges_s> NamedFileRanges();
// The range of key in file; null when the file or the key has none.
const definitionRange_s* FindRange(const char* file, const char* key);
// Pure: nothing when file is no named-block file or knows key; otherwise a
// sentence naming the key, the file and the file's key nearest to it.
zoxStr UnknownKey(const char* file, const char* key);
// Pure: whether text holds at least one number and each of its numbers is
// finite and within the range.
bool IsWithin(const definitionRange_s& range, const char* text);

}

// One block of a named-block file, read through its file's ranges: each
// getter answers like zoxDict's, except that a refused value warns and
// leaves the default (the getter then answers false, as for a missing key).
class zoxCheckedBlock {
public:
	zoxCheckedBlock(const char* file, const zoxStr& name, const zoxDict& block)
		: m_szFile(file), m_name(name), m_block(block) {}

	bool GetFloat(const char* key, float& out, float fallback) const;
	bool GetInt(const char* key, int& out, int fallback) const;
	bool GetInt(const char* key, unsigned int& out, unsigned int fallback) const;
	bool GetInt(const char* key, signed char& out, int fallback) const;
	// A refused vector or quaternion leaves out as it was.
	bool GetVector(const char* key, zoxVec3& out) const;
	bool GetQuaternion(const char* key, zoxQuat& out) const;
	// Numbered lists ("<base>_1", "<base>_2" ...): a refused entry reads as
	// zero, so the list keeps its pairing with its partner list.
	bool GetFloatList(const char* base, zoxArray<float>& out) const;
	bool GetVec3List(const char* base, zoxArray<zoxVec3>& out) const;

	const zoxDict& Block() const { return m_block; }

private:
	// Whether the key's text may be read; says why not when it may not.
	bool Accepts(const char* key, const char* text, const char* fallback) const;

	const char* m_szFile;
	const zoxStr& m_name;
	const zoxDict& m_block;
};
