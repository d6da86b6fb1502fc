#pragma once
/*
  zoxSelectionList: a weighted random choice. Each item carries a weight; an
  item is chosen with a chance in proportion to its weight, drawing either
  from the game generator (reproducible from the game seed) or from the
  system generator (zoxRand).

  A list with no items answers its default value (0, 0.0 or empty text); a list
  with one item answers it without drawing, so it leaves the game sequence
  untouched.

  Game thread only, like the generators it draws from.
*/
#include "framework/zoxArray.h"
#include "math/zoxRand.h"

#include <cstdint>

template <typename T>
class zoxSelectionList {
public:
	struct selection_t {
		T value;
		int32_t weight;
	};

	zoxSelectionList() : m_items(64), m_default() {}
	zoxSelectionList(const zoxSelectionList& other) : m_items(64), m_default(other.m_default) { m_items = other.m_items; }

	zoxSelectionList& operator=(const zoxSelectionList& other) {
		if (this != &other) {
			m_default = other.m_default;
			m_items = other.m_items;
		}
		return *this;
	}

	void AddItem(const T& value, int32_t weight) { m_items.Add(selection_t{value, weight}); }

	// The chosen item's value, or the default value when there are none.
	T& Select(bool useSystemRandom) {
		const uint32_t count = m_items.Length();
		if (count == 0) {
			return m_default;
		}
		if (count == 1) {
			return m_items[0].value;
		}
		int64_t total = 0;
		for (const selection_t& item : m_items) {
			total += item.weight;
		}
		// The signed 32-bit sum; huge weights wrap rather than overflow.
		const int32_t sum = static_cast<int32_t>(total);
		const float x = useSystemRandom ? zoxRand::SysRange(0.0f, static_cast<float>(sum))
		                                : zoxRand::Range(0.0f, static_cast<float>(sum));
		return m_items[IndexFor(x)].value;
	}

	// The walk of Select for a drawn x: the first item whose running total of
	// weights passes x truncated to an integer, so that each item takes a share
	// of the draws in proportion to its weight (an item of weight 0 is never
	// chosen while a later one can be). When none does (a draw of the whole
	// sum, or negative weights), the last item.
	uint32_t IndexFor(float x) const {
		const int32_t threshold = static_cast<int32_t>(x);
		int64_t total = 0;
		for (uint32_t i = 0; i < m_items.Length(); ++i) {
			total += m_items[i].weight;
			if (total > threshold) {
				return i;
			}
		}
		return m_items.Length() == 0 ? 0 : m_items.Length() - 1;
	}

	void Reset() { m_items.Empty(); }
	uint32_t GetNumEntries() const { return m_items.Length(); }
	const selection_t& Item(uint32_t index) const { return m_items[index]; }

private:
	zoxArray<selection_t> m_items;
	T m_default;
};
