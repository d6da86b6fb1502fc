// A componented model's solid zones: ray traces, pushing spheres out of a
// moving tree, the state queries, component lookup, the posed bounds, the
// models' spot effects and the explosion into debris.
#include "game/model/zoxMorvaneComponent.h"
#include "game/model/zoxMorvaneComponentedObject.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "geometry/zoxBox.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

namespace {

using cobZone_t = zoxMorvaneComponent::cobZone_t;
using cobZoneSide_t = zoxMorvaneComponent::cobZoneSide_t;

constexpr float kMinimumMotion = 0.065f;
constexpr float kExplosionCell = 128.0f;

bool HasSides(const cobZone_t& zone) {
	return zone.type == cobZone_t::TYPE_BOX || zone.type == cobZone_t::TYPE_HULL;
}

bool Valid(const zoxBound& bounds) {
	return bounds.m_vMax.x > bounds.m_vMin.x && bounds.m_vMax.y > bounds.m_vMin.y &&
		bounds.m_vMax.z > bounds.m_vMin.z;
}

// The segment comes within radius of the zone's bounds: a trace's sphere
// reaches a side the bare segment passes.
bool Crosses(const cobZone_t& zone, const zoxVec3& a, const zoxVec3& b, float radius) {
	float frac;
	return (zone.info.bounds + radius).Intersect(a, b, frac);
}

// Holds at least a point: a model read on the main thread has its box only
// from then on.
bool Filled(const zoxBound& bounds) {
	return bounds.m_vMax.x >= bounds.m_vMin.x && bounds.m_vMax.y >= bounds.m_vMin.y &&
		bounds.m_vMax.z >= bounds.m_vMin.z;
}

// The zone's valid sides, each moved out by radius, against the segment a-b:
// a crossing at t not beyond fraction counts when its point lies on or
// behind every other valid side moved out as well. Ties go to the later side.
bool HullHit(cobZone_t& zone, const zoxVec3& a, const zoxVec3& b, float radius, float& fraction,
	cobZoneSide_t*& hitSide) {
	// fraction comes in as the limit and leaves as the nearest crossing; on a miss neither it nor
	// hitSide is touched.
	bool hit = false;
	for (cobZoneSide_t& side : zone.info.sides) {
		float t;
		if (!side.valid || !side.plane.Intersect(a, b, t, radius) || t > fraction) {
			continue;
		}
		const zoxVec3 point = a + (b - a) * t;
		bool within = true;
		// With outward sides at x = 10 and y = 10 and radius 2, a crossing at x = 12 counts at y =
		// 11 (11 - 10 - 2 = -1) but not at y = 13 (1).
		for (const cobZoneSide_t& other : zone.info.sides) {
			// A NaN distance compares false and never rejects.
			if (&other != &side && other.valid && other.plane.Distance(point) - radius > 0.0f) {
				within = false;
				break;
			}
		}
		if (within) {
			fraction = t;
			hitSide = &side;
			hit = true;
		}
	}
	return hit;
}

}

// The bounds grown by the full radius only sort out far points. A box or hull then lets the point
// stand up to half the radius in front of a valid side: with radius 4, a point 2 in front still
// counts, one 3 in front does not.
bool zoxMorvaneComponent::PointInside(const zoxVec3& point, float radius) const {
	const float half = radius * 0.5f;
	for (const cobZone_t& zone : m_zones) {
		const zoxBound grown = zone.info.bounds + radius;
		if (point.x < grown.m_vMin.x || point.x > grown.m_vMax.x || point.y < grown.m_vMin.y ||
			point.y > grown.m_vMax.y || point.z < grown.m_vMin.z || point.z > grown.m_vMax.z) {
			continue;
		}
		if (zone.type == cobZone_t::TYPE_SPHERE) {
			if (point.Distance(zone.info.bounds.Center()) <= half) {
				return true;
			}
		} else if (HasSides(zone)) {
			if (zone.info.sides.Length() == 0) {
				return false;
			}
			bool holds = true;
			for (const cobZoneSide_t& side : zone.info.sides) {
				if (side.valid && side.plane.Distance(point) > half) {
					holds = false;
					break;
				}
			}
			if (holds) {
				return true;
			}
		}
	}
	return false;
}

// Resets result to a miss, then lets the tree walk lower its fraction. The two early returns, for
// no owner and for a segment that misses the owner's bounds, leave result as the caller passed it.
bool zoxMorvaneComponentedObject::Raytrace(const zoxVec3& start, const zoxVec3& end, float radius,
	cobTraceResult_t& result) {
	const zoxMorvaneObject* owner = m_pOwner.Get();
	if (owner == nullptr) {
		// The zones are placed by poses that only an owner gives.
		if (!m_bWarnedNoOwner) {
			zoxPlatform::Warn("zoxMorvaneComponentedObject::Raytrace - %s has no owner; trace refused\n",
				m_fileName.c_str());
			m_bWarnedNoOwner = true;
		}
		return false;
	}
	// A box without volume cannot rule anything out, so the tree is then searched straight away.
	if (Valid(owner->m_bounds)) {
		float frac;
		if (!owner->m_bounds.Intersect(start, end, frac)) {
			return false;
		}
	}
	result.fraction = 1.0f;
	result.zone = nullptr;
	result.side = nullptr;
	result.normal = end - start;
	result.normal.Normalize();
	result.hitPoint = end;
	RecursiveRaytrace(&m_root, start, end, radius, result);
	if (result.fraction == 0.0f) {
		result.hitPoint = start;
	}
	return result.fraction != 1.0f;
}

// Works in component space, where the zones lie. The transform keeps fractions along the segment,
// so one found in this component can be compared with result.fraction from another, and the
// nearest hit of the tree remains.
void zoxMorvaneComponentedObject::RecursiveRaytrace(zoxMorvaneComponent* component, const zoxVec3& start,
	const zoxVec3& end, float radius, cobTraceResult_t& result) {
	const zoxMorvaneComponent::matrixState_s& state = component->m_state;
	const zoxVec3 a = state.inverse.TransformPoint(start);
	const zoxVec3 b = state.inverse.TransformPoint(end);
	const auto report = [&](float fraction, const zoxVec3& point, const zoxVec3& normal, cobZone_t* zone,
							  cobZoneSide_t* side) {
		// Takes a hit back to world axes: the point needs the origin added, the normal only the
		// turn.
		result.fraction = fraction;
		result.hitPoint = state.world.TransformPoint(point) + state.origin;
		result.normal = state.world.TransformVector(normal);
		result.zone = zone;
		result.side = side;
	};

	if (component->m_flags & zoxMorvaneComponent::FLAG_SOLID) {
		// With both ends inside, the hit is put at fraction 0; a trace with only its start inside
		// goes straight to the crossing tests below.
		if (component->PointInside(a, radius) && component->PointInside(b, radius)) {
			for (cobZone_t& zone : component->m_zones) {
				if (!Crosses(zone, a, b, radius)) {
					continue;
				}
				if (zone.type == cobZone_t::TYPE_SPHERE) {
					// Outwards from the component's origin, about which the sphere lies.
					zoxVec3 outwards = a;
					outwards.Normalize();
					report(0.0f, a, outwards, &zone, nullptr);
				} else if (HasSides(zone)) {
					// The nearest face the start is behind.
					cobZoneSide_t* nearest = nullptr;
					float nearestDistance = -1e30f;
					for (cobZoneSide_t& side : zone.info.sides) {
						// Distances behind a face are negative, so the greatest is the nearest: of
						// -10 and -3, the face at -3 wins. With no such face the zone reports
						// nothing here and the loop goes on.
						const float distance = side.plane.Distance(a);
						if (side.valid && distance < 0.0f && distance > nearestDistance) {
							nearest = &side;
							nearestDistance = distance;
						}
					}
					if (nearest) {
						// Nothing can come before fraction 0, so the remaining zones and the
						// children are skipped.
						report(0.0f, a, nearest->plane.Normal(), &zone, nearest);
						return;
					}
				}
			}
		}
		for (cobZone_t& zone : component->m_zones) {
			if (!Crosses(zone, a, b, radius)) {
				continue;
			}
			if (HasSides(zone)) {
				float fraction = result.fraction;
				cobZoneSide_t* side = nullptr;
				if (HullHit(zone, a, b, radius, fraction, side)) {
					report(fraction, a + (b - a) * fraction, side->plane.Normal(), &zone, side);
				}
			} else if (zone.type == cobZone_t::TYPE_SPHERE) {
				const zoxSphere sphere(zone.info.bounds.Radius() + radius, zoxVec3());
				float fraction = result.fraction;
				zoxVec3 normal, point;
				// Strictly nearer: on a tie the earlier hit stays, where a hull would replace it.
				if (sphere.Intersect(a, b, fraction, &normal, &point) && fraction < result.fraction) {
					report(fraction, point, normal, &zone, nullptr);
				}
			}
		}
	}
	// Children get the world segment, since each m_state.inverse takes world points directly.
	for (zoxMorvaneComponent& child : component->m_children) {
		RecursiveRaytrace(&child, start, end, radius, result);
	}
}

// Asks the tree for the zone that meets the sphere first, then turns its motion into a world push
// and picks the damage: the zone's own if not 0, else that of the side hit. Without a hit, push
// and damage are zero.
bool zoxMorvaneComponentedObject::PushMoveSphere(const zoxSphere& sphere, const zoxVec3& move, zoxVec3& push,
	float& damage) {
	push = zoxVec3();
	damage = 0.0f;
	zoxMorvaneComponent::pushResult_t result;
	if (!m_root.RecursivePushMoveSphere(sphere, move, result)) {
		return false;
	}
	if (result.zone->damage != 0.0f) {
		damage = result.zone->damage;
	} else if (result.side && result.side->damage != 0.0f) {
		damage = result.side->damage;
	}
	// motion is the sphere's path as the component sees it, so the minus sign gives the
	// component's own. An unrotated door that moves 4 along x sees the sphere move -4, and the
	// push is 2 along x.
	push = result.component->m_state.world.TransformPoint(result.motion) * -0.5f;
	return true;
}

bool zoxMorvaneComponent::RecursivePushMoveSphere(const zoxSphere& sphere, const zoxVec3& move,
	pushResult_t& result) {
	if (m_flags & FLAG_SOLID) {
		// The sphere as the component saw it before and after its last move.
		const zoxVec3 p0 = m_prevState.inverse.TransformPoint(sphere.m_vCenter);
		const zoxVec3 p1 = m_state.inverse.TransformPoint(sphere.m_vCenter);
		zoxVec3 motion = p1 - p0;
		const float length = motion.Unit();
		// A part that did not move has no motion to push with.
		if (length > 0.0f) {
			// The factor grows as the motion shrinks: a length of 0.013 gives 0.065 / 0.013 = 5,
			// so a slowly creeping part still sweeps a usable segment.
			if (length < kMinimumMotion) {
				motion *= kMinimumMotion / length;
			}
			// The last two terms turn move into component axes and add the sphere's own step to
			// the swept segment. motion leaves it out, so the push depends on the component's
			// movement alone.
			const zoxVec3 end = p0 + motion + m_state.inverse.TransformPoint(sphere.m_vCenter + move) - p1;
			const float radius = sphere.m_fRadius;
			for (cobZone_t& zone : m_zones) {
				if (zone.type == cobZone_t::TYPE_HULL) {
					float fraction = result.fraction;
					cobZoneSide_t* side = nullptr;
					if (HullHit(zone, p0, end, radius, fraction, side)) {
						result = {this, &zone, side, motion, fraction};
					}
				} else if (zone.type == cobZone_t::TYPE_BOX) {
					const zoxBox box(zone.info.bounds);
					float t;
					if (box.Intersect(p0, end, t, nullptr, true, radius) && t <= result.fraction) {
						result = {this, &zone, nullptr, motion, t};
					}
				}
			}
		}
	}
	for (zoxMorvaneComponent& child : m_children) {
		// The answer can be ignored: result is shared, so the final test sees a hit from this
		// component, a child or a part searched earlier.
		child.RecursivePushMoveSphere(sphere, move, result);
	}
	return result.component != nullptr;
}

bool zoxMorvaneComponentedObject::IsStateSet(float time, zoxMorvaneComponent::state_e state) const {
	return m_root.RecursiveIsStateSet(time, state);
}

bool zoxMorvaneComponent::RecursiveIsStateSet(float time, state_e state) const {
	for (const cobAnimTrans_t& track : m_tracks) {
		// A track from 10 lasting 5 counts at 10 and 14.9 but not at 15; one lasting 0 never does.
		if (track.type == cobAnimTrans_t::TYPE_PROPERTY &&
			track.property.property == cobAnimProperty_t::PROPERTY_STATE && track.property.value == state &&
			track.start <= time && time < track.start + track.duration) {
			return true;
		}
	}
	for (const zoxMorvaneComponent& child : m_children) {
		if (child.RecursiveIsStateSet(time, state)) {
			return true;
		}
	}
	return false;
}

zoxMorvaneComponent* zoxMorvaneComponentedObject::GetComponentFromIndex(uint32_t index) {
	return m_root.RecursiveGetComponentFromIndex(index);
}

zoxMorvaneComponent* zoxMorvaneComponent::RecursiveGetComponentFromIndex(uint32_t index) {
	// The sign is tested first, as -1 cast to unsigned would match an index of 0xFFFFFFFF.
	if (m_index >= 0 && static_cast<uint32_t>(m_index) == index) {
		return this;
	}
	for (zoxMorvaneComponent& child : m_children) {
		if (zoxMorvaneComponent* found = child.RecursiveGetComponentFromIndex(index)) {
			return found;
		}
	}
	return nullptr;
}

// Only grows the owner's bounds; a caller wanting a box that can shrink must clear them before the
// walk.
void zoxMorvaneComponentedObject::RecursiveReconstructBoundingBox(const zoxMorvaneComponent& component,
	const zoxVec3& origin) const {
	zoxMorvaneObject* owner = m_pOwner.Get();
	if (owner == nullptr) {
		return;
	}
	const zoxMorvaneMXRenderResource* model = component.Model();
	if (model && Filled(model->m_bounds)) {
		const zoxBound posed = (model->m_bounds * component.m_state.world) + component.m_state.origin;
		owner->m_bounds.AddPoint(posed.m_vMin);
		owner->m_bounds.AddPoint(posed.m_vMax);
	}
	for (const zoxMorvaneComponent& child : component.m_children) {
		RecursiveReconstructBoundingBox(child, origin);
	}
}

void zoxMorvaneComponent::RecursiveProcessSpotFx() {
	if (zoxMorvaneMXRenderResource* model = Model()) {
		const zoxMatrix rotation(m_rotationInterp.GetValue());
		// The blended pose, not m_state, so that effects sit where the model is displayed between
		// ticks.
		model->ProcessSpotFx(m_pCOBOwner->m_pOwner.Get(), rotation, m_originInterp.GetValue());
	}
	for (zoxMorvaneComponent& child : m_children) {
		child.RecursiveProcessSpotFx();
	}
}

// Covers each model's posed box with a grid of points and sets off a big explosion or shrapnel at
// those that lie inside the level; without a level nothing is made.
void zoxMorvaneComponent::RecursiveExplode() {
	const zoxMorvaneMXRenderResource* model = Model();
	if (model && Filled(model->m_bounds)) {
		zoxMorvaneObject* owner = m_pCOBOwner->m_pOwner.Get();
		const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		const uint16_t group = owner ? static_cast<uint16_t>(owner->m_dwGroup) : 0;
		const zoxQuat ownerRotation = owner ? owner->m_orientation : zoxQuat();
		const zoxQuat debrisRotation = m_state.world.TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f)).ToQuat();
		const zoxColor white(255, 255, 255, 255);
		const zoxBound box = model->m_bounds * m_state.world;
		int32_t count[3];
		zoxVec3 first;
		for (int axis = 0; axis < 3; ++axis) {
			// The division cuts off: 300 units give 2 points, at 128 below the centre and at the
			// centre; 400 give 3, at -128, 0 and 128 from it. Less than one cell still gives 1, at
			// the centre.
			count[axis] = static_cast<int32_t>((box.m_vMax[axis] - box.m_vMin[axis]) / kExplosionCell);
			if (count[axis] < 1) {
				count[axis] = 1;
			}
			// An even count starts a full cell below the centre.
			first[axis] = (box.m_vMin[axis] + box.m_vMax[axis]) * 0.5f + m_state.origin[axis] -
				static_cast<float>(count[axis] / 2) * kExplosionCell;
		}
		// One cell gives 0 + 5 = 5, a hundred give 15, so the larger the model, the rarer the draw
		// of 0 that picks shrapnel.
		const uint32_t limit = static_cast<uint32_t>(count[0] * count[1] * count[2] / 10 + 5);
		for (int32_t z = 0; z < count[2]; ++z) {
			for (int32_t y = 0; y < count[1]; ++y) {
				for (int32_t x = 0; x < count[0]; ++x) {
					const zoxVec3 point = first + zoxVec3(static_cast<float>(x), static_cast<float>(y),
														static_cast<float>(z)) * kExplosionCell;
					if (level == nullptr || !level->InsideBSP(point, group)) {
						continue;
					}
					if (zoxRand::UMax(limit) != 0) {
						zoxMorvaneGame::CreateBigExplosion(owner, point, ownerRotation, white, group);
					} else {
						zoxMorvaneGame::CreateShrapnel(owner, point, debrisRotation, white, group);
					}
				}
			}
		}
	}
	for (zoxMorvaneComponent& child : m_children) {
		child.RecursiveExplode();
	}
}
