/*
 * Runs AngelScript code for the game: creates the engine, turns script files into module text and
 * executes core functions, console-named files and map scripts. Script calls meet in
 * ExecuteBounded, which gives the outermost call a deadline that LineCallback checks. Core calls
 * share one context and go through a prepare step followed by an execute step. A map script is a
 * list record with its own pooled context: it is queued, run, suspended by Delay, and resumed or
 * removed by UpdateLevelScripts. Compiler messages reach MessageCallback, which picks the outcome
 * from flags set around each build.
 */
#include "script/zoxScriptManagerLocal.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxLexer.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "script/zoxScriptObjHandle.h"
#include "script/zoxScriptObjects.h"

#include <angelscript/scriptarray.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

using namespace AngelScript;

ZOX_TAGGED_HEAP(5) zoxTaggedMemBlock hb_script("script");

zoxScriptManagerLocal g_cScriptManagerLocal;

namespace zoxGame {
zoxScriptManager* const cScriptManager = &g_cScriptManagerLocal;
}

zoxCvar g_dumpmapscripts("g_dumpmapscripts", CVF_BOOL | CVF_CONFIG, "0", "Dumps compiled level scripts to disk");

const float zoxScriptManagerLocal::GAME_DELTA_TIME = 1.0f / 60.0f;
void (*zoxScriptManagerLocal::s_pfnStatText)(const char* text) = nullptr;
bool (*zoxScriptManagerLocal::s_pfnInPlayLoop)() = nullptr;

// The registry is a local static, so it is built on first use and can take registrations from
// other files' static initialisers, whatever order those run in.
zoxDelegate& zoxScriptManager::Delegate() {
	static zoxDelegate registry;
	return registry;
}

namespace {

void* ScriptAlloc(size_t size) {
	// The engine may ask for nothing; a tagged block always has a body.
	return zoxTaggedMemory::Malloc(size ? size : 1, hb_script, __FILE__, __LINE__);
}

void ScriptFree(void* memory) {
	if (memory) {
		zoxTaggedMemory::Free(memory, __FILE__, __LINE__);
	}
}

[[noreturn]] void Fatal(const char* text) {
	// Passed as an argument and not as the format, because compiler and exception text can hold
	// percent signs.
	zoxPlatform::Fatal("%s", text);
}

// A file name with its folder and extension removed.
zoxStr BareName(const char* file) {
	// Slashes are normalised first so that the path step sees one kind of separator:
	// "scripts\main.txt" becomes "scripts/main.txt", then "main.txt", then "main". A null name
	// gives an empty one.
	zoxStr name(file ? file : "");
	name.NormalizeSlashes();
	name.StripPath();
	name.StripExtension();
	return name;
}

// callfile reads only below the base folder: no absolute names, no "..".
bool IsInsideBaseFolder(const zoxStr& name) {
	// Expects slashes already normalised, as the caller does. The colon test catches drive names
	// such as "C:/x.txt".
	if (name.IsEmpty() || name[0] == '/' || (name.Length() > 1 && name[1] == ':')) {
		return false;
	}
	zoxArray<zoxStr> parts;
	name.Split(parts, '/');
	for (uint32_t i = 0; i < parts.Length(); ++i) {
		// Whole parts are compared, so "a..b.txt" passes while "maps/../x.txt" is refused.
		if (parts[i] == "..") {
			return false;
		}
	}
	return true;
}

// Leaves the lexer standing on the first token that is not white space. That token is already
// read, so callers look at it directly instead of calling Find again.
void SkipWhiteSpace(zoxLexer* lexer) {
	while (lexer->Find()) {
		if (lexer->tokenType != TK_WHITESPACE) {
			return;
		}
	}
}

// The report of a script exception (or of a runaway call stopped at that
// point): what happened and where.
zoxStr ExceptionReport(const char* what, const asIScriptFunction* function, int line, int column,
	const char* section) {
	zoxStr text("Script exception has occured:");
	text += "\nException: ";
	text += what ? what : "";
	text += "\nFunction: ";
	text += function && function->GetName() ? function->GetName() : "";
	text += "\nLine: ";
	text += zoxStr::ToString(line, 10);
	text += "\nColumn: ";
	text += zoxStr::ToString(column, 10);
	text += "\nSection: ";
	text += section ? section : "";
	return text;
}

// ProcessTokens writes the same name into the script text and HaltMapScript searches for its first
// part. The three formats must change together, or queued scripts will not find their functions.
zoxStr MapScriptName(int number) { return zoxStr(zoxStr::Format("mapscript_%i_root", number)); }

void CmdCall() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::cApp->Printf("Usage: call <\"function name\">\n");
		return;
	}
	// Only functions without arguments or result can be called: "call foo" looks up "void
	// foo(void)".
	const zoxStr declaration(zoxStr::Format("void %s(void)", zox::cCommands->GetArgv(1)));
	g_cScriptManagerLocal.CallCommand(declaration.c_str());
}

void CmdCallFile() {
	if (zox::cCommands->GetArgc() < 3) {
		zoxPlatform::cApp->Printf("Usage: callfile <\"file name\"> <\"function name\">\n");
		return;
	}
	const zoxStr file(zox::cCommands->GetArgv(1));
	const zoxStr declaration(zoxStr::Format("void %s(void)", zox::cCommands->GetArgv(2)));
	g_cScriptManagerLocal.CallExternalScript(file.c_str(), declaration.c_str());
}

void CmdScriptMem() {
	zoxPlatform::cApp->CPrintf(zoxColor::cyan, "Script Memory Usage:\n");
	zoxPlatform::cApp->CPrintf(zoxColor::yellow, "%ikb\n", static_cast<int>(zoxTaggedMemory::Usage(hb_script) / 1024));
}

void CmdStatScripts() { g_cScriptManagerLocal.ToggleStats(); }

void CmdPuke() {
	if (!zoxScriptManagerLocal::s_pfnInPlayLoop || !zoxScriptManagerLocal::s_pfnInPlayLoop()) {
		return;
	}
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::cApp->Printf("puke <script number>\n");
		return;
	}
	// The script started here receives a null instigator handle.
	if (g_cScriptManagerLocal.LevelModule()) {
		g_cScriptManagerLocal.CallMapScript(static_cast<int>(std::strtol(zox::cCommands->GetArgv(1), nullptr, 10)),
			nullptr);
	}
}

zoxCommandItem s_callCommand("call", CmdCall);
zoxCommandItem s_callFileCommand("callfile", CmdCallFile);
zoxCommandItem s_scriptMemCommand("scriptmem", CmdScriptMem);
zoxCommandItem s_statScriptsCommand("statscripts", CmdStatScripts);
zoxCommandItem s_pukeCommand("puke", CmdPuke);

}  // namespace

zoxScriptManagerLocal::zoxScriptManagerLocal()
	: m_bStats(false), m_pEngine(nullptr), m_pCtx(nullptr), m_pModule(nullptr), m_mapScripts(nullptr),
	  m_scriptFiles(64), m_pLevelModule(nullptr), m_iCurrentMapScript(0), m_iSavedState(0),
	  m_bCompileFailed(false), m_bCompiling(false), m_bExternalBuild(false) {}

void zoxScriptManagerLocal::Init() {
	// Comes before the engine is created, so that the engine's own allocations already come from
	// the tagged heap and can later be handed back through ScriptFree.
	if (asSetGlobalMemoryFunctions(ScriptAlloc, ScriptFree) < 0) {
		Fatal("zoxScriptManager::Init: Unable to register memory functions\n");
	}
	m_pEngine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
	if (!m_pEngine) {
		Fatal("zoxScriptManager::Init: Unable to register script engine\n");
	}
	zoxScriptBind::Check(m_pEngine->SetEngineProperty(asEP_COMPILER_WARNINGS, 2), "compiler warnings as errors");
	// Line cues only where code can repeat (loops, calls): the runaway check
	// needs no more, and a cue per statement is a callback per statement.
	zoxScriptBind::Check(m_pEngine->SetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES, true), "no line cues");
	// Runaway recursion ends as "Stack overflow" instead of growing the heap.
	zoxScriptBind::Check(m_pEngine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, MAX_CALL_DEPTH), "call depth limit");
	zoxScriptBind::Check(m_pEngine->SetEngineProperty(asEP_MAX_STACK_SIZE, MAX_STACK_BYTES), "stack size limit");
	zoxScriptBind::Check(m_pEngine->SetMessageCallback(asFUNCTION(MessageCallback), this, asCALL_CDECL),
		"message callback");
	m_pCtx = m_pEngine->CreateContext();
	zoxAssert(m_pCtx);
	// Only the main context gets this callback. A map script's pooled context gets just the line
	// callback, so its exceptions come back to RunMapScript as a result and end as a warning.
	zoxScriptBind::Check(m_pCtx->SetExceptionCallback(asFUNCTION(ExceptionCallback), this, asCALL_CDECL),
		"exception callback");
	WatchContext(m_pCtx);

	zoxScriptBind::Check(m_pEngine->RegisterGlobalProperty("const float GAME_DELTA_TIME",
		const_cast<float*>(&GAME_DELTA_TIME)), "const float GAME_DELTA_TIME");
	zoxScriptBind::Check(m_pEngine->RegisterGlobalFunction("void delay(const float)", asFUNCTION(Delay),
		asCALL_CDECL), "void delay(const float)");

	// From here to the delegate call, types and functions are registered. All of it has to precede
	// Compile, since a script can only name what the engine already knows when the module builds.
	// The true makes this the default array type, which gives scripts the "int[]" form.
	RegisterScriptArray(m_pEngine, true);
	zoxScriptObjHandle::Init(m_pEngine);
	InitCommonScriptObjects(m_pEngine);
	Delegate().Exec(zoxScriptEvents::OnScriptObjectInit);

	Compile();
	zoxAssert(m_pModule);
	if (PrepareFunction("void main(void)")) {
		Execute();
	}
	// Calls held from the configuration scripts, in the order they came.
	const zoxArray<zoxStr> files(std::move(m_heldFiles));
	const zoxArray<zoxStr> declarations(std::move(m_heldDeclarations));
	// The engine exists by now, so CallExternalScript runs these calls instead of holding them
	// again.
	for (uint32_t i = 0; i < files.Length(); ++i) {
		CallExternalScript(files[i].c_str(), declarations[i].c_str());
	}
	zoxPlatform::cApp->Printf("Script System Initialized\n");
}

void zoxScriptManagerLocal::Shutdown() {
	zoxPlatform::cApp->Printf("Shutting down scripting system\n");
	// Pooled contexts must go back before the engine goes.
	DestroyLevelScripts();
	// The context is released before the engine that made it.
	if (m_pCtx) {
		m_pCtx->Release();
	}
	if (m_pEngine) {
		m_pEngine->ShutDownAndRelease();
	}
	// Forgotten so that a second Shutdown or a later Init never touches them.
	m_pCtx = nullptr;
	m_pEngine = nullptr;
	m_pModule = nullptr;
	ForgetCoreFunctions();
	m_pLevelModule = nullptr;
	zoxScriptObjHandle::Init(nullptr);
	// Emptied last: releasing the contexts and the engine still frees blocks of this heap through
	// ScriptFree.
	zoxTaggedMemory::Purge(hb_script, __FILE__, __LINE__);
}

// Builds the core module, repeating for as long as the build fails and the user agrees to try
// again. Failure is learnt from m_bCompileFailed, which MessageCallback sets during Build, and not
// from Build's result. Each round reads the script file again, so edits made while the question is
// open take effect.
void zoxScriptManagerLocal::Compile() {
	m_bCompiling = true;
	for (;;) {
		m_pModule = m_pEngine->GetModule("core", asGM_CREATE_IF_NOT_EXISTS);
		// The remembered functions belong to the module's previous build and must not be handed
		// out after this one.
		ForgetCoreFunctions();
		ProcessScript("scripts/main.txt", m_pModule);
		m_bCompileFailed = false;
		m_scriptText.Clear();
		m_scriptFiles.Empty();
		// Cleared right before Build, so that the question below shows only this round's messages.
		m_errorText.Clear();
		m_pModule->Build();
		if (!m_bCompileFailed) {
			m_bCompiling = false;
			return;
		}
		m_errorText += "\n\nRecompile?";
		m_errorText += ExceptionText();
		if (zoxPlatform::cApp->MessageYesNo("%s", m_errorText.c_str()) == zoxPlatformApp::MSGBOX_ID_YES) {
			// Discarding the failed module makes the next GetModule create an empty one, so that
			// the old script section is not built along with the new.
			m_pModule->Discard();
			m_pModule = nullptr;
			continue;
		}
		m_bCompileFailed = false;
		m_bCompiling = false;
		zoxPlatform::cApp->Shutdown();
		return;
	}
}

zoxStr zoxScriptManagerLocal::ExceptionText() const {
	if (m_pCtx && m_pCtx->GetState() == asEXECUTION_EXCEPTION && m_pCtx->GetExceptionString()) {
		return zoxStr(m_pCtx->GetExceptionString());
	}
	return zoxStr();
}

// Copies tokens to out one by one and replaces the "$" directives. For example "$script 7 {
// delay(1); $restart; }" gives "void mapscript_7_root(zActor @instigator) { delay(1);
// Game.CallDelayedMapScript("mapscript_7_root", instigator, 0); }". The restart text uses the
// parameter name instigator, so the directive only compiles inside a script body.
bool zoxScriptManagerLocal::ProcessTokens(zoxLexer* lexer, zoxParser* parser, zoxStr& out) {
	// White space and line breaks must arrive as tokens: dropping them would shift the line
	// numbers in compiler messages and could join neighbouring words.
	lexer->flags |= LEXF_UNKNOWNSYMBOLS | LEXF_WHITESPACE | LEXF_QUOTESYMBOL | LEXF_NEWLINES;
	bool content = false;
	while (lexer->Find()) {
		if (lexer->tokenType == TK_DOLLAR) {
			SkipWhiteSpace(lexer);
			const zoxStr word(lexer->token);
			if (word == "script") {
				// Remembered in the member because a later "$restart" carries no number of its own
				// and refers to the last script opened.
				m_iCurrentMapScript = lexer->GetNumber();
				out += zoxStr::Format("void mapscript_%i_root(zActor @instigator)", m_iCurrentMapScript);
			} else if (word == "restart") {
				SkipWhiteSpace(lexer);
				lexer->MustMatchToken(TK_SEMICOLON);
				out += "Game.CallDelayedMapScript(";
				out += zoxStr::Format("\"mapscript_%i_root\", instigator, 0);", m_iCurrentMapScript);
			} else {
				parser->Error("zoxScriptManagerLocal::ProcessScript: unknown script directive: %s\n", word.c_str());
			}
			content = true;
			continue;
		}
		// Relies on the order of the token constants: a token kind placed outside this range is
		// still copied, but does not count as content.
		if (lexer->tokenType >= TK_NUMBER && lexer->tokenType <= TK_LESSEQUAL) {
			content = true;
		}
		out += lexer->token;
	}
	return content;
}

void zoxScriptManagerLocal::ProcessScript(const char* file, asIScriptModule* module) {
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->Open(file, nullptr);
	if (!lexer) {
		return;
	}
	zoxStr text;
	const bool content = ProcessTokens(lexer, parser.Get(), text);
	// Collected even when no section is added, as LoadLevelScript may write this text to disk.
	m_scriptText += text;
	if (content) {
		// The bare name is what compiler messages and exception reports show as the section, so
		// "scripts/main.txt" appears as "main".
		const zoxStr section = BareName(file);
		zoxScriptBind::Check(module->AddScriptSection(section.c_str(), text.c_str(), text.Length(), 0),
			"script section");
	}
	parser->Close();
}

void zoxScriptManagerLocal::MessageCallback(const asSMessageInfo* message, void* param) {
	zoxScriptManagerLocal* self = static_cast<zoxScriptManagerLocal*>(param);
	const zoxStr text(zoxStr::Format("%s (%d, %d) : %s\n", message->section ? message->section : "", message->row,
		message->col, message->message ? message->message : ""));
	// The external flag is tested first and gives a warning. Errors are gathered only while
	// Compile runs with developer at exactly 1. Everything else, level scripts included, ends the
	// program here.
	switch (message->type) {
	case asMSGTYPE_ERROR:
		if (self->m_bExternalBuild) {
			zoxPlatform::cApp->Warning("%s", text.c_str());
		} else if (self->m_bCompiling && developer.GetInt() == 1) {
			self->m_errorText += text;
			self->m_bCompileFailed = true;
		} else {
			Fatal(text.c_str());
		}
		break;
	case asMSGTYPE_WARNING:
		// Kept so that the rebuild question also shows the warnings that made the build fail.
		self->m_errorText += text;
		if (self->m_bExternalBuild) {
			zoxPlatform::cApp->Warning("%s", text.c_str());
		}
		break;
	default:
		zoxPlatform::cApp->Printf("%s", text.c_str());
		break;
	}
}

// Runs at the moment of the exception, while the context can still tell the function, line and
// section it had reached.
void zoxScriptManagerLocal::ExceptionCallback(asIScriptContext* context, void*) {
	int column = 0;
	const char* section = nullptr;
	const int line = context->GetExceptionLineNumber(&column, &section);
	Fatal(ExceptionReport(context->GetExceptionString(), context->GetExceptionFunction(), line, column, section)
			  .c_str());
}

namespace {

// The steady clock at the kernel's tick (a few milliseconds): far finer than
// any call limit, and read without the cost of the precise clock, which
// would otherwise be a good part of a short call.
std::chrono::steady_clock::time_point CoarseNow() {
	// The deadline and the check against it both come from this function, so they are always
	// compared on the same clock.
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
	return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
		std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

}

// Stops a script call that has passed its deadline. Outside ExecuteBounded the depth is 0 and
// nothing is limited. Otherwise the counter lets only each 256th callback read the clock: with a
// 10 second limit and a start at 100 s, the first such callback at or after 110 s aborts.
void zoxScriptManagerLocal::LineCallback(asIScriptContext* context, void* param) {
	zoxScriptManagerLocal* self = static_cast<zoxScriptManagerLocal*>(param);
	// The clock is read every 256 statements: cheap enough for every line.
	if (self->m_iCallDepth == 0 || (++self->m_iLinesSinceClockCheck & 255u) != 0 ||
		CoarseNow() < self->m_callDeadline) {
		return;
	}
	int column = 0;
	const char* section = nullptr;
	const int line = context->GetLineNumber(0, &column, &section);
	const zoxStr what(zoxStr::Format("Script call did not return within %g seconds", self->m_dCallTimeLimit));
	// Stored before the abort because a filled report is how callers tell a runaway from any other
	// aborted context.
	self->m_runawayText = ExceptionReport(what.c_str(), context->GetFunction(0), line, column, section);
	context->Abort();
}

zoxScriptManagerLocal::scopedCall_t::scopedCall_t(zoxScriptManagerLocal& manager) : m_manager(manager) {
	// Only the step from depth 0 to 1 sets the deadline, restarts the counter and drops the old
	// report. A nested call runs on what is left of the outer call's time and so cannot extend it.
	if (m_manager.m_iCallDepth++ == 0) {
		m_manager.m_callDeadline = CoarseNow() + m_manager.m_callLimit;
		m_manager.m_iLinesSinceClockCheck = 0;
		if (!m_manager.m_runawayText.IsEmpty()) {
			m_manager.m_runawayText.Clear();
		}
	}
}

zoxScriptManagerLocal::scopedCall_t::~scopedCall_t() {
	m_manager.m_iCallDepth -= 1;
}

int zoxScriptManagerLocal::ExecuteBounded(asIScriptContext* context) {
	scopedCall_t call(*this);
	return context->Execute();
}

void zoxScriptManagerLocal::WatchContext(asIScriptContext* context) {
	zoxScriptBind::Check(context->SetLineCallback(asFUNCTION(LineCallback), this, asCALL_CDECL), "line callback");
}

void zoxScriptManagerLocal::PushState() {
	// Remembered because running the nested function changes the context's state, so PopState
	// could no longer tell from the context whether anything was pushed.
	m_iSavedState = m_pCtx->GetState();
	if (m_iSavedState == asEXECUTION_ACTIVE) {
		m_pCtx->PushState();
	}
}

void zoxScriptManagerLocal::PopState() {
	if (m_iSavedState == asEXECUTION_ACTIVE) {
		m_pCtx->PopState();
	}
}

bool zoxScriptManagerLocal::PrepareFunction(asIScriptFunction* function) {
	// A suspended main context is refused, since preparing it would lose the call that waits in
	// it.
	if (!function || !m_pCtx || m_pCtx->GetState() == asEXECUTION_SUSPENDED) {
		return false;
	}
	PushState();
	if (m_pCtx->Prepare(function) < 0) {
		// A failed prepare undoes its own push. After a successful one the pop is left to Execute,
		// so callers must run Execute exactly when this returned true.
		PopState();
		return false;
	}
	return true;
}

AngelScript::asIScriptFunction* zoxScriptManagerLocal::CoreFunction(const char* declaration) {
	if (!m_pModule || !declaration) {
		return nullptr;
	}
	// Parsing a declaration costs far more than the call it names: each one
	// is looked up once per build of the core module.
	if (m_pLastCoreFunction != nullptr && std::strcmp(m_pLastCoreFunction->m_key.c_str(), declaration) == 0) {
		return m_pLastCoreFunction->m_value;
	}
	if (const auto* known = m_coreFunctions.FindNode(declaration)) {
		m_pLastCoreFunction = known;
		return known->m_value;
	}
	asIScriptFunction* function = m_pModule->GetFunctionByDecl(declaration);
	// A declaration the module lacks is not remembered, so asking for it again costs another
	// parse.
	if (function) {
		m_pLastCoreFunction = m_coreFunctions.Add(zoxStr(declaration), function);
	}
	return function;
}

// The last-entry pointer points into the map, so emptying one without resetting the other would
// leave it dangling.
void zoxScriptManagerLocal::ForgetCoreFunctions() {
	m_coreFunctions.Empty();
	m_pLastCoreFunction = nullptr;
}

bool zoxScriptManagerLocal::PrepareFunction(const char* declaration) {
	return PrepareFunction(CoreFunction(declaration));
}

bool zoxScriptManagerLocal::Execute() {
	const int result = ExecuteBounded(m_pCtx);
	PopState();
	if (result == asEXECUTION_EXCEPTION) {
		Fatal(m_pCtx->GetExceptionString() ? m_pCtx->GetExceptionString() : "");
	}
	if (result == asEXECUTION_ABORTED && !m_runawayText.IsEmpty()) {
		Fatal(m_runawayText.c_str());
	}
	return true;
}

void zoxScriptManagerLocal::CallCommand(const char* declaration) {
	asIScriptFunction* function = CoreFunction(declaration);
	// An unknown function is passed over silently.
	if (!function) {
		return;
	}
	// Held in a local and not in m_iSavedState, so a command issued from a running script leaves
	// the surrounding call's saved state alone.
	const bool pushed = m_pCtx->GetState() == asEXECUTION_ACTIVE;
	if (pushed) {
		m_pCtx->PushState();
	}
	if (m_pCtx->Prepare(function) >= 0) {
		const int result = ExecuteBounded(m_pCtx);
		if (result == asEXECUTION_EXCEPTION) {
			Fatal(m_pCtx->GetExceptionString() ? m_pCtx->GetExceptionString() : "");
		}
		if (result == asEXECUTION_ABORTED && !m_runawayText.IsEmpty()) {
			Fatal(m_runawayText.c_str());
		}
	}
	if (pushed) {
		m_pCtx->PopState();
	}
}

void zoxScriptManagerLocal::CallExternalScript(const char* file, const char* declaration) {
	if (!m_pEngine) {
		// A configuration script read during start-up: the engine is made
		// when the game starts, and runs what was held right after main.
		m_heldFiles.Add(zoxStr(file ? file : ""));
		// Added together with the file, even when null, so that the same index in both arrays
		// describes one call.
		m_heldDeclarations.Add(zoxStr(declaration ? declaration : ""));
		zoxPlatform::Print("callfile %s: held until the script system has started\n", file ? file : "");
		return;
	}
	zoxStr name(file ? file : "");
	name.NormalizeSlashes();
	if (!IsInsideBaseFolder(name)) {
		zoxPlatform::cApp->Warning("Script files must lie inside the base folder: %s\n", name.c_str());
		return;
	}
	const zoxStr path = zoxStr::FormatPath(name.c_str());
	unsigned char* buffer = nullptr;
	const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(path.c_str(), &buffer);
	if (size < 0 || !buffer) {
		zoxPlatform::cApp->Warning("No file named %s\n", file);
		std::free(buffer);
		return;
	}
	const zoxStr moduleName = BareName(name.c_str());
	asIScriptModule* module = m_pEngine->GetModule(moduleName.c_str(), asGM_CREATE_IF_NOT_EXISTS);
	// The text goes in as read from disk, without ProcessTokens, so "$script" and "$restart" are
	// not rewritten here.
	module->AddScriptSection("externalSection", reinterpret_cast<const char*>(buffer), static_cast<size_t>(size), 0);
	m_bExternalBuild = true;
	module->Build();
	m_bExternalBuild = false;
	// Freed only after Build has finished with the text.
	std::free(buffer);

	asIScriptFunction* function = module->GetFunctionByDecl(declaration);
	if (!function) {
		zoxPlatform::cApp->Warning("No function declared as %s\n", declaration);
		return;
	}
	m_pCtx->Prepare(function);
	const int result = ExecuteBounded(m_pCtx);
	if (result != asEXECUTION_FINISHED) {
		if (result == asEXECUTION_ABORTED && !m_runawayText.IsEmpty()) {
			zoxPlatform::Warn("%s\n", m_runawayText.c_str());
		}
		zoxPlatform::cApp->Warning("Execution of %s did not finish\n", declaration);
		return;
	}
	module->Discard();
}

int zoxScriptManagerLocal::RegisterMethod(const char* objectName, const char* declaration, const asSFuncPtr& function) {
	// The function must be a class method, called on the script object itself. The engine has to
	// exist, and core scripts see the method only if it is registered before Compile, which is
	// what the OnScriptObjectInit event is for. The result is AngelScript's own, negative on
	// failure.
	return m_pEngine->RegisterObjectMethod(objectName, declaration, function, asCALL_THISCALL);
}

void zoxScriptManagerLocal::FormatGCStats(zoxStr lines[5]) const {
	asUINT values[5] = {};
	if (m_pEngine) {
		// The engine fills the values in the same order as the labels below. Without an engine
		// they stay 0.
		m_pEngine->GetGCStatistics(&values[0], &values[1], &values[2], &values[3], &values[4]);
	}
	static const char* const labels[5] = {
		"CurrentSize:", "Total Destroyed:", "Total Detected:", "New Objects:", "Total New Destroyed:"};
	for (int i = 0; i < 5; ++i) {
		lines[i] = labels[i];
		lines[i] += zoxStr::Format(": %i", static_cast<int>(values[i]));
	}
}

void zoxScriptManagerLocal::DrawGCStats() {
	if (!m_bStats || !s_pfnStatText) {
		return;
	}
	zoxStr lines[5];
	FormatGCStats(lines);
	for (const zoxStr& line : lines) {
		s_pfnStatText(line.c_str());
	}
}

bool zoxScriptManagerLocal::HasScriptFile(const char* name) const {
	const zoxStr bare = BareName(name);
	for (uint32_t i = 0; i < m_scriptFiles.Length(); ++i) {
		if (m_scriptFiles[i] == bare) {
			return true;
		}
	}
	return false;
}

// Level scripts.

zoxScriptManagerLocal::mapScriptInfo_s* zoxScriptManagerLocal::FirstMapScript() const {
	// The list is circular and its head is a node without a record, so a head that is its own
	// neighbour means an empty list.
	zoxLinklist<mapScriptInfo_s>* node = m_mapScripts.NextNode();
	return node == &m_mapScripts ? nullptr : node->Owner();
}

bool zoxScriptManagerLocal::LoadLevelScript(const char* file) {
	// Leaves before anything is touched, so a missing file keeps the current level scripts
	// running.
	if (!file || !*file || !zox::cPakFiles || !zox::cPakFiles->FileExists(file)) {
		return false;
	}
	m_scriptText.Clear();
	m_scriptFiles.Empty();
	m_iCurrentMapScript = 0;
	// Records of the old module must go before it is replaced, as their contexts may be suspended
	// inside its functions.
	if (m_pEngine->GetModule("levelScript", asGM_ONLY_IF_EXISTS)) {
		DestroyLevelScripts();
	}
	m_pLevelModule = m_pEngine->GetModule("levelScript", asGM_ALWAYS_CREATE);
	ProcessScript(file, m_pLevelModule);
	if (g_dumpmapscripts.GetBool()) {
		m_scriptText.WriteToFile("scriptout.txt");
	}
	m_pLevelModule->Build();
	return true;
}

zoxScriptManagerLocal::mapScriptInfo_s* zoxScriptManagerLocal::QueueMapScript(const char* name, zoxActor* instigator,
	float delay) {
	// Records are made only while a level module exists, and DestroyLevelScripts removes them
	// before it drops the module. RunMapScript relies on this when it uses the module unchecked.
	if (!m_pLevelModule) {
		return nullptr;
	}
	mapScriptInfo_s* record = new mapScriptInfo_s{zoxStr(name), instigator, delay, false, nullptr,
		zoxLinklist<mapScriptInfo_s>(nullptr)};
	record->node.SetOwner(record);
	record->context = m_pEngine->RequestContext();
	if (record->context) {
		// Delay finds the record again through this pointer. Without it, a script's delay would
		// have no effect.
		record->context->SetUserData(record, 0);
		WatchContext(record->context);
	}
	record->node.AddToList(m_mapScripts);
	return record;
}

void zoxScriptManagerLocal::CallDelayedMapScript(const char* name, zoxActor* instigator, float delay) {
	QueueMapScript(name, instigator, delay);
}

void zoxScriptManagerLocal::CallDelayedMapScript(int number, zoxActor* instigator, float delay) {
	mapScriptInfo_s* record = QueueMapScript(MapScriptName(number).c_str(), instigator, delay);
	if (record && number == 0) {
		RunMapScript(record);
	}
}

void zoxScriptManagerLocal::CallMapScript(int number, zoxActor* instigator) {
	// The script runs before this returns, up to its end or its first delay. Either way the record
	// stays listed until UpdateLevelScripts handles it.
	mapScriptInfo_s* record = QueueMapScript(MapScriptName(number).c_str(), instigator, 0.0f);
	if (record) {
		RunMapScript(record);
	}
}

void zoxScriptManagerLocal::RunMapScript(mapScriptInfo_s* record) {
	if (!record) {
		zoxPlatform::cApp->Warning("Tried to invoke null map script\n");
		return;
	}
	asIScriptContext* context = record->context;
	if (!context) {
		record->finished = true;
		return;
	}
	int result;
	// A suspended context is simply executed again, which continues after the script's delay call.
	// Any other state means starting the function from the top.
	if (context->GetState() == asEXECUTION_SUSPENDED) {
		result = ExecuteBounded(context);
	} else {
		const bool pushed = context->GetState() == asEXECUTION_ACTIVE;
		if (pushed) {
			context->PushState();
		}
		// For script 7 this is "void mapscript_7_root(zActor@)", the form ProcessTokens generates.
		// If the module has no such function, the record is finished without a message.
		const zoxStr declaration = zoxStr("void ") + record->name + "(zActor@)";
		asIScriptFunction* function = m_pLevelModule->GetFunctionByDecl(declaration.c_str());
		if (!function || context->Prepare(function) < 0) {
			if (pushed) {
				context->PopState();
			}
			record->finished = true;
			return;
		}
		context->SetArgAddress(0, record->instigator);
		result = ExecuteBounded(context);
		if (pushed) {
			context->PopState();
		}
	}
	// A suspended result matches none of these cases, so the record stays unfinished and is
	// resumed once its delay has run out.
	if (result == asEXECUTION_FINISHED) {
		record->finished = true;
	} else if (result == asEXECUTION_EXCEPTION) {
		zoxPlatform::cApp->Warning("%s", context->GetExceptionString() ? context->GetExceptionString() : "");
		record->finished = true;
	} else if (result == asEXECUTION_ABORTED && !m_runawayText.IsEmpty()) {
		zoxPlatform::Warn("%s\n", m_runawayText.c_str());
		record->finished = true;
	}
}

void zoxScriptManagerLocal::RemoveMapScript(mapScriptInfo_s* record) {
	if (record->context) {
		// AngelScript does not unprepare a suspended context, so the waiting call is aborted
		// before the context goes back to the pool.
		if (record->context->GetState() == asEXECUTION_SUSPENDED) {
			record->context->Abort();
		}
		// The pool may hand this context out again, and it must not still point at the record
		// deleted below.
		record->context->SetUserData(nullptr, 0);
		m_pEngine->ReturnContext(record->context);
	}
	record->node.Remove();
	delete record;
}

void zoxScriptManagerLocal::HaltMapScript(int number) {
	// The closing underscore keeps numbers apart: "mapscript_1_" is not part of
	// "mapscript_12_root".
	const zoxStr pattern(zoxStr::Format("mapscript_%i_", number));
	for (zoxLinklist<mapScriptInfo_s>* node = m_mapScripts.NextNode(); node != &m_mapScripts;
		node = node->NextNode()) {
		if (node->Owner()->name.Contains(pattern)) {
			// Only marked, because the record may belong to the script that is running right now.
			// UpdateLevelScripts deletes it on a later pass, and does so without resuming it.
			node->Owner()->finished = true;
		}
	}
}

void zoxScriptManagerLocal::UpdateLevelScripts() {
	if (!m_pLevelModule) {
		return;
	}
	zoxLinklist<mapScriptInfo_s>* node = m_mapScripts.NextNode();
	while (node != &m_mapScripts) {
		mapScriptInfo_s* record = node->Owner();
		// The next node is taken first, as RemoveMapScript deletes the current one.
		node = node->NextNode();
		if (record->finished) {
			RemoveMapScript(record);
			continue;
		}
		// A delay of 0.04 falls to about 0.023, then 0.007, then below 0, so the script runs on
		// the third tick. A delay of 0 runs on the first.
		record->delay -= GAME_DELTA_TIME;
		if (record->delay <= 0.0f) {
			RunMapScript(record);
		}
	}
}

void zoxScriptManagerLocal::DestroyLevelScripts() {
	if (!m_pLevelModule) {
		return;
	}
	// Contexts are returned before the module is discarded, so that none still waits inside one of
	// its functions.
	while (mapScriptInfo_s* record = FirstMapScript()) {
		RemoveMapScript(record);
	}
	m_pLevelModule->Discard();
	m_pLevelModule = nullptr;
}

void zoxScriptManagerLocal::Delay(float seconds) {
	asIScriptContext* context = asGetActiveContext();
	// Only map scripts can wait. On the main context, or outside any script, the call does nothing
	// and returns at once.
	if (!context || context == g_cScriptManagerLocal.m_pCtx) {
		return;
	}
	mapScriptInfo_s* record = static_cast<mapScriptInfo_s*>(context->GetUserData(0));
	if (!record) {
		return;
	}
	// The suspension takes effect when control returns to the script, so the new delay is stored
	// before the context actually stops.
	context->Suspend();
	record->delay = seconds;
}
