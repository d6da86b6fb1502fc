#pragma once
/*
  zoxScriptManagerLocal: the script manager over AngelScript (see
  zoxScriptManager.h for the service's rules).

  Script text goes through the parser (preprocessed, from the virtual file
  system) token by token, spacing and line breaks kept so that compiler line
  numbers match the file; only comments disappear. Two directives are
  rewritten on the way: "$script <n>" opens the body of map script n and
  "$restart;" queues the current map script again from its start.

  Compiler errors end the program, except while the core module builds with
  `developer` 1, when they are gathered and the user is offered a rebuild.
  Warnings count as errors (a core script that warns does not build).
  Files run by `callfile` come from the base folder only (no absolute names,
  no ".." parts), and their compile errors are reported as warnings: a
  console command must not end the program over a typo.

  Runaway scripts: a script call that has not returned after
  CallTimeLimit() seconds (checked at each turn of a loop and each call:
  scripts are built without line cues, so straight-line code never stops
  for the check) is aborted and
  reported as a script exception of the function and line it had reached;
  calls nested inside a call share the outermost call's limit. Recursion
  deeper than MAX_CALL_DEPTH calls, or past MAX_STACK_BYTES of script stack,
  is the script exception "Stack overflow". As with every script exception,
  the core module's calls then end the program with the message, while a
  map script or a `callfile` script is reported as a warning and stops.

  A `callfile` given before the script engine exists (in a configuration
  script read during start-up) is held and runs once Init has run main.

  Threads: as zoxScriptManager. The stats flag is flipped by a console command
  and read by the game's drawing; a torn read only delays the overlay a frame.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "script/zoxScriptManager.h"

#include <angelscript.h>

#include <chrono>
#include <cstdint>

class zoxCvar;
class zoxLexer;
class zoxParser;
class zoxTaggedMemBlock;

// The heap every allocation of the script engine comes from.
extern zoxTaggedMemBlock hb_script;
// "Dumps compiled level scripts to disk": LoadLevelScript writes its
// processed text as "scriptout.txt" in the base folder.
extern zoxCvar g_dumpmapscripts;

class zoxScriptManagerLocal final : public zoxScriptManager {
public:
	// One queued or running map script; owned by the manager's list.
	struct mapScriptInfo_s {
		zoxStr name;
		zoxActor* instigator;
		float delay;
		bool finished;
		AngelScript::asIScriptContext* context;
		zoxLinklist<mapScriptInfo_s> node;
	};

	// Step by which UpdateLevelScripts counts delays down: one game tick.
	static const float GAME_DELTA_TIME;
	// Bounds of a runaway script (see the header comment).
	static constexpr double DEFAULT_CALL_TIME_LIMIT = 10.0;
	static constexpr int MAX_CALL_DEPTH = 2048;
	static constexpr int MAX_STACK_BYTES = 4 * 1024 * 1024;

	zoxScriptManagerLocal();
	zoxScriptManagerLocal(const zoxScriptManagerLocal&) = delete;
	zoxScriptManagerLocal& operator=(const zoxScriptManagerLocal&) = delete;

	void Init() override;
	void Shutdown() override;
	void CallExternalScript(const char* file, const char* declaration) override;
	void CallCommand(const char* declaration) override;
	void DrawGCStats() override;
	void PushState() override;
	void PopState() override;
	bool PrepareFunction(const char* declaration) override;
	bool PrepareFunction(AngelScript::asIScriptFunction* function) override;
	bool Execute() override;
	int RegisterMethod(const char* objectName, const char* declaration,
		const AngelScript::asSFuncPtr& function) override;
	bool LoadLevelScript(const char* file) override;
	void CallMapScript(int number, zoxActor* instigator) override;
	void CallDelayedMapScript(const char* name, zoxActor* instigator, float delay) override;
	void CallDelayedMapScript(int number, zoxActor* instigator, float delay) override;
	void HaltMapScript(int number) override;
	void UpdateLevelScripts() override;
	void DestroyLevelScripts() override;

	// Seconds a script call may run; tests shorten it.
	void SetCallTimeLimit(double seconds) {
		m_dCallTimeLimit = seconds;
		m_callLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
			std::chrono::duration<double>(seconds));
	}
	double CallTimeLimit() const { return m_dCallTimeLimit; }
	// `callfile` calls waiting for Init.
	uint32_t HeldCallCount() const { return m_heldFiles.Length(); }

	// Whether the script-file list holds the name (folder and extension removed).
	bool HasScriptFile(const char* name) const;

	// Appends the compiler's text for the lexer's tokens to out, rewriting the
	// directives; answers whether any token was more than spacing or an
	// unrecognised symbol. Errors go through the parser (fatal).
	bool ProcessTokens(zoxLexer* lexer, zoxParser* parser, zoxStr& out);
	// The file, preprocessed, as one section of module (none when the file is
	// missing or has no content).
	void ProcessScript(const char* file, AngelScript::asIScriptModule* module);

	// The five labelled lines of the garbage collector's statistics.
	void FormatGCStats(zoxStr lines[5]) const;
	// Where DrawGCStats hands its lines; the renderer's statistics text
	// installs itself here. Null draws nothing.
	static void (*s_pfnStatText)(const char* text);

	// Whether the game's current state is the play loop (for `puke`); the
	// game installs the test. Without one no game state is the play loop.
	static bool (*s_pfnInPlayLoop)();

	AngelScript::asIScriptEngine* Engine() const { return m_pEngine; }
	AngelScript::asIScriptContext* MainContext() const { return m_pCtx; }
	AngelScript::asIScriptModule* CoreModule() const { return m_pModule; }
	AngelScript::asIScriptModule* LevelModule() const { return m_pLevelModule; }
	const zoxStr& ErrorText() const { return m_errorText; }
	const zoxStr& ScriptText() const { return m_scriptText; }
	bool StatsEnabled() const { return m_bStats; }
	void ToggleStats() { m_bStats = !m_bStats; }
	int32_t CurrentMapScript() const { return m_iCurrentMapScript; }
	// Map-script records, newest first.
	mapScriptInfo_s* FirstMapScript() const;

	// Engine callbacks (plain functions; param is the manager).
	static void MessageCallback(const AngelScript::asSMessageInfo* message, void* param);
	static void ExceptionCallback(AngelScript::asIScriptContext* context, void* param);
	static void LineCallback(AngelScript::asIScriptContext* context, void* param);
	static void Delay(float seconds);

private:
	// Brackets one call into script code: the outermost one starts the clock.
	class scopedCall_t {
	public:
		explicit scopedCall_t(zoxScriptManagerLocal& manager);
		~scopedCall_t();
		scopedCall_t(const scopedCall_t&) = delete;
		scopedCall_t& operator=(const scopedCall_t&) = delete;

	private:
		zoxScriptManagerLocal& m_manager;
	};

	// Runs the context under the time limit. An aborted runaway answers
	// asEXECUTION_ABORTED with its report in m_runawayText.
	int ExecuteBounded(AngelScript::asIScriptContext* context);
	// Makes a context of this manager watched by the line callback.
	void WatchContext(AngelScript::asIScriptContext* context);
	void Compile();
	// The core module's function of that declaration, or null.
	AngelScript::asIScriptFunction* CoreFunction(const char* declaration);
	void RunMapScript(mapScriptInfo_s* record);
	void RemoveMapScript(mapScriptInfo_s* record);
	mapScriptInfo_s* QueueMapScript(const char* name, zoxActor* instigator, float delay);
	// The main context's exception text while it is in the exception state.
	zoxStr ExceptionText() const;

	bool m_bStats;
	AngelScript::asIScriptEngine* m_pEngine;
	AngelScript::asIScriptContext* m_pCtx;
	AngelScript::asIScriptModule* m_pModule;
	// The core module's functions found so far, by the declaration asked
	// for; emptied whenever the module is built again or goes.
	zoxTMap<AngelScript::asIScriptFunction*, zoxStr, const char*> m_coreFunctions;
	// The entry asked for last (nodes keep their place): a caller repeating
	// one call pays a compare of its declaration instead of a hash. Forgotten
	// with the map.
	const zoxTMap<AngelScript::asIScriptFunction*, zoxStr, const char*>::node_t* m_pLastCoreFunction = nullptr;
	void ForgetCoreFunctions();
	zoxLinklist<mapScriptInfo_s> m_mapScripts;
	zoxArray<zoxStr> m_scriptFiles;
	zoxStr m_scriptText;
	AngelScript::asIScriptModule* m_pLevelModule;
	int32_t m_iCurrentMapScript;
	int32_t m_iSavedState;
	bool m_bCompileFailed;
	bool m_bCompiling;
	zoxStr m_errorText;
	// Set while a `callfile` script builds: its errors are warnings.
	bool m_bExternalBuild;

	double m_dCallTimeLimit = DEFAULT_CALL_TIME_LIMIT;
	// The same limit in the clock's own units.
	std::chrono::steady_clock::duration m_callLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
		std::chrono::duration<double>(DEFAULT_CALL_TIME_LIMIT));
	int32_t m_iCallDepth = 0;
	std::chrono::steady_clock::time_point m_callDeadline;
	uint32_t m_iLinesSinceClockCheck = 0;
	zoxStr m_runawayText;
	zoxArray<zoxStr> m_heldFiles;
	zoxArray<zoxStr> m_heldDeclarations;
};

extern zoxScriptManagerLocal g_cScriptManagerLocal;
