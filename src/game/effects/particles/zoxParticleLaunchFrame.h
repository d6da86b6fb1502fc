#pragma once
/*
  zoxParticleLaunchFrame: the frame a spawn turns a particle's drawn
  direction and offset by. Most entries give it whole: the orientation's
  matrix, the owner's rotation. A projectile gives its aim instead, and
  its frame is zoxMatrix(aim, vecUp), without translation: two exact
  normalisations, the second waiting on the first, about a quarter of
  the time a projectile's spawn took.

  So an aimed frame is built only when a vector is turned by it, and a
  vector on the forward axis (x and z zero: a projectile's direction is
  { 0 1 0 }) is turned by the forward row alone, the aim normalised.
  Turn answers, bit for bit, what the built frame's TransformPoint would
  for any vector: on the axis the other rows meet only zeros, and add
  only zeros, as the translation does. An aim straight up or down, or out of
  the ordinary range, is turned by the built frame.

  A plain value, used by one spawn on the game thread.
*/
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"

#include <bit>
#include <cmath>
#include <cstdint>

class zoxParticleLaunchFrame {
public:
	// A frame given whole.
	explicit zoxParticleLaunchFrame(const zoxMatrix& frame) : m_frame(frame), m_bBuilt(true) {}
	// The frame of an aim, zoxMatrix(aim, vecUp), built when needed.
	static zoxParticleLaunchFrame Aimed(const zoxVec3& aim) { return zoxParticleLaunchFrame(aim); }

	// v through the frame: the frame's TransformPoint(v).
	zoxVec3 Turn(const zoxVec3& v) {
		if (!m_bBuilt) {
			if (OnForwardAxis(v) && ForwardRowSuffices()) {
				const zoxVec3 forward = ExactUnit(m_aim);
				// p.x·m0 and p.z·m8 are zeros of either sign and the
				// translation is +0: adding them leaves p.y·m4, or +0
				// where that is a zero.
				return zoxVec3(v.y * forward.x + 0.0f, v.y * forward.y + 0.0f, v.y * forward.z + 0.0f);
			}
			m_frame = zoxMatrix(m_aim, zoxVec3::vecUp);
			m_bBuilt = true;
		}
		return m_frame.TransformPoint(v);
	}

private:
	// The built frame's other rows are finite for any aim within this. The
	// horizontal length of a very short aim is the root of a square rounded
	// among the subnormals, so its right row can be longer than one, and a
	// long enough aim would then carry its up row past the largest float.
	static constexpr float AIM_LIMIT = 1e18f;

	explicit zoxParticleLaunchFrame(const zoxVec3& aim) : m_aim(aim), m_bBuilt(false) {}

	static bool OnForwardAxis(const zoxVec3& v) {
		return ((std::bit_cast<uint32_t>(v.x) | std::bit_cast<uint32_t>(v.z)) & 0x7FFFFFFFu) == 0;
	}
	// Whether the built frame's forward row would be the aim normalised and
	// its other rows finite, so that the zeros they meet stay zeros: an aim
	// within the limit (NaN is not), neither vertical nor so short that its
	// horizontal part squares to zero (where zoxMatrix turns to its quarter
	// turn about X).
	bool ForwardRowSuffices() const {
		return std::fabs(m_aim.x) <= AIM_LIMIT && std::fabs(m_aim.y) <= AIM_LIMIT && std::fabs(m_aim.z) <= AIM_LIMIT &&
			m_aim.x * m_aim.x + m_aim.y * m_aim.y != 0.0f;
	}

	zoxMatrix m_frame;
	zoxVec3 m_aim;
	bool m_bBuilt;
};
