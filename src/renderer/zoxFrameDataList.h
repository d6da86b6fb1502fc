#pragma once
/*
  zoxFrameSingleDataList and zoxFrameDataList: singly linked lists whose nodes
  live in the current frame arena of the render command list, for per-frame
  records that the game thread builds and the main thread reads inside its
  commands (scene sub-views, draw records, collected debug shapes).

  A node is {next; tail; item}. Only the head node keeps its tail pointer up
  to date, so appending costs two stores and no walk. Nodes are never freed:
  their memory returns with the arena at the list's next Swap.

  - zoxFrameSingleDataList holds one head. Its items are never destroyed by
    the list; the owner empties it (Empty) when it starts a new frame.
  - zoxFrameDataList holds one head per command-list index, appending to the
    head of the index being recorded. Its owner, on the main thread, reads
    the head of the index being executed (recording flag XOR current index)
    and clears it with DestroyItems; its destructor destroys the items of
    both heads.

  Threads: GetNewItem on the thread that records (or a job worker of its
  drawing, each with its own list); reading and clearing on the main thread
  while nobody appends to that head.
*/
#include "framework/zoxAssert.h"
#include "renderer/zoxRenderCommandList.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

template <typename Item>
struct zoxFrameDataNode {
	static_assert(alignof(Item) <= zoxRenderCommandList::ALLOCATION_ALIGNMENT,
		"frame data cannot be aligned beyond the frame arena");

	zoxFrameDataNode* pNext;
	zoxFrameDataNode* pTail;
	alignas(Item) unsigned char storage[sizeof(Item)];

	Item* Get() { return std::launder(reinterpret_cast<Item*>(storage)); }
};

namespace zoxFrameData {

// The broken-list report names the list's own source, as the engine's
// assertions do, so both templates share this with their own line.
inline void ReportBrokenList(int32_t line) {
	zoxAssertion::Assert("pOldHead->pTail", "renderer/frameDataList", line);
}

template <typename Node>
void Append(Node*& head, Node* node, int32_t line) {
	if (!head) {
		head = node;
		return;
	}
	if (!head->pNext) {
		head->pNext = node;
	} else {
		Node* last = head->pTail;
		if (!last) {
			ReportBrokenList(line);
			// Continued past the report: find the real end rather than write
			// through the missing tail.
			last = head;
			while (last->pNext) {
				last = last->pNext;
			}
		}
		last->pNext = node;
	}
	head->pTail = node;
}

template <typename Item, typename... Args>
zoxFrameDataNode<Item>* NewNode(Args&&... args) {
	using node_t = zoxFrameDataNode<Item>;
	node_t* node = static_cast<node_t*>(zoxRender::cCommands->AllocateFromFrameData(sizeof(node_t)));
	node->pNext = nullptr;
	node->pTail = nullptr;
	// Item() with no arguments: value-initialised.
	new (node->storage) Item(std::forward<Args>(args)...);
	return node;
}

template <typename Item>
void DestroyFrom(zoxFrameDataNode<Item>* node) {
	while (node) {
		zoxFrameDataNode<Item>* next = node->pNext;
		node->Get()->~Item();
		node = next;
	}
}

}

template <typename Item>
class zoxFrameSingleDataList {
public:
	using node_t = zoxFrameDataNode<Item>;
	static constexpr int32_t APPEND_LINE = 241;

	template <typename... Args>
	Item* GetNewItem(Args&&... args) {
		node_t* node = zoxFrameData::NewNode<Item>(std::forward<Args>(args)...);
		zoxFrameData::Append(m_pHead, node, APPEND_LINE);
		return node->Get();
	}

	// For lists of pointers: appends a node pointing at a new Object built
	// right behind it, both in one block of the arena. Lists of many small
	// render commands pay one arena step per command instead of two.
	template <typename Object, typename... Args>
	Object* GetNewItemHolding(Args&&... args) {
		static_assert(std::is_pointer_v<Item>, "the node holds a pointer to the object");
		static_assert(alignof(Object) <= zoxRenderCommandList::ALLOCATION_ALIGNMENT,
			"frame data cannot be aligned beyond the frame arena");
		constexpr size_t offset = (sizeof(node_t) + alignof(Object) - 1) & ~(alignof(Object) - 1);
		unsigned char* block =
			static_cast<unsigned char*>(zoxRender::cCommands->AllocateFromFrameData(offset + sizeof(Object)));
		Object* object = new (block + offset) Object(std::forward<Args>(args)...);
		node_t* node = reinterpret_cast<node_t*>(block);
		node->pNext = nullptr;
		node->pTail = nullptr;
		new (node->storage) Item(object);
		zoxFrameData::Append(m_pHead, node, APPEND_LINE);
		return object;
	}

	node_t* GetHead() const { return m_pHead; }
	bool IsEmpty() const { return m_pHead == nullptr; }
	// Forgets the nodes without destroying their items.
	void Empty() { m_pHead = nullptr; }

	template <typename Visit>
	void ForEach(Visit&& visit) const {
		for (node_t* node = m_pHead; node; node = node->pNext) {
			visit(*node->Get());
		}
	}

	node_t* m_pHead = nullptr;
};

template <typename Item>
class zoxFrameDataList {
public:
	using node_t = zoxFrameDataNode<Item>;
	static constexpr int32_t APPEND_LINE = 95;

	zoxFrameDataList() = default;
	~zoxFrameDataList() {
		DestroyItems(0);
		DestroyItems(1);
	}
	zoxFrameDataList(const zoxFrameDataList&) = delete;
	zoxFrameDataList& operator=(const zoxFrameDataList&) = delete;

	// Appends to the head of the list being recorded.
	template <typename... Args>
	Item* GetNewItem(Args&&... args) {
		node_t* node = zoxFrameData::NewNode<Item>(std::forward<Args>(args)...);
		zoxFrameData::Append(m_pHeads[zoxRender::cCommands->GetCurrentIndex() & 1], node, APPEND_LINE);
		return node->Get();
	}

	node_t* GetHead(int32_t index) const { return m_pHeads[index & 1]; }

	template <typename Visit>
	void ForEach(int32_t index, Visit&& visit) const {
		for (node_t* node = m_pHeads[index & 1]; node; node = node->pNext) {
			visit(*node->Get());
		}
	}

	// Destroys the items of one head and empties it.
	void DestroyItems(int32_t index) {
		node_t* head = m_pHeads[index & 1];
		m_pHeads[index & 1] = nullptr;
		zoxFrameData::DestroyFrom(head);
	}

	node_t* m_pHeads[2] = {nullptr, nullptr};
};
