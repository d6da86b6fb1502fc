#pragma once
// An element type for container tests: counts every construction and
// destruction, and holds its number in a heap block, so a leak, a double
// destruction or a use after destruction shows under the sanitizers and in
// the counts. It holds no pointer into itself, so the engine's arrays may
// move it bitwise.
#include <cstdint>

class CountedValue {
public:
	static inline int64_t constructed = 0;
	static inline int64_t destroyed = 0;
	static inline int64_t copies = 0;

	static void ResetCounts() { constructed = destroyed = copies = 0; }
	static int64_t Live() { return constructed - destroyed; }

	CountedValue() : m_pValue(new int(0)) { ++constructed; }
	CountedValue(int value) : m_pValue(new int(value)) { ++constructed; }
	CountedValue(const CountedValue& other) : m_pValue(new int(*other.m_pValue)) {
		++constructed;
		++copies;
	}
	CountedValue& operator=(const CountedValue& other) {
		*m_pValue = *other.m_pValue;
		return *this;
	}
	~CountedValue() {
		delete m_pValue;
		m_pValue = nullptr;
		++destroyed;
	}

	int Value() const { return *m_pValue; }
	bool operator==(const CountedValue& other) const { return *m_pValue == *other.m_pValue; }

private:
	int* m_pValue;
};
