#include "platform/zoxPlatformApp.h"

#include "framework/zoxArray.h"
#include "framework/zoxBaseFolder.h"
#include "framework/zoxException.h"
#include "framework/zoxFilePath.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformConsole.h"
#include "platform/zoxPlatformFile.h"
#include "platform/zoxPlatformImports.h"
#include "platform/zoxPlatformSplash.h"
#include "platform/zoxStartingTerminal.h"
#include "platform/zoxUserFileNotices.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <csignal>
#include <signal.h>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace {
// The print family shares one buffer; the lock keeps texts of different
// threads apart. It is recursive because the console a text is handed to may
// itself report something.
std::recursive_mutex s_printLock;
char s_printBuffer[zoxPlatformApp::PRINT_BUFFER_SIZE];
// Depth of print calls on this thread: a nested print (from inside the
// console) formats into its own storage instead of the shared buffer that the
// outer print is still handing over.
thread_local int t_printDepth = 0;

// Error and MessageYesNo share the second buffer.
std::recursive_mutex s_errorLock;
char s_errorBuffer[zoxPlatformApp::PRINT_BUFFER_SIZE];

bool NativeConsole() {
	return !zoxPlatform::cConsole || zoxPlatform::cConsole->IsNative();
}
}

namespace {
// Written by the signal handler: lock-free atomics only.
std::atomic<int> s_terminationSignal{0};
std::atomic<bool> s_displayLost{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnTerminationSignal(int signal) {
	s_terminationSignal.store(signal);
}
}

void zoxPlatformApp::InstallTerminationHandler() {
	struct sigaction action = {};
	action.sa_handler = &OnTerminationSignal;
	sigemptyset(&action.sa_mask);
	// Interrupted waits are restarted; whoever waits on a box polls the flag.
	action.sa_flags = SA_RESTART;
	for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
		sigaction(signal, &action, nullptr);
	}
	// A write to a display (or socket) whose other end has gone must come
	// back as an error the program handles, not end it before it saves.
	std::signal(SIGPIPE, SIG_IGN);
}

void zoxPlatformApp::NoteTerminationSignal(int signal) {
	s_terminationSignal.store(signal);
}

int zoxPlatformApp::TerminationSignal() {
	return s_terminationSignal.load();
}

void zoxPlatformApp::SetDisplayLost() {
	s_displayLost.store(true);
}

bool zoxPlatformApp::IsDisplayLost() {
	return s_displayLost.load();
}

void zoxPlatformApp::ClearEndRequest() {
	s_terminationSignal.store(0);
	s_displayLost.store(false);
}

void zoxPlatformApp::LockPrint() {
	s_printLock.lock();
}

void zoxPlatformApp::UnlockPrint() {
	s_printLock.unlock();
}

bool zoxPlatformApp::DeveloperEnabled() {
	const developerQuery_t developer = zoxPlatform::Imports().console.developer;
	return developer && developer();
}

int zoxPlatformApp::FindArgument(const char* name) const {
	if (!name || !m_ppArgv) {
		return 0;
	}
	for (int32_t i = 1; i < m_iArgc; ++i) {
		if (m_ppArgv[i] && strcasecmp(m_ppArgv[i], name) == 0) {
			return i;
		}
	}
	return 0;
}

// ---------------------------------------------------------------------------
// Printing

void zoxPlatformApp::WriteToStandardOutput(const char* text) {
	std::fputs(text ? text : "", stdout);
	// A log in a file or pipe is read while the program runs (and after a crash).
	std::fflush(stdout);
}

void zoxPlatformApp::LowLevelPrintUTF8(const char* text) {
	// Terminals and logs read UTF-8; the fonts' single-byte text is turned into it.
	for (const char* p = text; *p; ++p) {
		if (static_cast<unsigned char>(*p) >= 0x80) {
			LowLevelPrint(zoxStr::TerminalText(text).c_str());
			return;
		}
	}
	LowLevelPrint(text);
}

void zoxPlatformApp::LogVA(const char* text, va_list args) {
	if (!text) {
		return;
	}
	if (NativeConsole()) {
		LowLevelPrintUTF8(text);
		return;
	}
	char formatted[LOG_BUFFER_SIZE] = {};
	zoxStr::VSNPrintf(formatted, sizeof(formatted), text, args);
	LogText(formatted);
}

void zoxPlatformApp::LogText(const char* text) {
	if (!text) {
		return;
	}
	if (NativeConsole()) {
		LowLevelPrintUTF8(text);
		return;
	}
	dateAndTime_s now;
	GetDateAndTime(&now);
	// Room for the stamp and the longest log text: stamping must not cut it.
	char stamped[LOG_BUFFER_SIZE + 32];
	zoxStr::SNPrintf(stamped, sizeof(stamped), "%02d:%02d:%02d: %.*s", now.hours, now.minutes, now.seconds,
		static_cast<int>(LOG_BUFFER_SIZE - 1), text);
	LowLevelPrintUTF8(stamped);
}

void zoxPlatformApp::PrintVA(const zoxColor& colour, const char* fmt, va_list args) {
	std::lock_guard<std::recursive_mutex> guard(s_printLock);
	char nested[PRINT_BUFFER_SIZE];
	char* buffer = t_printDepth == 0 ? s_printBuffer : nested;
	++t_printDepth;
	zoxStr::VSNPrintf(buffer, PRINT_BUFFER_SIZE, fmt ? fmt : "", args);
	if (const consolePrint_t print = zoxPlatform::Imports().console.print) {
		print(colour, buffer);
	}
	LogText(buffer);
	--t_printDepth;
}

// ---------------------------------------------------------------------------
// Fatal errors and message boxes

void zoxPlatformApp::LockError() {
	s_errorLock.lock();
}

void zoxPlatformApp::UnlockError() {
	s_errorLock.unlock();
}

const char* zoxPlatformApp::FormatErrorVA(const char* fmt, va_list args) {
	zoxStr::VSNPrintf(s_errorBuffer, sizeof(s_errorBuffer), fmt ? fmt : "", args);
	return s_errorBuffer;
}

void zoxPlatformApp::ExitWithErrorVA(const char* fmt, va_list args) {
	LockError();
	const char* text = FormatErrorVA(fmt, args);
	std::fprintf(stderr, "Error - %s\n", text);
	std::fflush(stderr);
	// Without a back end there is no box to show: end at once.
	std::_Exit(ERROR_EXIT_STATUS);
}

int zoxPlatformApp::AskYesNoVA(const char* fmt, va_list args) {
	std::lock_guard<std::recursive_mutex> guard(s_errorLock);
	const char* text = FormatErrorVA(fmt, args);
	std::fprintf(stderr, "Info - %s\n", text);
	std::fflush(stderr);
	LogText(text);
	const msgBoxButton_s buttons[] = {
		{0, MSGBOX_ID_NO, "No"},
		{MSGBOX_BUTTON_RETURNKEY_DEFAULT, MSGBOX_ID_YES, "Yes"},
	};
	const msgBoxData_s box = {MSGBOX_INFORMATION, "Info", text, 2, buttons};
	return ShowYesNoBox(box);
}

// ---------------------------------------------------------------------------
// Process and system

const char* zoxPlatformApp::ReadLocalTime(dateAndTime_s* now) {
	if (!now) {
		return "";
	}
	const std::time_t seconds = std::time(nullptr);
	std::tm local{};
	localtime_r(&seconds, &local);
	now->seconds = local.tm_sec;
	now->minutes = local.tm_min;
	now->hours = local.tm_hour;
	now->dayOfMonth = local.tm_mday;
	now->month = local.tm_mon;
	now->yearsSince1900 = local.tm_year;
	// asctime_r needs 26 bytes; a year beyond four digits needs a little more.
	char text[64] = {};
	if (!asctime_r(&local, text)) {
		text[0] = '\0';
	}
	now->text = text;
	return now->text.c_str();
}

int zoxPlatformApp::HardwareThreadCount() {
	return static_cast<int>(std::thread::hardware_concurrency());
}

namespace {

// A copy of standard error as the program was started with, taken before it
// is reopened onto "stderr.txt"; -1 while none was kept.
int s_startingStdErr = -1;

}

void zoxPlatform::TellStartingTerminal(const char* text) {
	if (!text) {
		return;
	}
	if (s_startingStdErr < 0) {
		std::fputs(text, stderr);
		std::fflush(stderr);
		return;
	}
	const size_t length = std::strlen(text);
	for (size_t written = 0; written < length;) {
		const ssize_t step = write(s_startingStdErr, text + written, length - written);
		if (step < 0 && errno == EINTR) {
			continue;
		}
		if (step <= 0) {
			return;
		}
		written += static_cast<size_t>(step);
	}
}

bool zoxPlatformApp::ReopenStream(std::FILE* stream, const char* fileName, std::FILE** kept) {
	*kept = std::freopen(fileName, "w", stream);
	return *kept != nullptr;
}

// ---------------------------------------------------------------------------
// The window's settings, through the imports

zoxPlatformApp::videoSettings_s zoxPlatformApp::ReadVideoSettings() {
	videoSettings_s settings;
	if (const auto read = zoxPlatform::Imports().video.readSettings) {
		read(settings);
	}
	return settings;
}

void zoxPlatformApp::StoreVideoSettings(const videoSettings_s& settings) {
	if (const auto store = zoxPlatform::Imports().video.storeSettings) {
		store(settings);
	}
}

// ---------------------------------------------------------------------------
// Program life

void zoxPlatformApp::RunMain(int argc, const char* const* argv) {
	m_iArgc = argc;
	m_ppArgv = argv;
	m_pStdOutFile = nullptr;
	// From here on a termination signal ends the program in order.
	InstallTerminationHandler();
	try {
		if (zoxPlatform::cConsole) {
			zoxPlatform::cConsole->Init();
			if (!zoxPlatform::cConsole->IsNative()) {
				InitSTDOutFile();
			}
		}
		std::fflush(stderr);
		if (s_startingStdErr < 0) {
			s_startingStdErr = dup(fileno(stderr));
		}
		InitSTDErrFile();
		if (zoxPlatform::cSplash) {
			zoxPlatform::cSplash->Show();
		}
		const zoxPlatformImports::engine_s& engine = zoxPlatform::Imports().engine;
		if (!engine.initSubSystems || !engine.runGame) {
			Error("zoxPlatformApp::Main: No engine is linked into the program\n");
		}
		engine.initSubSystems();
		if (zoxPlatform::cSplash) {
			zoxPlatform::cSplash->Hide();
		}
		Printf("Running game session\n");
		engine.runGame();
	} catch (const zoxException& exception) {
		Error("Game-specific exception caught in zoxPlatformApp::Main: %s\n", exception.GetMessage());
	} catch (const std::exception& exception) {
		Error("Standard exception caught in zoxPlatformApp::Main: %s\n", exception.what());
	} catch (...) {
		Error("Unknown exception caught in zoxPlatformApp::Main\n");
	}
}

void zoxPlatformApp::BeginShutdown() {
	m_bShuttingDown.store(true);
	if (const auto shutdown = zoxPlatform::Imports().engine.shutdownSubSystems) {
		shutdown();
	}
}

void zoxPlatformApp::ShutdownSubSystemsAndExit() {
	BeginShutdown();
	CloseRedirectedStreams();
	std::_Exit(0);
}

void zoxPlatformApp::CloseRedirectedStreams() {
	// Nothing flushes at _Exit: what was printed must reach its file or pipe now.
	std::fflush(stdout);
	std::fflush(stderr);
	if (m_pStdOutFile) {
		std::fclose(m_pStdOutFile);
		m_pStdOutFile = nullptr;
	}
	if (m_pStdErrFile) {
		std::fclose(m_pStdErrFile);
		m_pStdErrFile = nullptr;
	}
}

void zoxPlatformApp::CopyChosenDisplayMode() {
	videoSettings_s settings = ReadVideoSettings();
	if (settings.displayRestart < 0) {
		return;
	}
	zoxArray<videoDisplayInfo_s> modes;
	GetAvailableDisplayModes(modes);
	if (settings.displayRestart >= static_cast<int32_t>(modes.Length())) {
		return;
	}
	const videoDisplayInfo_s& chosen = modes[static_cast<uint32_t>(settings.displayRestart)];
	settings.width = chosen.width;
	settings.height = chosen.height;
	// A display that reports no rate keeps the one configured.
	if (chosen.refresh > 0) {
		settings.refresh = chosen.refresh;
	}
	StoreVideoSettings(settings);
}

zoxStr zoxPlatformApp::WrapMessageText(const char* text, int32_t columns) {
	const std::string whole(text ? text : "");
	if (columns < 1) {
		return zoxStr(whole.c_str());
	}
	const size_t width = static_cast<size_t>(columns);
	std::string out;
	size_t lineStart = 0;
	while (lineStart <= whole.size()) {
		size_t lineEnd = whole.find('\n', lineStart);
		if (lineEnd == std::string::npos) {
			lineEnd = whole.size();
		}
		size_t at = lineStart;
		while (lineEnd - at > width) {
			// The last blank that leaves the piece within the width.
			size_t cut = whole.rfind(' ', at + width);
			if (cut == std::string::npos || cut <= at) {
				out.append(whole, at, width);
				out += '\n';
				at += width;
				continue;
			}
			out.append(whole, at, cut - at);
			out += '\n';
			at = cut + 1;
		}
		out.append(whole, at, lineEnd - at);
		if (lineEnd == whole.size()) {
			break;
		}
		out += '\n';
		lineStart = lineEnd + 1;
	}
	return zoxStr(out.c_str());
}

// ---------------------------------------------------------------------------
// User folders and configuration files

zoxStr zoxPlatformApp::UserFilePath(const char* name) {
	zoxStr folder = GetUserAppDirectory(USER_ORGANISATION, USER_APPLICATION);
	zoxStr file(name ? name : "");
	file.NormalizeSlashes();
	// A name may carry folders of its own ("sub/x.cfg"): they join the folder part.
	const int32_t separator = file.FindLastOf('/');
	if (separator >= 0) {
		if (!folder.IsEmpty() && folder.c_str()[folder.Length() - 1] != '/') {
			folder += "/";
		}
		folder += file.Left(separator);
		file = file.Mid(static_cast<size_t>(separator) + 1);
	}
	return zoxFilePath(folder, file).GetFullPath();
}

bool zoxPlatformApp::FindUserConfig(const char* name) {
	if (!name || !zoxPlatform::cFile) {
		return false;
	}
	const zoxStr userPath = UserFilePath(name);
	// Only nothing there is a first start: a folder or pipe under the name,
	// or a file that does not open (no permission, links in a circle), is
	// refused when read and kept aside when the settings are written.
	if (zoxPlatform::cFile->OpenError(userPath.c_str()) != ENOENT) {
		return true;
	}
	return zoxPlatform::cFile->FileExists(zoxStr::FormatPath(name).c_str());
}

namespace {

// Scripts running inside scripts on this thread (exec from a script).
thread_local int t_configDepth = 0;

// A NUL byte would end the script's text where it stands: the line holding
// it is blanked instead, so that it costs that line only.
void BlankLinesWithNul(char* text, int64_t size, const char* name) {
	int64_t lineStart = 0;
	int32_t line = 1;
	bool holdsNul = false;
	for (int64_t i = 0; i <= size; ++i) {
		if (i == size || text[i] == '\n') {
			if (holdsNul) {
				std::memset(text + lineStart, ' ', static_cast<size_t>(i - lineStart));
				zoxPlatform::Warn("%s: line %i holds a NUL byte and was skipped\n", name, line);
			}
			lineStart = i + 1;
			++line;
			holdsNul = false;
		} else if (text[i] == '\0') {
			holdsNul = true;
		}
	}
}

}

namespace {

// What a refused configuration file is kept as, beside it, before a new one
// replaces it (numbered when that name is taken).
constexpr const char* REFUSED_CONFIG_SUFFIX = zoxPlatformFile::REFUSED_SUFFIX;

// Copies of configuration files on disk that were refused when read: the
// next write of one keeps the refused copy beside it first. A handful of
// files are written back at all; the oldest note makes room.
zoxStr s_refusedConfigs[4];
uint32_t s_refusedConfigCount = 0;

bool ConfigWasRefused(const zoxStr& path) {
	for (const zoxStr& refused : s_refusedConfigs) {
		if (!refused.IsEmpty() && refused == path) {
			return true;
		}
	}
	return false;
}

void NoteRefusedConfig(const zoxStr& path) {
	if (!ConfigWasRefused(path)) {
		constexpr uint32_t slots = sizeof(s_refusedConfigs) / sizeof(s_refusedConfigs[0]);
		s_refusedConfigs[s_refusedConfigCount++ % slots] = path;
	}
}

// The script's runner splits lines at LF only: CR LF and a lone CR become
// LF, in place. Answers the new size and terminates the text there.
int64_t NormaliseLineEnds(char* text, int64_t size) {
	int64_t out = 0;
	for (int64_t i = 0; i < size; ++i) {
		if (text[i] != '\r') {
			text[out++] = text[i];
		} else if (i + 1 >= size || text[i + 1] != '\n') {
			text[out++] = '\n';
		}
	}
	if (out < size) {
		text[out] = '\0';
	}
	return out;
}

// Why a configuration file's bytes are no script of console commands (UTF-16
// text, or binary bytes on most of its lines), or null when they are one: a
// script with one damaged line is still one, and loses that line only. A
// refused file on disk is kept as NAME.refused when it is next written.
const char* ConfigTextRefusal(const uint8_t* text, size_t size) {
	if (!text || size < 2) {
		return nullptr;
	}
	if ((text[0] == 0xff && text[1] == 0xfe) || (text[0] == 0xfe && text[1] == 0xff)) {
		return "UTF-16 text (save it as plain text)";
	}
	// UTF-16 without its mark has a NUL beside every letter, so every line
	// holds one; a file of other bytes holds control bytes everywhere.
	uint32_t lines = 0;
	uint32_t damaged = 0;
	bool lineHasText = false;
	bool lineDamaged = false;
	for (size_t i = 0; i <= size; ++i) {
		if (i == size || text[i] == '\n') {
			lines += lineHasText ? 1 : 0;
			damaged += lineDamaged ? 1 : 0;
			lineHasText = false;
			lineDamaged = false;
			continue;
		}
		const uint8_t byte = text[i];
		if (byte != ' ' && byte != '\t' && byte != '\r') {
			lineHasText = true;
		}
		if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\f' && byte != '\v') || byte == 0x7f) {
			lineDamaged = true;
		}
	}
	if (lines > 0 && damaged * 2 > lines) {
		return "binary bytes, not a script of console commands";
	}
	return nullptr;
}

constexpr const char* SETTINGS_NOTICE_TITLE = "Settings";

// The file name alone, as the player knows it.
zoxStr ShownName(const zoxStr& path) {
	const int32_t slash = path.FindLastOf('/');
	return slash >= 0 ? path.Mid(static_cast<size_t>(slash) + 1) : path;
}

// A configuration file that is there and cannot be read: told on screen once,
// as the settings in it are not in use.
void TellSettingsUnread(const zoxStr& path, const char* why) {
	zoxUserFileNotices::Tell(path.c_str(), SETTINGS_NOTICE_TITLE,
		zoxStr::Format("Your settings in %s could not be read (%s). The game runs on the default settings; the "
					   "file is kept aside before new settings are saved.",
			ShownName(path).c_str(), why));
}

void TellSettingsNotSaved(const zoxStr& path, const char* why) {
	zoxUserFileNotices::Tell(path.c_str(), SETTINGS_NOTICE_TITLE,
		zoxStr::Format("Your settings were not saved to %s (%s).", ShownName(path).c_str(), why));
}

// Why a file that is there does not open, from its errno.
zoxStr UnopenedReason(int error) {
	if (error == ELOOP) {
		return zoxStr("it is a link that leads round in a circle");
	}
	return zoxStr::Format("it cannot be opened: %s", std::strerror(error));
}

// Copies a refused file at path to its ".refused" name, once; false when it
// could not be kept, and then it must not be replaced.
bool KeepRefusedConfig(const zoxStr& path) {
	zoxPlatformFile* files = zoxPlatform::cFile;
	if (!ConfigWasRefused(path) || files->OpenError(path.c_str()) == ENOENT) {
		return true;
	}
	// Numbered after the first: an earlier refused copy is the player's too.
	zoxStr kept;
	if (!files->KeepRefused(path.c_str(), kept)) {
		if (kept.IsEmpty()) {
			kept = path + REFUSED_CONFIG_SUFFIX;
		}
		zoxPlatform::Warn("zoxPlatformApp::WriteConfigFile - %s was refused when read and cannot be kept as %s; it "
						  "is left as it is and the settings are not saved\n",
			path.c_str(), kept.c_str());
		TellSettingsNotSaved(path, "it could not be read, nor kept aside to make room for a new one");
		return false;
	}
	// Once: from then on the file holds the settings in use.
	for (zoxStr& refused : s_refusedConfigs) {
		if (refused == path) {
			refused = zoxStr();
		}
	}
	zoxPlatform::Warn("zoxPlatformApp::WriteConfigFile - %s was refused when read; it is kept as %s and replaced by "
					  "the settings in use\n",
		path.c_str(), kept.c_str());
	return true;
}

}

bool zoxPlatformApp::ExecuteConfigFile(const char* name) {
	if (!name || !zoxPlatform::cFile) {
		return false;
	}
	// exec takes a name typed at the console or read from a script: like
	// every command that takes a path, it reads below its folders only.
	if (!StaysInsideFolder(name)) {
		Warning("exec %s: refused, the name leads outside the base and user folders\n", name);
		return false;
	}
	// A script that execs itself, directly or through others, would nest until
	// the stack runs out.
	if (t_configDepth >= MAX_CONFIG_NESTING) {
		zoxPlatform::Warn("exec %s: scripts nested %i deep; not run (does a script exec itself?)\n", name,
			MAX_CONFIG_NESTING);
		return false;
	}
	struct depth_t {
		depth_t() { ++t_configDepth; }
		~depth_t() { --t_configDepth; }
	} depth;
	const zoxPlatformImports::configuration_s& imports = zoxPlatform::Imports().configuration;
	const auto execute = imports.executeScript;
	// The first copy on disk that opens decides, even when it is empty.
	const zoxStr candidates[] = {UserFilePath(name), zoxStr::FormatPath(name)};
	for (const zoxStr& path : candidates) {
		// Only a file is read: a pipe would wait for a writer for good, a
		// folder under the name would make every start a first one.
		if (const char* kind = zoxPlatform::cFile->NonFileKind(path.c_str())) {
			Warning("exec %s: %s is %s, not a file; not run\n", name, path.c_str(), kind);
			NoteRefusedConfig(path);
			TellSettingsUnread(path, zoxStr::Format("it is %s, not a file", kind));
			return false;
		}
		// There but not to be opened: the player's file all the same, never
		// taken for none and written over.
		const int openError = zoxPlatform::cFile->OpenError(path.c_str());
		if (openError != 0 && openError != ENOENT) {
			const zoxStr why = UnopenedReason(openError);
			Warning("exec %s: %s: %s; not run\n", name, path.c_str(), why.c_str());
			NoteRefusedConfig(path);
			TellSettingsUnread(path, why.c_str());
			return false;
		}
		if (zoxPlatform::cFile->FileExists(path.c_str())) {
			const uint64_t bytes = zoxPlatform::cFile->FileSize(path.c_str());
			if (bytes > MAX_CONFIG_SIZE) {
				Warning("exec %s: %llu bytes, larger than a configuration file may be (%llu); not run\n", name,
					static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(MAX_CONFIG_SIZE));
				NoteRefusedConfig(path);
				return false;
			}
		}
		unsigned char* text = nullptr;
		const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(path.c_str(), &text);
		if (size < 0) {
			std::free(text);
			continue;
		}
		if (const char* refusal = text ? ConfigTextRefusal(text, static_cast<size_t>(size)) : nullptr) {
			Warning("exec %s: %s holds %s; not run\n", name, path.c_str(), refusal);
			NoteRefusedConfig(path);
			std::free(text);
			return false;
		}
		const bool executed = size > 0 && text && execute;
		if (executed) {
			const int64_t length = NormaliseLineEnds(reinterpret_cast<char*>(text), size);
			BlankLinesWithNul(reinterpret_cast<char*>(text), length, name);
			execute(reinterpret_cast<const char*>(text));
		}
		std::free(text);
		return executed;
	}
	bool unreadable = false;
	if (const auto open = imports.openDataFile) {
		uint8_t* text = nullptr;
		const int64_t size = open(name, &text);
		unreadable = size == DATA_FILE_UNREADABLE;
		if (size > 0 && text) {
			if (execute) {
				const int64_t length = NormaliseLineEnds(reinterpret_cast<char*>(text), size);
				BlankLinesWithNul(reinterpret_cast<char*>(text), length, name);
				execute(reinterpret_cast<const char*>(text));
			}
			if (const auto release = imports.releaseDataFile) {
				release(text);
			}
			return execute != nullptr;
		}
		if (text) {
			if (const auto release = imports.releaseDataFile) {
				release(text);
			}
		}
	}
	if (unreadable) {
		Warning("Warning: %s was found but cannot be read\n", name);
	} else {
		Warning("Warning: %s not found\n", name);
	}
	return false;
}

void zoxPlatformApp::WriteUserConfig(const char* name) {
	if (!name || !zoxPlatform::cFile) {
		return;
	}
	const zoxStr userPath = UserFilePath(name);
	if (!KeepRefusedConfig(userPath)) {
		return;
	}
	zoxFileHandle* file = zoxPlatform::cFile->OpenReplace(userPath.c_str());
	const int userError = errno;
	zoxStr path;
	int baseError = 0;
	if (!file) {
		path = zoxStr::Format("%s\\%s", zoxBaseFolder::Get(), name);
		path.NormalizeSlashes();
		if (!KeepRefusedConfig(path)) {
			return;
		}
		file = zoxPlatform::cFile->OpenReplace(path.c_str());
		baseError = errno;
		// The next start reads the user folder's copy first: say where the
		// settings went instead, once, rather than lose them quietly.
		if (file && !m_bWarnedConfigElsewhere) {
			m_bWarnedConfigElsewhere = true;
			const zoxStr userFolder = GetUserAppDirectory(USER_ORGANISATION, USER_APPLICATION);
			zoxPlatform::Warn("zoxPlatformApp::WriteConfigFile - The user folder %s cannot be written; %s is written "
							  "into the program's folder %s instead\n",
				userFolder.c_str(), name, zoxBaseFolder::Get());
		}
	}
	if (!file) {
		Warning("zoxPlatformApp::WriteConfigFile - Unable to write %s (%s) or %s (%s); the settings are not saved\n",
			userPath.c_str(), std::strerror(userError), path.c_str(), std::strerror(baseError));
		TellSettingsNotSaved(userPath, std::strerror(userError));
		return;
	}
	if (const auto write = zoxPlatform::Imports().configuration.writeConfiguration) {
		write(file);
	}
	// A failed write warns and leaves the previous file as it was.
	if (!file->Finish()) {
		TellSettingsNotSaved(path.IsEmpty() ? userPath : path,
			std::strerror(file->WriteError() != 0 ? file->WriteError() : EIO));
	}
	delete file;
}

namespace {

enum class report_e { PRINT, WARNING, FATAL };

// The one formatter of the free reports: the text is formatted once, then
// handed to the application's family, or to standard error before the
// application exists. A fatal report does not return.
void Report(report_e kind, const char* fmt, va_list args) {
	char text[zoxPlatformApp::PRINT_BUFFER_SIZE];
	zoxStr::VSNPrintf(text, sizeof(text), fmt, args);
	if (zoxPlatformApp* const app = zoxPlatform::cApp) {
		switch (kind) {
		case report_e::PRINT:
			app->Printf("%s", text);
			return;
		case report_e::WARNING:
			app->Warning("%s", text);
			return;
		case report_e::FATAL:
			app->Error("%s", text);
		}
	}
	if (kind != report_e::FATAL) {
		std::fputs(text, stderr);
		return;
	}
	std::fprintf(stderr, "Error - %s\n", text);
	std::fflush(stderr);
	std::_Exit(zoxPlatformApp::ERROR_EXIT_STATUS);
}

}

void zoxPlatform::Print(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	Report(report_e::PRINT, fmt, args);
	va_end(args);
}

void zoxPlatform::Warn(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	Report(report_e::WARNING, fmt, args);
	va_end(args);
}

void zoxPlatform::Fatal(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	Report(report_e::FATAL, fmt, args);
	va_end(args);
	std::abort();
}
