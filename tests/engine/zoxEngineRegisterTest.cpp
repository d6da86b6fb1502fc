// The start-up check of the engine's upward slots: with every registration
// call made (the test program's main makes them) none is empty, and each
// kind of slot a missing call would leave empty is named with the call, so
// the program stops saying which instead of going on with a silent default.
#include "engine/zoxEngineRegister.h"

#include "core/zoxCommand.h"
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxStatManager.h"
#include "framework/zoxBaseFolder.h"
#include "framework/zoxFoundationImports.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformImports.h"
#include "renderer/zoxMoviePlayer.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "social/zoxSocialManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using restore_t = std::function<void()>;

// Empties one slot for the length of a case; answers what puts it back.
template <typename T>
std::function<restore_t()> Emptying(T& slot) {
	// Nothing is emptied when the table entry is built; the outer call does that, and the value it
	// saves is the one held at that moment. Both lambdas hold the slot by reference, so this suits
	// only slots that outlive the table, such as the static pointers passed below.
	return [&slot] {
		T kept = slot;
		slot = nullptr;
		return [&slot, kept] { slot = kept; };
	};
}

// Installed records outlive their installation: the copies are static.
zoxPlatformImports s_platform;
zoxFoundationImports s_foundation;
zoxCvar::networkQuery_s s_networkQuery;

TEST(EngineRegister, EveryRegistrationCallMadeLeavesNoSlotEmpty) {
	const char* empty = zoxEngineLoop::EmptySlot();
	// A null answer means that no slot is empty. The text is streamed only when the comparison
	// fails, and then it is not null.
	EXPECT_EQ(empty, nullptr) << empty;
}

TEST(EngineRegister, EachKindOfEmptySlotIsNamedWithTheCallThatFillsIt) {
	// Calling empty() clears one slot and returns the function that restores it. slot only labels
	// failure messages, while named must occur somewhere in the text EmptySlot() gives.
	struct case_s {
		const char* slot;
		std::function<restore_t()> empty;
		const char* named;
	};
	const case_s kCases[] = {
		{"a field of the platform's imports",
			[] {
				// Starting from a copy of the installed table leaves one field null and the rest
				// as they were, so the answer can be pinned to that field. SetImports hands back
				// the previous pointer, which the restore installs again.
				s_platform = zoxPlatform::Imports();
				s_platform.display.suspend = nullptr;
				const zoxPlatformImports* kept = zoxPlatform::SetImports(&s_platform);
				return restore_t([kept] { zoxPlatform::SetImports(kept); });
			},
			"platform's imports' display.suspend (zoxEngineLoop::Register)"},
		{"a field of the foundation's imports",
			[] {
				s_foundation = zoxFoundation::Imports();
				s_foundation.directoryExists = nullptr;
				const zoxFoundationImports* kept = zoxFoundation::SetImports(&s_foundation);
				return restore_t([kept] { zoxFoundation::SetImports(kept); });
			},
			"foundation's imports (zoxPlatform::Register)"},
		{"a console draw hook",
			[] {
				// The hooks are held by value: one copy stays untouched for the restore while the
				// other loses a single hook.
				const zoxConsole::drawHooks_s kept = zoxConsole::DrawHooks();
				zoxConsole::drawHooks_s hooks = kept;
				hooks.stringWidth = nullptr;
				zoxConsole::SetDrawHooks(hooks);
				return restore_t([kept] { zoxConsole::SetDrawHooks(kept); });
			},
			"console's draw hooks (zoxRender::Register)"},
		{"the statistics' painter",
			[] {
				// The painter is read before it is cleared, since the restore needs the old
				// pointer.
				zoxStatPainter* kept = zoxStatManager::GetPainter();
				zoxStatManager::SetPainter(nullptr);
				return restore_t([kept] { zoxStatManager::SetPainter(kept); });
			},
			"statistics' painter (zoxRender::Register)"},
		{"the base folder's provider",
			[] {
				const zoxBaseFolder::provider_t kept = zoxBaseFolder::SetProvider(nullptr);
				return restore_t([kept] { zoxBaseFolder::SetProvider(kept); });
			},
			"base folder's provider (zoxCore::Register)"},
		{"the action query",
			[] {
				const zoxCommand::actionQuery_t kept = zoxCommand::ActionQuery();
				zoxCommand::SetActionQuery(nullptr);
				return restore_t([kept] { zoxCommand::SetActionQuery(kept); });
			},
			"action query (zoxCore::Register)"},
		{"a field of the settings' network query",
			[] {
				// The dereference needs a query to be installed; the assertion at the top of the
				// loop has just found no empty slot.
				s_networkQuery = *zoxCvar::NetworkQuery();
				s_networkQuery.updateCvar = nullptr;
				const zoxCvar::networkQuery_s* kept = zoxCvar::SetNetworkQuery(&s_networkQuery);
				return restore_t([kept] { zoxCvar::SetNetworkQuery(kept); });
			},
			"settings' network query (zoxNet::Register)"},
		{"the network session", Emptying<zoxNetwork*>(zoxNetwork::cNet), "network session (zoxNet::Register)"},
		{"the peer transport",
			[] {
				const zoxSocialManager::installer_t kept = zoxSocialManager::PeerTransportInstaller();
				zoxSocialManager::SetPeerTransportInstaller(nullptr);
				return restore_t([kept] { zoxSocialManager::SetPeerTransportInstaller(kept); });
			},
			"peer transport (zoxNet::Register)"},
		{"the movie player", Emptying<zoxMoviePlayer*>(zox::cMoviePlayer), "movie player (zoxMovie::Register)"},
		{"the engine", Emptying<zoxEngine*>(zox::cEngine), "the engine (zoxEngineLoop::Register)"},
		{"the render commands' game-thread query",
			[] {
				zoxRenderGameThreadQuery* kept = zoxRender::cCommands->GameThreadQuery();
				zoxRender::cCommands->SetGameThreadQuery(nullptr);
				return restore_t([kept] { zoxRender::cCommands->SetGameThreadQuery(kept); });
			},
			"game-thread query (zoxEngineLoop::Register)"},
		{"the render commands' statistics",
			[] {
				zoxRenderCommandStats* kept = zoxRender::cCommands->Stats();
				zoxRender::cCommands->SetStats(nullptr);
				return restore_t([kept] { zoxRender::cCommands->SetStats(kept); });
			},
			"render commands' statistics (zoxEngineLoop::Register)"},
	};
	for (const case_s& c : kCases) {
		// Each case must start with every slot filled, or a slot left over from an earlier case
		// could be reported in place of the one under test.
		ASSERT_EQ(zoxEngineLoop::EmptySlot(), nullptr) << "before " << c.slot;
		const restore_t restore = c.empty();
		const char* empty = zoxEngineLoop::EmptySlot();
		// The text is copied before the slot is refilled, so the later check does not depend on
		// how long the returned pointer stays good. Null becomes an empty string because
		// std::string cannot be built from a null pointer.
		const std::string named = empty ? empty : "";
		// Restoring comes before the checks because a failing ASSERT_NE returns from the test at
		// once, which would leave the slot empty for whatever runs next.
		restore();
		ASSERT_NE(empty, nullptr) << c.slot << " left empty is not found";
		EXPECT_NE(named.find(c.named), std::string::npos) << c.slot << ": " << named;
	}
	// The check inside the loop covers only the restores of earlier cases, so the last one is
	// checked here.
	EXPECT_EQ(zoxEngineLoop::EmptySlot(), nullptr) << "every slot is put back";
}

}
