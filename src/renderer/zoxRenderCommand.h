#pragma once
/*
  zoxRenderCommand: one piece of graphics-device work recorded on the game
  thread and executed on the main thread a frame later.

  A command is a closure copied into the frame arena of the render command
  list (zoxRenderCommandList), linked into that list through m_pNext. Its
  memory is never freed on its own: after Execute the command is destroyed in
  place, which releases the values the closure captured (on the main thread),
  and the arena reclaims the bytes when the list is next reset.

  Closures capture by value: whatever the command needs when it runs must be
  copied or held by a counted reference, because the recording code has moved
  on by then.

  Threads: built on the thread that records (the game thread); Execute and
  destruction run on the main thread.
*/
#include "framework/zoxNonCopyable.h"

#include <cstddef>
#include <type_traits>
#include <utility>

class zoxRenderCommandBase : private zoxNonCopyable {
public:
	// Every arena allocation starts on this boundary, so no command may need more.
	static constexpr size_t MAX_ALIGNMENT = 128;

	zoxRenderCommandBase() = default;
	virtual ~zoxRenderCommandBase() = default;
	virtual void Execute() = 0;

	// The next command of the same list, or null for the last one.
	zoxRenderCommandBase* m_pNext = nullptr;
};

template <typename Closure>
class zoxRenderCommand final : public zoxRenderCommandBase {
public:
	static_assert(alignof(Closure) <= MAX_ALIGNMENT, "a render command cannot be aligned beyond the frame arena");

	template <typename Source>
	explicit zoxRenderCommand(Source&& closure) : m_closure(std::forward<Source>(closure)) {}

	void Execute() override { m_closure(); }

private:
	Closure m_closure;
};
