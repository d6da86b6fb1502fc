#pragma once
/*
  zoxMorvaneFieldCheck: what the level and model readers ask of the numbers
  they hand the game, and how they refuse one. A refusal is one error text,
  "<file>: <context><field> <value> <why>" ("levels/a/a.stp: restart point
  2 of 3: origin (nan, 0, 0) is not a finite position"), written to the
  reader's error string; the check answers false and the reader stops there,
  refusing the file as it refuses one cut short.

  The rules, one meaning in every file:
  - a number the game computes with is finite (Finite);
  - a position (a placement, a corner, a centre) lies within WORLD_LIMIT of
    the world's centre on every axis: nothing in a level is farther, and
    the game keeps its objects inside that (zoxActor::WORLD_RADIUS);
  - a direction (a forward, an up, an axis, a normal) has finite
    coordinates within WORLD_LIMIT, so that its length and its unit vector
    are finite too;
  - a size, a distance or a radius is finite, not negative and at most
    MAX_SIZE, the world's width (Extent);
  - a time is finite and at most MAX_SECONDS either way (MAX_TICKS for the
    times a file keeps in game ticks): the game gives negative times their
    own meanings (a pickup that never comes, a mod that fires at once);
  - anything else lies in the range its reader names (Within), and a
    number naming a record (a group, a type) lies below its count (Below).
  A reader of many values (a level's vertices) tests them with the static
  tests and names the field (with the cost of formatting it) only for the
  one that fails. zoxMorvaneFieldName formats a numbered field's name
  ("plane 3") on the stack.

  zoxMorvaneFileCursor, the binary readers' cursor, is one; readers with a
  cursor of their own keep one beside it.

  Threads: any; one per reader.
*/
#include "framework/zoxStr.h"
#include "geometry/zoxPlane.h"
#include "math/zoxVec3.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

class zoxMorvaneFieldCheck {
public:
	static constexpr float WORLD_LIMIT = 40000.0f;
	static constexpr float MAX_SIZE = 2.0f * WORLD_LIMIT;
	// A day: longer than any level's wait, short enough for exact ticks.
	static constexpr float MAX_SECONDS = 86400.0f;
	// The same in game ticks, for the times the files keep in ticks.
	static constexpr float TICKS_PER_SECOND = 50.704227f;
	static constexpr float MAX_TICKS = MAX_SECONDS * TICKS_PER_SECOND;

	zoxMorvaneFieldCheck(const char* path, zoxStr& error) : m_path(path ? path : ""), m_error(error) {}

	// Sets the error to "<file>: <context><text>"; always false.
	bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
		char text[256];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		char whole[1024];
		std::snprintf(whole, sizeof(whole), "%s: %s%s", m_path, m_context, text);
		m_error = whole;
		return false;
	}
	void NoContext() { m_context[0] = 0; }
	// "group 3, texture group 1: " before the field of the next error.
	void Context(const char* format, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, format);
		std::vsnprintf(m_context, sizeof(m_context), format, args);
		va_end(args);
	}
	const char* Path() const { return m_path; }

	bool Finite(float value, const char* field) {
		return std::isfinite(value) || Fail("%s %g is not a finite number", field, static_cast<double>(value));
	}
	bool Finite(const zoxVec3& value, const char* field) {
		return IsFinite(value) || Fail("%s %s is not a finite vector", field, Text(value).c_str());
	}
	bool Position(const zoxVec3& value, const char* field) {
		if (!IsFinite(value)) {
			return Fail("%s %s is not a finite position", field, Text(value).c_str());
		}
		return WithinWorld(value) || Fail("%s %s lies outside the world (beyond %g on an axis)", field,
										 Text(value).c_str(), static_cast<double>(WORLD_LIMIT));
	}
	bool Direction(const zoxVec3& value, const char* field) {
		return IsDirection(value) ||
			Fail("%s %s is not a direction (finite, within %g on an axis)", field, Text(value).c_str(),
				static_cast<double>(WORLD_LIMIT));
	}
	// A side of a hull or a polygon: its normal a direction with a length
	// (a zero normal puts every point on the side), its distance a size
	// either side of the centre.
	bool Side(const zoxPlane& plane, const char* field) {
		if (!Direction(plane.Normal(), field)) {
			return false;
		}
		const zoxVec3 normal = plane.Normal();
		if (normal.x * normal.x + normal.y * normal.y + normal.z * normal.z < 1e-12f) {
			return Fail("%s normal %s has no length", field, Text(normal).c_str());
		}
		return InRange(plane.d, -MAX_SIZE, MAX_SIZE) ||
			Fail("%s distance %g is outside %g to %g", field, static_cast<double>(plane.d),
				static_cast<double>(-MAX_SIZE), static_cast<double>(MAX_SIZE));
	}
	bool Extent(float value, const char* field) {
		return InRange(value, 0.0f, MAX_SIZE) ||
			Fail("%s %g is not a size (0 to %g)", field, static_cast<double>(value), static_cast<double>(MAX_SIZE));
	}
	bool Extent(const zoxVec3& value, const char* field) {
		return (InRange(value.x, 0.0f, MAX_SIZE) && InRange(value.y, 0.0f, MAX_SIZE) &&
				   InRange(value.z, 0.0f, MAX_SIZE)) ||
			Fail("%s %s is not a size (0 to %g on each axis)", field, Text(value).c_str(),
				static_cast<double>(MAX_SIZE));
	}
	bool Seconds(float value, const char* field) {
		return InRange(value, -MAX_SECONDS, MAX_SECONDS) ||
			Fail("%s %g is not a time (-%g to %g seconds)", field, static_cast<double>(value),
				static_cast<double>(MAX_SECONDS), static_cast<double>(MAX_SECONDS));
	}
	bool Ticks(float value, const char* field) {
		return InRange(value, -MAX_TICKS, MAX_TICKS) ||
			Fail("%s %g is not a time (-%g to %g ticks)", field, static_cast<double>(value),
				static_cast<double>(MAX_TICKS), static_cast<double>(MAX_TICKS));
	}
	bool Within(float value, float low, float high, const char* field) {
		return InRange(value, low, high) || Fail("%s %g is outside %g to %g", field, static_cast<double>(value),
												static_cast<double>(low), static_cast<double>(high));
	}
	bool Below(uint32_t value, uint32_t count, const char* field, const char* what) {
		return value < count || Fail("%s %u is not one of the %u %s", field, value, count, what);
	}

	// The tests alone, for readers of many values (a level's vertices) that
	// name the field only once one fails.
	static bool IsFinite(const zoxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
	static bool IsPosition(const zoxVec3& v) { return IsFinite(v) && WithinWorld(v); }
	static bool IsDirection(const zoxVec3& v) { return IsFinite(v) && WithinWorld(v); }
	static bool InRange(float value, float low, float high) { return value >= low && value <= high; }
	static bool WithinWorld(const zoxVec3& v) {
		return InRange(v.x, -WORLD_LIMIT, WORLD_LIMIT) && InRange(v.y, -WORLD_LIMIT, WORLD_LIMIT) &&
			InRange(v.z, -WORLD_LIMIT, WORLD_LIMIT);
	}

private:
	static zoxStr Text(const zoxVec3& v) {
		char text[96];
		std::snprintf(text, sizeof(text), "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y),
			static_cast<double>(v.z));
		return zoxStr(text);
	}

	const char* m_path;
	zoxStr& m_error;
	char m_context[96] = "";
};

// A field's name with its number ("plane 3"), formatted on the stack: the
// readers run on more than one thread.
class zoxMorvaneFieldName {
public:
	explicit zoxMorvaneFieldName(const char* format, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, format);
		std::vsnprintf(m_text, sizeof(m_text), format, args);
		va_end(args);
	}
	operator const char*() const { return m_text; }

private:
	char m_text[64];
};
