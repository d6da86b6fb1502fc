#pragma once
/*
  zoxTMap: the engine's generic hash map, a chained table of zoxTypeHashKey
  nodes. V is the value, K the stored key, L the type lookups are made with
  (usually K; a zoxStr-keyed map may be searched by plain text, which hashes
  and compares the same). Key hashing and equality: framework/zoxKeyHash.h.

  Rules that callers rely on:
  - Add() never looks for an existing key. A key added twice is stored twice;
    lookups find the later one, because new nodes go to the HEAD of their
    chain. RemoveValue() removes one node at a time.
  - Every node is its own heap block, so a value's address stays fixed while
    the table grows.
  - The table starts with 53 buckets (a shared empty table until the first
    insertion, so that a map that never holds anything allocates nothing) and, before an insertion that finds the
    load above 0.75, grows to the next prime of tmapPrimes (roughly doubling,
    up to 1610612741 buckets), so the load stays bounded however many keys
    come and a look-up walks a short chain. Growth keeps the relative order of nodes
    that land in one bucket, and never rehashes a key (nodes carry their hash).
  - Iteration runs over buckets 0 upwards, each chain from its head; that is
    the only order the map has. Adding or removing during a walk invalidates it.

  Not synchronised: the owner serialises access.
*/
#include "framework/zoxKeyHash.h"

#include <cstdint>
#include <utility>

template <typename V, typename K>
struct zoxTypeHashKey {
	zoxTypeHashKey(const K& key, const V& value) : m_key(key), m_value(value) {}
	zoxTypeHashKey(const K& key, V&& value) : m_key(key), m_value(std::move(value)) {}

	K m_key;
	V m_value;
	zoxTypeHashKey* m_pNext = nullptr;
	// The slot that points at this node: its bucket for the chain's first node,
	// else the previous node's m_pNext. Null while in no chain.
	zoxTypeHashKey** m_ppLink = nullptr;
	uint64_t m_qwHash = 0;
};

template <typename V, typename K, typename L = K>
class zoxTMap {
public:
	using node_t = zoxTypeHashKey<V, K>;

	// The first size, apart so that the shared empty table can be sized by it
	// (clang does not take an element of the array as a constant there).
	static constexpr uint64_t firstPrime = 53;
	static constexpr uint64_t tmapPrimes[] = {
		firstPrime, 97, 193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317, 196613, 393241, 786433, 1572869,
		3145739, 6291469, 12582917, 25165843, 50331653, 100663319, 201326611, 402653189, 805306457, 1610612741,
	};
	static constexpr uint64_t primeCount = sizeof(tmapPrimes) / sizeof(tmapPrimes[0]);
	static constexpr float maxLoad = 0.75f;

	zoxTMap() : m_qwCount(0), m_fLoad(0.0f), m_ppBuckets(EmptyBuckets()) { SetSize(tmapPrimes[0]); }
	zoxTMap(const zoxTMap& other) : m_qwCount(0), m_fLoad(0.0f), m_ppBuckets(nullptr) {
		SetSize(0);
		Copy(other);
	}
	zoxTMap& operator=(const zoxTMap& other) {
		Copy(other);
		return *this;
	}
	~zoxTMap() {
		DestroyNodes();
		ReleaseBuckets();
	}

	// Inserts a new node, even when the key is already present.
	node_t* Add(const K& key, const V& value) { return Insert(new node_t(key, value)); }
	node_t* Add(const K& key, V&& value) { return Insert(new node_t(key, std::move(value))); }

	// The first node of the key's chain with an equal key, or null.
	node_t* FindNode(const L& key) const {
		const uint64_t hash = zoxKeyHash::Of(key);
		for (node_t* node = m_ppBuckets[BucketOf(hash)]; node != nullptr; node = node->m_pNext) {
			if (SameHashOrUnknown(node->m_qwHash, hash) && zoxKeyHash::Equal(node->m_key, key)) {
				return node;
			}
		}
		return nullptr;
	}

	V* Find(const L& key) const {
		node_t* node = FindNode(key);
		return node ? &node->m_value : nullptr;
	}

	// The key's value, added default-constructed when absent.
	V& FindAdd(const L& key) {
		if (node_t* node = FindNode(key)) {
			return node->m_value;
		}
		return Add(K(key), V())->m_value;
	}

	// Removes the first node with an equal key; false when there is none.
	bool RemoveValue(const L& key) {
		node_t* node = FindNode(key);
		if (node == nullptr) {
			return false;
		}
		Unlink(node);
		delete node;
		--m_qwCount;
		CalcLoadFactor();
		return true;
	}

	// Destroys every node; the buckets stay.
	void Empty() {
		DestroyNodes();
		m_qwCount = 0;
		m_fLoad = 0.0f;
	}

	// Becomes a copy of other, every chain in other's order.
	void Copy(const zoxTMap& other) {
		if (m_ppBuckets == other.m_ppBuckets) {
			return;
		}
		DestroyNodes();
		ReleaseBuckets();
		SetSize(other.m_qwSize);
		m_qwCount = other.m_qwCount;
		m_fLoad = other.m_fLoad;
		if (other.m_ppBuckets == EmptyBuckets()) {
			m_ppBuckets = EmptyBuckets();
			return;
		}
		m_ppBuckets = new node_t*[m_qwSize]();
		for (uint64_t i = 0; i < m_qwSize; ++i) {
			node_t** tail = &m_ppBuckets[i];
			for (const node_t* source = other.m_ppBuckets[i]; source != nullptr; source = source->m_pNext) {
				node_t* node = new node_t(source->m_key, source->m_value);
				node->m_qwHash = source->m_qwHash;
				node->m_ppLink = tail;
				*tail = node;
				tail = &node->m_pNext;
			}
		}
	}

	// Grows to the next prime when the load is above 0.75 and a larger prime exists.
	void Resize() {
		if (!(m_fLoad > maxLoad)) {
			return;
		}
		if (m_qwSize >= tmapPrimes[primeCount - 1]) {
			return;
		}
		uint64_t newSize = m_qwSize;
		for (uint64_t i = 0; i < primeCount; ++i) {
			if (tmapPrimes[i] > m_qwSize) {
				newSize = tmapPrimes[i];
				break;
			}
		}
		node_t** buckets = new node_t*[newSize]();
		node_t** tails = new node_t*[newSize]();
		const uint64_t oldSize = m_qwSize;
		SetSize(newSize);
		for (uint64_t i = 0; i < oldSize; ++i) {
			while (node_t* node = m_ppBuckets[i]) {
				m_ppBuckets[i] = node->m_pNext;
				node->m_pNext = nullptr;
				const uint64_t index = BucketOf(node->m_qwHash);
				node_t** slot = tails[index] ? &tails[index]->m_pNext : &buckets[index];
				*slot = node;
				node->m_ppLink = slot;
				tails[index] = node;
			}
		}
		ReleaseBuckets();
		delete[] tails;
		m_ppBuckets = buckets;
		CalcLoadFactor();
	}

	void CalcLoadFactor() { m_fLoad = static_cast<float>(m_qwCount) / static_cast<float>(m_qwSize); }

	uint64_t Size() const { return m_qwSize; }
	uint64_t Count() const { return m_qwCount; }
	float Load() const { return m_fLoad; }
	// Head of one bucket's chain, for walks that need the bucket boundaries.
	node_t* Bucket(uint64_t index) const { return index < m_qwSize ? m_ppBuckets[index] : nullptr; }

	// Walks every node in the map's order.
	template <typename N>
	class Iterator {
	public:
		Iterator(node_t* const* buckets, uint64_t size, uint64_t bucket)
			: m_ppBuckets(buckets), m_qwSize(size), m_qwBucket(bucket), m_pNode(nullptr) {
			SkipEmpty();
		}
		N& operator*() const { return *m_pNode; }
		N* operator->() const { return m_pNode; }
		Iterator& operator++() {
			m_pNode = m_pNode->m_pNext;
			if (m_pNode == nullptr) {
				++m_qwBucket;
				SkipEmpty();
			}
			return *this;
		}
		bool operator==(const Iterator& other) const { return m_pNode == other.m_pNode; }
		bool operator!=(const Iterator& other) const { return m_pNode != other.m_pNode; }

	private:
		void SkipEmpty() {
			while (m_qwBucket < m_qwSize && m_ppBuckets[m_qwBucket] == nullptr) {
				++m_qwBucket;
			}
			m_pNode = m_qwBucket < m_qwSize ? m_ppBuckets[m_qwBucket] : nullptr;
		}

		node_t* const* m_ppBuckets;
		uint64_t m_qwSize;
		uint64_t m_qwBucket;
		N* m_pNode;
	};

	Iterator<node_t> begin() { return Iterator<node_t>(m_ppBuckets, m_qwSize, 0); }
	Iterator<node_t> end() { return Iterator<node_t>(m_ppBuckets, m_qwSize, m_qwSize); }
	Iterator<const node_t> begin() const { return Iterator<const node_t>(m_ppBuckets, m_qwSize, 0); }
	Iterator<const node_t> end() const { return Iterator<const node_t>(m_ppBuckets, m_qwSize, m_qwSize); }

private:
	node_t* Insert(node_t* node) {
		node->m_qwHash = zoxKeyHash::Of(node->m_key);
		if (m_ppBuckets == EmptyBuckets()) {
			m_ppBuckets = new node_t*[m_qwSize]();
		}
		Resize();
		node_t** bucket = &m_ppBuckets[BucketOf(node->m_qwHash)];
		node->m_pNext = *bucket;
		if (*bucket != nullptr) {
			(*bucket)->m_ppLink = &node->m_pNext;
		}
		node->m_ppLink = bucket;
		*bucket = node;
		++m_qwCount;
		CalcLoadFactor();
		return node;
	}

	static void Unlink(node_t* node) {
		*node->m_ppLink = node->m_pNext;
		if (node->m_pNext != nullptr) {
			node->m_pNext->m_ppLink = node->m_ppLink;
		}
		node->m_pNext = nullptr;
		node->m_ppLink = nullptr;
	}

	void DestroyNodes() {
		if (m_ppBuckets == nullptr || m_ppBuckets == EmptyBuckets()) {
			return;
		}
		for (uint64_t i = 0; i < m_qwSize; ++i) {
			node_t* node = m_ppBuckets[i];
			m_ppBuckets[i] = nullptr;
			while (node != nullptr) {
				node_t* next = node->m_pNext;
				delete node;
				node = next;
			}
		}
	}

	// The bucket of a hash: hash % m_qwSize. Every size is below 2^32, and
	// for hashes below 2^32 too (all but pointer hashes) the remainder comes
	// from two multiplications by a constant kept with the size (Lemire's
	// exact "fastmod"), which is far quicker than a 64-bit division.
	uint64_t BucketOf(uint64_t hash) const {
		if ((hash >> 32) == 0) {
			const uint64_t fraction = m_qwModMultiplier * hash;
			return static_cast<uint64_t>((static_cast<unsigned __int128>(fraction) * m_qwSize) >> 64);
		}
		return hash % m_qwSize;
	}

	// Nodes carry their hash. For text, equal keys always hash alike, so a
	// different hash settles a comparison without reading the texts; a key
	// record's equality is its own and may ignore its hash, so it is always
	// asked.
	static bool SameHashOrUnknown(uint64_t stored, uint64_t probe) {
		if constexpr (zoxKeyHash::isText<K> && zoxKeyHash::isText<L>) {
			return stored == probe;
		} else {
			return true;
		}
	}

	// The table of a map that has held nothing yet: never written (an
	// insertion first gives the map its own).
	static node_t** EmptyBuckets() {
		static node_t* empty[firstPrime] = {};
		return empty;
	}

	void ReleaseBuckets() {
		if (m_ppBuckets != EmptyBuckets()) {
			delete[] m_ppBuckets;
		}
		m_ppBuckets = nullptr;
	}

	void SetSize(uint64_t size) {
		m_qwSize = size;
		m_qwModMultiplier = size > 1 ? ~uint64_t{0} / size + 1 : 0;
	}

	uint64_t m_qwSize;
	uint64_t m_qwModMultiplier;
	uint64_t m_qwCount;
	float m_fLoad;
	node_t** m_ppBuckets;
};
