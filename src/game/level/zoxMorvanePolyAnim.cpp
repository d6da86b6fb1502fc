#include "game/level/zoxMorvanePolyAnim.h"

#include "framework/zoxDelegate.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

namespace {

// Words one step may run before its stream counts as never reaching a frame.
constexpr uint32_t STEP_WORD_BUDGET = 1u << 20;

}

zoxMorvanePolyAnim::zoxMorvanePolyAnim() {
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvanePolyAnim::OnTick);
}

zoxMorvanePolyAnim::~zoxMorvanePolyAnim() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
}

bool zoxMorvanePolyAnim::NeedsUpdating() {
	const uint32_t frame = m_dwFrame;
	if (m_dwLastFrame.load() == frame) {
		return false;
	}
	m_dwLastFrame.exchange(frame);
	return true;
}

const uint16_t* zoxMorvanePolyAnim::ProcessCommands(const uint16_t* from, const uint16_t* stream,
	const uint16_t* end) {
	uint32_t budget = STEP_WORD_BUDGET;
	return Run(from, stream, end, budget);
}

const uint16_t* zoxMorvanePolyAnim::Run(const uint16_t* from, const uint16_t* stream, const uint16_t* end,
	uint32_t& budget) {
	const uint16_t* word = from;
	const auto operands = [&](int count) { return end - word > count; };
	// Jumps are checked before they are taken: no address beyond the stream is formed.
	const auto jump = [&](uint16_t target) -> bool {
		if (target >= end - stream) {
			Broken("jumps past its last word");
			return false;
		}
		word = stream + target;
		return true;
	};
	for (; budget != 0; --budget) {
		if (word < stream || word >= end) {
			Broken("runs past its last word");
			return nullptr;
		}
		const uint16_t command = *word;
		if (command < 0x8000) {
			m_dwFrame = command;
			--budget;
			return word + 1;
		}
		switch (command) {
		case CMD_DELAY:
		case CMD_TIMER:
			if (!operands(1)) {
				Broken("runs past its last word");
				return nullptr;
			}
			m_fTimer = static_cast<float>(word[1]) * TICKS_PER_MS;
			if (command == CMD_DELAY) {
				m_fDelay = m_fTimer;
			}
			word += 2;
			break;
		case CMD_COUNTER:
		case CMD_LOOP: {
			if (!operands(2)) {
				Broken("runs past its last word");
				return nullptr;
			}
			const uint16_t counter = word[1];
			if (counter >= 8) {
				Broken("names a counter of 8 or more");
				return nullptr;
			}
			if (command == CMD_COUNTER) {
				m_counters[counter] = word[2];
				word += 3;
			} else if (m_counters[counter] == ENDLESS) {
				if (!jump(word[2])) {
					return nullptr;
				}
			} else if (--m_counters[counter] == 0) {
				word += 3;
			} else if (!jump(word[2])) {
				return nullptr;
			}
			break;
		}
		case CMD_END:
			m_dwState = 0;
			return nullptr;
		default:
			++word;
			break;
		}
	}
	Broken("loops without a frame word");
	return nullptr;
}

void zoxMorvanePolyAnim::Broken(const char* what) {
	zoxPlatform::Warn("zoxMorvanePolyAnim: texture animation sequence %u %s; the animation stops\n", m_dwSequence,
		what);
	m_dwState = 0;
	m_iPosition = -1;
}

void zoxMorvanePolyAnim::OnTick() {
	// Steps with the world: an animation's end may change the level's logic.
	if (!m_pAnimSequences || m_dwState == 0 || m_iPosition == -1 || zoxGame::cLocal->WorldHeld()) {
		return;
	}
	m_fTimer -= 1.0f;
	if (m_fTimer > 0.0f || m_dwState != 1 || m_fTimer == 0.0f) {
		return;
	}
	if (m_dwSequence >= m_pAnimSequences->Length()) {
		Broken("is not in the sequence table");
		return;
	}
	const zoxArray<uint16_t>& sequence = (*m_pAnimSequences)[m_dwSequence];
	if (static_cast<uint32_t>(m_iPosition) >= sequence.Length()) {
		Broken("runs past its last word");
		return;
	}
	const uint16_t* stream = sequence.begin();
	const uint16_t* end = sequence.end();
	// With no timer word and a delay too small to lift the timer above 0,
	// several frames go by in one tick; one word budget for the whole tick
	// bounds a stream that would never lift it.
	float running = m_fTimer;
	uint32_t budget = STEP_WORD_BUDGET;
	do {
		running += m_fDelay;
		m_fTimer = running;
		const uint16_t* next = Run(stream + m_iPosition, stream, end, budget);
		if (m_dwState != 1) {
			if (!next && m_iPosition != -1) {
				// The end word: the program is over and says so to the level.
				m_iPosition = -1;
				zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
				if (level && m_iTriggerMod >= 0) {
					level->m_cTriggerMgr.ApplyTriggerMod(
						level->m_cTriggerMgr.Mod(static_cast<uint32_t>(m_iTriggerMod)));
				}
			}
			return;
		}
		if (!next) {
			return;
		}
		m_iPosition = static_cast<int32_t>(next - stream);
		running = running < 0.0f ? running : 0.0f;
		if (m_fTimer < 0.0f && static_cast<uint32_t>(m_iPosition) >= sequence.Length()) {
			Broken("runs past its last word");
			return;
		}
	} while (m_fTimer < 0.0f);
}
