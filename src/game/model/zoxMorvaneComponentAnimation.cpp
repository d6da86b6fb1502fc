// Posing a component tree over time: tracks, sounds, states and morphs.
#include "game/model/zoxMorvaneComponent.h"

#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

// Shifts the pose history, folds the tracks into m_localMatrix and a translation in list order,
// sets the result on the parent's pose and hands it to the children.
void zoxMorvaneComponent::RecursiveUpdate(const zoxVec3& origin, const zoxMatrix& parent, float time, uint16_t group,
	const zoxVec3& centre) {
	m_fPrevTime = m_fTime;
	m_prevState2 = m_prevState;
	m_prevState = m_state;
	m_fTime = time;
	m_completedMorph = 0;
	m_currentMorph = 0;
	m_fMorphFraction = 0.0f;
	if (zoxMorvaneMXRenderResource* model = Model()) {
		model->m_renderFlags &= ~zoxMorvaneMXRenderResource::RENDER_SUPPRESS_SPOTFX;
	}

	zoxVec3 translation;
	if (m_bManualRotation) {
		m_localMatrix = zoxMatrix(m_fAngle, m_axis);
		// m_pivot is the inverted pivot, so the shift cancels what the turn does to the real one:
		// a real pivot P lands at R(P) - R(P) + P = P.
		translation = m_localMatrix.TransformPoint(m_pivot) - m_pivot;
	} else {
		m_localMatrix.SetIdentity();
		for (const cobAnimTrans_t& track : m_tracks) {
			// A track not yet started adds nothing. Of the others, one starting at 10 and lasting
			// 20 gives f = 0.25 at time 15; one lasting 0 never reaches the division and gets 1.
			if (track.start > time) {
				continue;
			}
			// A finished track applies fully.
			const float f = track.start + track.duration > time ? (time - track.start) / track.duration : 1.0f;
			switch (track.type) {
			case cobAnimTrans_t::TYPE_TRANSLATE:
				translation += track.translate.offset * f;
				break;
			case cobAnimTrans_t::TYPE_ROTATE: {
				// Measured before and after the turn, since earlier rotations may already have
				// moved the pivot; the difference goes into translation and holds it still.
				const zoxVec3 before = m_localMatrix.TransformPoint(track.rotate.pivot);
				zoxVec3 direction = track.rotate.axis;
				direction.Normalize();
				if (track.rotate.localAxis) {
					direction = m_localMatrix.TransformPoint(direction);
				}
				m_localMatrix.Rotate(f * track.rotate.angle, direction);
				translation += m_localMatrix.TransformPoint(track.rotate.pivot) - before;
				break;
			}
			case cobAnimTrans_t::TYPE_MORPH:
				if (f != 1.0f) {
					m_currentMorph = track.morph.number;
					m_fMorphFraction = f;
				} else {
					m_completedMorph = track.morph.number;
				}
				break;
			case cobAnimTrans_t::TYPE_PROPERTY:
				if (track.property.property == cobAnimProperty_t::PROPERTY_SOUND) {
					// Once, on the update whose time passes the start.
					zoxMorvaneObject* owner = m_pCOBOwner ? m_pCOBOwner->m_pOwner.Get() : nullptr;
					// Going from time 9 to 10 plays a sound that starts at 10; the next update has
					// m_fPrevTime 10 and stays quiet.
					if (owner && track.property.soundId > 0 && m_fPrevTime < track.start && track.start <= m_fTime) {
						owner->PlaySFX(track.property.soundId, false, -1.0f);
					}
				} else if (track.property.property == cobAnimProperty_t::PROPERTY_STATE) {
					// Shedding leaves no model, so the Model() test keeps this from running again
					// although the track stays started.
					if (track.property.value == STATE_SHED_MODEL && Model()) {
						ShedModel();
					} else if (track.property.value == STATE_PAUSE_EFFECTS && f < 1.0f) {
						if (zoxMorvaneMXRenderResource* model = Model()) {
							model->m_renderFlags |= zoxMorvaneMXRenderResource::RENDER_SUPPRESS_SPOTFX;
						}
					}
				}
				break;
			default:
				break;
			}
		}
	}

	const zoxVec3 position = origin + parent.TransformPoint(translation);
	// world holds the rotation alone, so its users add the origin after TransformPoint; inverse
	// has the origin built in.
	m_state.world = m_localMatrix * parent;
	zoxMatrix placed = m_state.world;
	placed.SetTranslation(position);
	m_state.inverse = placed.Invert();
	m_state.origin = position;
	m_rotation = m_state.world.ToQuat();

	if (zoxMorvaneMXRenderResource* model = Model()) {
		// m_fLastMorphFraction starts at -1, a value no fraction takes, so the first update with a
		// model sends its morph.
		if (m_fLastMorphFraction != m_fMorphFraction) {
			SendMorph(model);
			m_fLastMorphFraction = m_fMorphFraction;
		}
	}

	for (zoxMorvaneComponent& child : m_children) {
		child.RecursiveUpdate(position, m_state.world, time, group, centre);
	}
}

// Model() must not be null, which also means m_pCOBOwner is set; the owning game object may be
// missing, and the group is then 0.
void zoxMorvaneComponent::ShedModel() {
	zoxMorvaneMXRenderResource* model = Model();
	zoxMorvaneObject* owner = m_pCOBOwner->m_pOwner.Get();
	// Placed by the pose before this update.
	const zoxVec3 position = m_state.world.TransformPoint(model->m_bounds.Center()) + m_state.origin;
	const zoxVec3 forward = m_state.world.TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f));
	zoxMorvaneGame::CreateShrapnel(owner, position, forward.ToQuat(), zoxColor(255, 255, 255, 255),
		owner ? static_cast<uint16_t>(owner->m_dwGroup) : 0);
	m_pCOBOwner->m_models[static_cast<uint64_t>(m_modelIndex)] = nullptr;
	m_flags &= static_cast<uint16_t>(~FLAG_SOLID);
	m_modelIndex = -1;
}

void zoxMorvaneComponent::SendMorph(zoxMorvaneMXRenderResource* model) {
	// Vertex animation writes device buffers: the main thread's work. The
	// command holds the model until it has run.
	const int completed = m_completedMorph;
	const int current = m_currentMorph;
	const float fraction = m_fMorphFraction;
	zoxRender::cCommands->AddCommand([held = zoxMorvaneMXRenderResourcePtr(model), completed, current, fraction] {
		held->Animate(completed, current, fraction);
	});
}

void zoxMorvaneComponent::RecursiveUpdateFlags(uint32_t flags) {
	if (zoxMorvaneMXRenderResource* model = Model()) {
		// Keeps a suppression that RecursiveUpdate has set for a running state-7 track.
		model->m_renderFlags =
			(model->m_renderFlags & zoxMorvaneMXRenderResource::RENDER_SUPPRESS_SPOTFX) | flags;
	}
	for (zoxMorvaneComponent& child : m_children) {
		child.RecursiveUpdateFlags(flags);
	}
}

zoxMatrix zoxMorvaneComponent::GetTransform() const {
	zoxMatrix transform(m_rotationInterp.GetValue());
	transform.SetTranslation(transform.GetTranslation() + m_originInterp.GetValue());
	return transform;
}

// Leaves m_fAngle and m_bManualRotation alone; the turn takes effect once the caller sets them.
bool zoxMorvaneComponent::GetObjectAxis() {
	for (const cobAnimTrans_t& track : m_tracks) {
		if (track.type == cobAnimTrans_t::TYPE_ROTATE) {
			m_axis = track.rotate.axis;
			m_pivot = track.rotate.pivot;
			return true;
		}
	}
	return false;
}

// The oldest pose is kept, so a second call in a row goes back one pose more and a third finds all
// three equal.
void zoxMorvaneComponent::UndoAnimation() {
	m_state = m_prevState;
	m_prevState = m_prevState2;
	m_fTime = m_fPrevTime;
	for (zoxMorvaneComponent& child : m_children) {
		child.UndoAnimation();
	}
}
