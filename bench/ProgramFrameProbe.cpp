// The program itself (its engine, its game and data pack, the sound device)
// started as the program starts, with its frame loop driven here instead of
// forever: a number of frames in each of three states, the base state (the
// title screen, reached past the sign-in's prompt as a player does), the
// console open, the console open with the statistics group "engine" shown.
// For each it prints the process's processor time per frame (every thread,
// the driver's too), the frames per second against the cap, the main
// thread's share, and the engine's own threads' (jobs, game, music, loaders)
// as a fraction of one core; then each group of threads' processor time per
// frame, "threads <state> main <ms> llvmpipe <ms> ..." (ThreadTimes.h). The
// program frame benchmark runs it beside the minimal frame loop.
//
//   MorvanethFrameProbe [-level <level> | -menus <level> | -load <folder> <level>] <cap> <warm-up frames> <frames>
//       [program arguments]
//
// With -load <folder> <level> it times "map <level>", started from the sign-in
// screen by a key bound to it ("f9"), to the level's first frame
// (r_loadframetimes' figure) and writes into folder
// what that load read and made, for the reference load to do the same:
// "manifest" holds a line per pack file read ("file <name>"), per texture
// image ("texture <target> <level> <internal format> <width> <height>
// <format> <type> <has pixels>"), per texture storage ("storage <texture>
// <target> <levels> <internal format> <width> <height>") and sub-image
// ("subimage <texture> <target> <level> <x> <y> <width> <height> <format>
// <type>"), per buffer store ("buffer <target>
// <bytes>"), per render buffer ("renderbuffer <format> <width> <height>")
// and per program it draws with ("program <n>" followed by its shaders as
// "shader <type> <file>", the source in that file of the folder). Its line
// is "load first_level_frame_ms <ms> files <n> textures <n> buffers <n>
// programs <n> longest_frame_ms <ms> longest_main_ms <ms> read_ms <ms>
// decode_ms <ms> upload_ms <ms> first_frame_ms <ms> read_work_ms <ms>
// decode_work_ms <ms> upload_work_ms <ms>": the longest frame of the load's
// record and the longest on the main thread, the load's time split where
// its files' reads, its pictures' decodes and its uploads ended and the
// first frame after them, and the time inside each stage's work
// (zoxLoadStages).
//
// With -level <level> it measures one state instead: the level loaded with
// "map <level>" and played with the forward key held, the bike flying
// through it, after the load and the warm-up frames; its line is "state
// level ...".
//
// With -menus <level> it measures the two-dimensional screens over what
// stands still behind them: "menu", the level select over the title
// screen; "play", the level flown with the forward key held; "pause", the
// pause menu over that level, opened with Escape as a player does. Each has
// its "state" and "threads" lines.
//
// It lives beside the program, since the program finds its data pack in the
// folder it runs from.
#include "framework/zoxRegisterLinked.h"
#include "core/zoxCommand.h"
#include "core/zoxConsole.h"
#include "core/zoxCvarManager.h"
#include "core/zoxGameLoop.h"
#include "core/zoxPakFile.h"
#include "core/zoxCvar.h"
#include "core/zoxStatManager.h"
#include "engine/zoxEngineLocal.h"
#include "game/framework/zoxGameLocal.h"
#include "game/menu/zoxUIMenuManager.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformImports.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxLoadFrameTimes.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "social/zoxSocialManager.h"

#include "ThreadTimes.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern zoxCvar cl_engineFPS;

namespace {

bool s_level = false;
bool s_menus = false;
const char* s_flyLevel = "alpha";
const char* s_loadFolder = nullptr;
const char* s_loadLevel = "alpha";
int s_cap = 60;
int s_warmUp = 60;
int s_frames = 300;
zoxPlatformImports s_imports;

double ProcessCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RunFrames(zoxEngineLocal& engine, int frames) {
	const int32_t first = engine.m_iFrameCount;
	while (engine.m_iFrameCount - first < frames) {
		engine.RunFramePass();
	}
}

void Measure(zoxEngineLocal& engine, const char* state) {
	RunFrames(engine, s_warmUp);
	const double cpu = ProcessCpuSeconds();
	const double mainThread = ThreadCpuSeconds();
	const std::map<pid_t, zoxThreadTimes::thread_s> threadsBefore = zoxThreadTimes::Read();
	const auto start = std::chrono::steady_clock::now();
	RunFrames(engine, s_frames);
	const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	const std::map<pid_t, zoxThreadTimes::thread_s> threadsAfter = zoxThreadTimes::Read();
	const std::map<std::string, double> groups = zoxThreadTimes::MsPerFrame(threadsBefore, threadsAfter, s_frames);
	// The engine's own threads, by the names it gives them.
	double engineMs = 0.0;
	for (const char* group : {"jobs", "game", "music", "loaders"}) {
		engineMs += groups.at(group);
	}
	const double engineThreads = engineMs * s_frames / 1000.0 / wall;
	std::printf("state %s frames %d cpu_ms_per_frame %.4f fps %.3f main_ms_per_frame %.4f engine_threads_core %.4f\n",
		state, s_frames, (ProcessCpuSeconds() - cpu) * 1000.0 / s_frames, s_frames / wall,
		(ThreadCpuSeconds() - mainThread) * 1000.0 / s_frames, engineThreads);
	zoxThreadTimes::Print((std::string("threads ") + state).c_str(), threadsBefore, threadsAfter, s_frames);
	std::fflush(stdout);
}

// What the load reads and makes, recorded while s_recording is set.
bool s_recording = false;
std::mutex s_recordLock;
std::vector<std::string> s_manifest;
std::set<GLuint> s_used;
int s_files = 0, s_textures = 0, s_buffers = 0, s_programs = 0;
zoxGLFunctions_s s_real;

void Note(const std::string& line) {
	std::lock_guard<std::mutex> lock(s_recordLock);
	s_manifest.push_back(line);
}

// The pack as the engine has it, with the names of the files opened noted.
class recordingPak_t : public zoxPakFile {
public:
	explicit recordingPak_t(zoxPakFile& real) : m_real(real) {}
	void Shutdown() override { m_real.Shutdown(); }
	void LoadUserFiles() override { m_real.LoadUserFiles(); }
	void LoadZipFile(const char* name, bool relativeToBase) override { m_real.LoadZipFile(name, relativeToBase); }
	void LoadToRAM() override { m_real.LoadToRAM(); }
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		const uint64_t size = m_real.OpenFile(name, out, heap);
		if (s_recording && size != nosize) {
			Note(std::string("file ") + name);
			std::lock_guard<std::mutex> lock(s_recordLock);
			s_files += 1;
		}
		return size;
	}
	bool FileExists(const char* name) const override { return m_real.FileExists(name); }
	uint32_t CopyCount(const char* name) const override { return m_real.CopyCount(name); }
	uint64_t OpenFileCopy(const char* name, uint32_t copy, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		const uint64_t size = m_real.OpenFileCopy(name, copy, out, heap);
		if (s_recording && size != nosize) {
			Note(std::string("file ") + name);
			std::lock_guard<std::mutex> lock(s_recordLock);
			s_files += 1;
		}
		return size;
	}
	void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) override {
		m_real.GetMatchingFiles(out, pattern, mode);
	}
	void Init() override { m_real.Init(); }
	void WrapUp() override { m_real.WrapUp(); }
	const char* GetDigest() override { return m_real.GetDigest(); }
	void GetMods(zoxStr& out, char separator) override { m_real.GetMods(out, separator); }
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override {
		m_real.GetFilesInDirectory(out, folder);
	}

private:
	zoxPakFile& m_real;
};

// The GL entry points the load's objects are made through, noted and passed on.
void APIENTRY RecordTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
	GLint border, GLenum format, GLenum type, const void* pixels) {
	if (s_recording) {
		Note("texture " + std::to_string(target) + " " + std::to_string(level) + " " + std::to_string(internalFormat) +
			" " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(format) + " " +
			std::to_string(type) + " " + (pixels ? "1" : "0"));
		s_textures += 1;
	}
	s_real.TexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

GLuint BoundTexture2D() {
	GLint bound = 0;
	s_real.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	return static_cast<GLuint>(bound);
}

void APIENTRY RecordTexStorage2D(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height) {
	if (s_recording) {
		Note("storage " + std::to_string(BoundTexture2D()) + " " + std::to_string(target) + " " +
			std::to_string(levels) + " " + std::to_string(internalFormat) + " " + std::to_string(width) + " " +
			std::to_string(height));
		s_textures += 1;
	}
	s_real.TexStorage2D(target, levels, internalFormat, width, height);
}

void APIENTRY RecordTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
	GLenum format, GLenum type, const void* pixels) {
	if (s_recording && target == GL_TEXTURE_2D) {
		Note("subimage " + std::to_string(BoundTexture2D()) + " " + std::to_string(target) + " " +
			std::to_string(level) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
			" " + std::to_string(height) + " " + std::to_string(format) + " " + std::to_string(type));
	}
	s_real.TexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void APIENTRY RecordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
	if (s_recording) {
		Note("buffer " + std::to_string(target) + " " + std::to_string(size));
		s_buffers += 1;
	}
	s_real.BufferData(target, size, data, usage);
}

void APIENTRY RecordRenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
	if (s_recording) {
		Note("renderbuffer " + std::to_string(format) + " " + std::to_string(width) + " " + std::to_string(height));
	}
	s_real.RenderbufferStorage(target, format, width, height);
}

// A program the load draws with, the first time it is bound: its shaders'
// sources as the driver keeps them.
void APIENTRY RecordUseProgram(GLuint program) {
	if (s_recording && program != 0 && s_used.insert(program).second) {
		const int number = s_programs++;
		Note("program " + std::to_string(number));
		GLuint shaders[8] = {};
		GLsizei count = 0;
		s_real.GetAttachedShaders(program, 8, &count, shaders);
		for (GLsizei i = 0; i < count; ++i) {
			GLint type = 0;
			GLint length = 0;
			s_real.GetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
			s_real.GetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
			std::string source(static_cast<size_t>(length > 0 ? length : 1), '\0');
			GLsizei got = 0;
			s_real.GetShaderSource(shaders[i], static_cast<GLsizei>(source.size()), &got, source.data());
			source.resize(static_cast<size_t>(got));
			const std::string file = "shader" + std::to_string(number) + "_" + std::to_string(i) + ".glsl";
			std::ofstream(std::string(s_loadFolder) + "/" + file, std::ios::binary) << source;
			Note("shader " + std::to_string(type) + " " + file);
		}
	}
	s_real.UseProgram(program);
}

void InstallRecorders() {
	static recordingPak_t pak(*zox::cPakFiles);
	zox::cPakFiles = &pak;
	zoxGLFunctions_s& gl = zoxGL::gl;
	s_real = gl;
	gl.TexImage2D = &RecordTexImage2D;
	if (gl.TexStorage2D) {
		gl.TexStorage2D = &RecordTexStorage2D;
	}
	gl.TexSubImage2D = &RecordTexSubImage2D;
	gl.BufferData = &RecordBufferData;
	gl.RenderbufferStorage = &RecordRenderbufferStorage;
	gl.UseProgram = &RecordUseProgram;
}

// Frames until the title screen shows, pressing Enter at the sign-in's
// prompt as a player does: the prompt waits for a press. False when the
// limit passed first.
bool ReachTitle(zoxEngineLocal& engine, std::chrono::steady_clock::time_point limit) {
	bool down = false;
	while (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
		if (std::chrono::steady_clock::now() > limit) {
			return false;
		}
		if (zoxGame::cLocal->GetCurrentGameState() == GAMESTATE_SIGNIN) {
			// Down one frame, up the next: a held key is one press.
			inputEvent_s enter{};
			enter.type = down ? inputEvent_s::KEY_UP : inputEvent_s::KEY_DOWN;
			enter.data1 = zoxConsole::KEY_ENTER;
			zox::cGame->ProcessInput(&enter);
			down = !down;
		}
		engine.RunFramePass();
	}
	return true;
}

// A key press as the window hands it over: queued for the frame loop's next
// look at its events, down one frame and up the next.
void PressKey(zoxEngineLocal& engine, int32_t key) {
	for (const int32_t type : {inputEvent_s::KEY_DOWN, inputEvent_s::KEY_UP}) {
		inputEvent_s event{};
		event.type = type;
		event.data1 = key;
		zoxPlatform::cInput->PostEvent(event);
		RunFrames(engine, 1);
	}
}

// The key the load is bound to: "f9".
constexpr int32_t LOAD_KEY = 265;

// "map <level>" from the sign-in screen, the first the player sees, by a
// key bound to it as a player binds one, to the first level frame, recorded.
void MeasureLoad(zoxEngineLocal& engine) {
	zox::cCvars->Get("r_loadframetimes")->Force("1");
	const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
	// Start-up's own loading has a record too: it ends before the level's begins.
	while (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_SIGNIN || zoxRender::cLoadFrameTimes->Recording()) {
		if (std::chrono::steady_clock::now() > limit) {
			std::printf("the sign-in screen did not settle\n");
			return;
		}
		engine.RunFramePass();
	}
	zox::cCommands->Execute((std::string("bind f9 \"map ") + s_loadLevel + "\"").c_str());
	InstallRecorders();
	s_recording = true;
	PressKey(engine, LOAD_KEY);
	// Until the level's record starts, then until it is done. A load may show a level frame between its loading frames
	// (the level change's own) and go on loading: what the load read and
	// made ends at its last first level frame.
	while (!zoxRender::cLoadFrameTimes->Recording()) {
		if (std::chrono::steady_clock::now() > limit) {
			std::printf("the load did not start within the limit\n");
			return;
		}
		engine.RunFramePass();
	}
	double firstLevelFrame = 0.0;
	size_t loaded = 0;
	while (zoxRender::cLoadFrameTimes->Recording()) {
		if (std::chrono::steady_clock::now() > limit) {
			std::printf("no level frame within the limit\n");
			return;
		}
		engine.RunFramePass();
		if (zoxRender::cLoadFrameTimes->FirstLevelFrameMs() != firstLevelFrame) {
			firstLevelFrame = zoxRender::cLoadFrameTimes->FirstLevelFrameMs();
			std::lock_guard<std::mutex> lock(s_recordLock);
			loaded = s_manifest.size();
		}
	}
	s_recording = false;
	int files = 0, textures = 0, buffers = 0, programs = 0;
	{
		std::lock_guard<std::mutex> lock(s_recordLock);
		s_manifest.resize(loaded);
		for (const std::string& line : s_manifest) {
			files += line.rfind("file ", 0) == 0 ? 1 : 0;
			textures += line.rfind("texture ", 0) == 0 || line.rfind("storage ", 0) == 0 ? 1 : 0;
			buffers += line.rfind("buffer ", 0) == 0 ? 1 : 0;
			programs += line.rfind("program ", 0) == 0 ? 1 : 0;
		}
	}
	std::ofstream manifest(std::string(s_loadFolder) + "/manifest", std::ios::binary);
	{
		std::lock_guard<std::mutex> lock(s_recordLock);
		for (const std::string& line : s_manifest) {
			manifest << line << "\n";
		}
	}
	manifest.close();
	const zoxLoadFrameTimes& times = *zoxRender::cLoadFrameTimes;
	const zoxLoadStages::split_s& split = times.StageSplit();
	std::printf("load first_level_frame_ms %.3f files %d textures %d buffers %d programs %d longest_frame_ms %.3f "
				"longest_main_ms %.3f read_ms %.3f decode_ms %.3f upload_ms %.3f first_frame_ms %.3f "
				"read_work_ms %.3f decode_work_ms %.3f upload_work_ms %.3f\n",
		firstLevelFrame, files, textures, buffers, programs, times.LongestFrameMs(), times.LongestMainThreadMs(),
		split.stageMs[zoxLoadStages::READ], split.stageMs[zoxLoadStages::DECODE],
		split.stageMs[zoxLoadStages::UPLOAD], split.firstFrameMs, times.StageWorkMs(zoxLoadStages::READ),
		times.StageWorkMs(zoxLoadStages::DECODE), times.StageWorkMs(zoxLoadStages::UPLOAD));
	std::fflush(stdout);
}

// "map s_flyLevel", then the forward key ("w") held once the level plays;
// false when it did not within the limit.
bool StartFlying(zoxEngineLocal& engine, std::chrono::steady_clock::time_point limit) {
	zox::cCommands->Execute((std::string("map ") + s_flyLevel).c_str());
	while (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		if (std::chrono::steady_clock::now() > limit) {
			return false;
		}
		engine.RunFramePass();
	}
	inputEvent_s forward{};
	forward.type = inputEvent_s::KEY_DOWN;
	forward.data1 = 'w';
	zox::cGame->ProcessInput(&forward);
	return true;
}

// The level s_flyLevel loaded and flown through with the forward key ("w") held.
void MeasureLevel(zoxEngineLocal& engine) {
	zox::cCvars->Get("r_loadframetimes")->Force("1");
	const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
	// A map asked for before the title screen is shown would be replaced by it.
	if (!ReachTitle(engine, limit)) {
		std::printf("the title screen did not show\n");
		return;
	}
	// The title's loading record ends first: the level's is the one measured.
	RunFrames(engine, zoxLoadFrameTimes::FOLLOW_FRAMES + 2);
	// A level that never plays ends the probe without its line.
	if (!StartFlying(engine, limit)) {
		return;
	}
	// Held long enough, the flight ends the level (the bike crashes or
	// leaves it); frames measured outside it are no level frames.
	const int32_t firstFrame = engine.m_iFrameCount;
	Measure(engine, "level");
	if (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		std::printf("left the level within %d frames\n", engine.m_iFrameCount - firstFrame);
	}
}

// A key pressed and let go as the frame loop hands keys over, a pass apart.
void TapKey(zoxEngineLocal& engine, int32_t key) {
	inputEvent_s press{};
	press.type = inputEvent_s::KEY_DOWN;
	press.data1 = key;
	zox::cGame->ProcessInput(&press);
	engine.RunFramePass();
	inputEvent_s release = press;
	release.type = inputEvent_s::KEY_UP;
	zox::cGame->ProcessInput(&release);
	engine.RunFramePass();
}

// The level select over the title, the level flown, then the pause menu over it.
void MeasureMenus(zoxEngineLocal& engine) {
	const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
	if (!ReachTitle(engine, limit)) {
		std::printf("the title screen did not show\n");
		return;
	}
	RunFrames(engine, zoxLoadFrameTimes::FOLLOW_FRAMES + 2);
	zox::cCommands->Execute("menu_push zoxUILevelSelectInstance");
	Measure(engine, "menu");
	zoxGame::cMenuManager->Clear();
	if (!StartFlying(engine, limit)) {
		std::printf("the level did not start\n");
		return;
	}
	Measure(engine, "play");
	inputEvent_s forward{};
	forward.type = inputEvent_s::KEY_UP;
	forward.data1 = 'w';
	zox::cGame->ProcessInput(&forward);
	// Escape is bound to menu_activate.
	constexpr int32_t KEY_ESCAPE = 27;
	TapKey(engine, KEY_ESCAPE);
	while (!zoxGame::cLocal->IsPaused()) {
		if (std::chrono::steady_clock::now() > limit) {
			std::printf("the pause menu did not open\n");
			return;
		}
		engine.RunFramePass();
	}
	Measure(engine, "pause");
}

void RunProbe() {
	auto& engine = static_cast<zoxEngineLocal&>(*zox::cEngine);
	engine.BeginRunGame();
	cl_engineFPS.Force(std::to_string(s_cap).c_str());
	std::printf("window %d %d\n", zoxPlatform::cApp->m_iWidth, zoxPlatform::cApp->m_iHeight);
	// Start-up's loading settles first.
	RunFrames(engine, s_warmUp);
	if (s_loadFolder) {
		MeasureLoad(engine);
		engine.Shutdown();
		return;
	}
	if (s_level) {
		MeasureLevel(engine);
		engine.Shutdown();
		return;
	}
	if (s_menus) {
		MeasureMenus(engine);
		engine.Shutdown();
		return;
	}
	// The base state is the title screen, past the sign-in's prompt, where
	// the game waits for the player's choice.
	if (!ReachTitle(engine, std::chrono::steady_clock::now() + std::chrono::minutes(2))) {
		std::printf("the title screen did not show\n");
		engine.Shutdown();
		return;
	}
	Measure(engine, "base");

	// As the frame loop hands a key press over, between passes.
	inputEvent_s open{};
	open.type = inputEvent_s::KEY_DOWN;
	open.data1 = zoxConsole::KEY_BACKQUOTE;
	zox::cConsole->ProcessInput(&open);
	Measure(engine, "console");

	zoxStatManager::StatCommand(2, "engine");
	Measure(engine, "console_overlay");
	engine.Shutdown();
}

}

int main(int argc, char** argv) {
	zox::RegisterLinked();
	s_level = argc > 2 && std::strcmp(argv[1], "-level") == 0;
	s_menus = argc > 2 && std::strcmp(argv[1], "-menus") == 0;
	s_flyLevel = s_level || s_menus ? argv[2] : s_flyLevel;
	const bool load = argc > 3 && std::strcmp(argv[1], "-load") == 0;
	s_loadFolder = load ? argv[2] : nullptr;
	s_loadLevel = load ? argv[3] : s_loadLevel;
	const int first = s_level || s_menus ? 3 : (load ? 4 : 1);
	if (argc < first + 3) {
		std::fprintf(stderr,
			"usage: %s [-level <level> | -menus <level> | -load <folder> <level>] <cap> <warm-up frames> <frames> [program arguments]\n",
			argv[0]);
		return 2;
	}
	s_cap = std::atoi(argv[first]);
	s_warmUp = std::atoi(argv[first + 1]);
	s_frames = std::atoi(argv[first + 2]);
	std::vector<const char*> arguments{argv[0]};
	for (int i = first + 3; i < argc; ++i) {
		arguments.push_back(argv[i]);
	}
	// The program's record with the frame loop swapped for the probe's.
	s_imports = zoxPlatform::Imports();
	s_imports.engine.runGame = &RunProbe;
	zoxPlatform::SetImports(&s_imports);
	zoxSocial::cManager->Init();
	zoxPlatform::cApp->Main(static_cast<int>(arguments.size()), arguments.data());
	return 0;
}
