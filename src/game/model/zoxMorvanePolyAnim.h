#pragma once
/*
  zoxMorvanePolyAnim: a texture animation of some vertices of a level texture
  group or a model list: per frame one (u, v) pair per animated vertex, run
  by a command sequence of the level's table. The geometry readers fill the
  fields below; the player that ticks them comes with texture animation
  (until then an animation stays on its first frame: nothing moves).

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"

#include <cstdint>

class zoxMorvanePolyAnim {
public:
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
	int32_t m_iPosition = 0;
	uint32_t m_dwFrame = 0;
	int32_t m_iTriggerMod = -1;
	uint32_t m_dwFirstVertex = 0;
	uint32_t m_dwTextureGroup = 0;
	// The level's command sequences; null for an animation nothing assigned.
	const zoxStaticArray<zoxArray<uint16_t>>* m_pAnimSequences = nullptr;
	// A model file's 32 bytes per animation, kept as read.
	uint8_t m_reserved[32] = {};
};
