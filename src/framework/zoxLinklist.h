#pragma once
/*
  zoxLinklist: an intrusive, circular, doubly linked list node. An object
  embeds a node and names itself as its owner; a list is a head node of the
  same type whose links run around the ring back to the head. A node in no
  list points to itself with both links, so removal never needs to know
  which list a node is in.

  Adding inserts directly after the head, so walking from the head's next
  visits the most recently added node first. Walks stop on returning to the
  head (whose owner is normally null).

  A node unlinks itself when destroyed. Nodes are never copied: the copy would
  share the original's neighbours without being one of them.

  Not synchronised: one thread at a time.
*/

#include <cstdint>

template <typename T>
class zoxLinklist {
public:
	explicit zoxLinklist(T* owner = nullptr) : m_pNext(this), m_pPrev(this), m_pOwner(owner) {}
	~zoxLinklist() { Remove(); }

	zoxLinklist(const zoxLinklist&) = delete;
	zoxLinklist& operator=(const zoxLinklist&) = delete;

	void SetOwner(T* owner) { m_pOwner = owner; }
	T* Owner() const { return m_pOwner; }

	// Inserts this node directly after head; a node already in a list leaves it first.
	void AddToList(zoxLinklist& head) {
		Remove();
		m_pPrev = &head;
		m_pNext = head.m_pNext;
		head.m_pNext = this;
		m_pNext->m_pPrev = this;
	}

	// Inserts nodes, which must all be in no list, directly after head in the
	// order given, as AddToList of each after the one before would: the links
	// are written once each, never read back.
	static void InsertRunAfter(zoxLinklist& head, zoxLinklist* const* nodes, uint32_t count) {
		zoxLinklist* const next = head.m_pNext;
		zoxLinklist* previous = &head;
		for (uint32_t i = 0; i < count; ++i) {
			nodes[i]->m_pPrev = previous;
			previous->m_pNext = nodes[i];
			previous = nodes[i];
		}
		previous->m_pNext = next;
		next->m_pPrev = previous;
	}
	// Takes this node out of its ring; an unlinked node is unchanged.
	void Remove() {
		m_pNext->m_pPrev = m_pPrev;
		m_pPrev->m_pNext = m_pNext;
		m_pNext = this;
		m_pPrev = this;
	}

	// On a head: no node in its ring.
	bool IsListEmpty() const { return m_pNext == this && m_pPrev == this; }
	// On a node: in some ring.
	bool InList() const { return m_pNext != this; }

	zoxLinklist* NextNode() const { return m_pNext; }
	zoxLinklist* PrevNode() const { return m_pPrev; }

private:
	zoxLinklist* m_pNext;
	zoxLinklist* m_pPrev;
	T* m_pOwner;
};
