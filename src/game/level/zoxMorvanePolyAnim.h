#pragma once
/*
  zoxMorvanePolyAnim: a texture animation of some vertices of a level texture
  group or a model list: per frame one (u, v) pair per animated vertex,
  switched by a program of 16-bit command words, one stream of the owner's
  stream table (m_pAnimSequences, not owned).

  Command words: below 0x8000 a frame (the step ends there); 0x8001 n sets
  the delay and the timer to n x 0.06 ticks; 0x8002 n the timer alone;
  0x8003 c v sets counter c to v; 0x8004 c t loops to word t while counter c
  counts down to 0 (for ever when it is 0xFFFF); 0xFFFF ends the program,
  which then applies the owner's level trigger mod m_iTriggerMod (when 0 or
  more); any other word with bit 15 set is skipped.

  - Each animation hooks the game's "OnTick" for its whole life and steps
    itself there; start and stop only switch m_dwState, so a stopped
    animation resumes where it stood and an ended one stays ended.
  - A stream the data got wrong (past its last word, a counter of 8 or
    more, a loop without a frame word) stops the animation with a warning
    naming its stream, instead of reading beyond it or spinning.
  - The scene copies the frame's coordinates into the vertex data when
    NeedsUpdating says the frame changed since it last looked; a frame
    number beyond m_dwNumFrames copies nothing.

  Threads: construction, OnTick, start and stop on the game thread;
  NeedsUpdating from the drawing side (its exchange is atomic).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"

#include <atomic>
#include <cstdint>

class zoxMorvanePolyAnim {
public:
	static constexpr uint16_t CMD_DELAY = 0x8001;
	static constexpr uint16_t CMD_TIMER = 0x8002;
	static constexpr uint16_t CMD_COUNTER = 0x8003;
	static constexpr uint16_t CMD_LOOP = 0x8004;
	static constexpr uint16_t CMD_END = 0xFFFF;
	static constexpr int32_t ENDLESS = 0xFFFF;
	// Milliseconds of the command words to ticks at 60 ticks a second.
	static constexpr float TICKS_PER_MS = 0.06f;

	zoxMorvanePolyAnim();
	~zoxMorvanePolyAnim();
	zoxMorvanePolyAnim(const zoxMorvanePolyAnim&) = delete;
	zoxMorvanePolyAnim& operator=(const zoxMorvanePolyAnim&) = delete;

	// One game tick of the program.
	void OnTick();
	// Whether the frame changed since the last call that answered true.
	bool NeedsUpdating();
	// Runs the words from `from` up to a frame word and answers the address
	// after it; null at the end word (state 0, position and trigger mod
	// untouched) and for a stream the data got wrong. end: past the last word.
	const uint16_t* ProcessCommands(const uint16_t* from, const uint16_t* stream, const uint16_t* end);

	uint32_t m_dwSequence = 0;
	uint32_t m_dwNumFrames = 0;
	// Vertex numbers from m_dwFirstVertex.
	zoxStaticArray<uint16_t> m_vertexIndices;
	// m_dwNumFrames frames of one (u, v) per animated vertex, frame after frame.
	zoxStaticArray<float> m_frameCoords;
	// 1 playing, 0 stopped.
	uint32_t m_dwState = 0;
	float m_fTimer = 0.0f;
	float m_fDelay = 0.0f;
	// The next command word; -1 after the end.
	int32_t m_iPosition = 0;
	uint32_t m_dwFrame = 0;
	int32_t m_iTriggerMod = -1;
	uint32_t m_dwFirstVertex = 0;
	// The texture-group list (within its group) whose vertices it animates.
	uint32_t m_dwTextureGroup = 0;
	int32_t m_counters[8] = {};
	// The owner's command streams; null for an animation nothing assigned.
	const zoxStaticArray<zoxArray<uint16_t>>* m_pAnimSequences = nullptr;
	// The frame the drawing side last took over.
	std::atomic<uint32_t> m_dwLastFrame{0};
	uint8_t m_reserved[32] = {};

private:
	// ProcessCommands within a word budget shared by the steps of one tick.
	const uint16_t* Run(const uint16_t* from, const uint16_t* stream, const uint16_t* end, uint32_t& budget);
	void Broken(const char* what);
};
