// The platform's record of what the foundation library asks of it
// (framework/zoxFoundationImports.h): reports through the print family, the
// assertion box through the application, files through the file service.
// Installed once, by the platform's registration call.
#include "framework/zoxFoundationImports.h"
#include "platform/zoxPlatformRegister.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

namespace {

void Print(const char* text) {
	zoxPlatform::Print("%s", text);
}

int AssertionBox(const char* report) {
	if (!zoxPlatform::cApp) {
		return zoxPlatformApp::MSGBOX_ID_NOT_SHOWN;
	}
	// "Exit" is the answer for both Return and Escape.
	const zoxPlatformApp::msgBoxButton_s buttons[] = {
		{zoxPlatformApp::MSGBOX_BUTTON_RETURNKEY_DEFAULT | zoxPlatformApp::MSGBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Exit"},
		{0, 1, "Continue"},
	};
	const zoxPlatformApp::msgBoxData_s box = {
		zoxPlatformApp::MSGBOX_ERROR, "Zox Assertion Failure", report, 2, buttons};
	return zoxPlatform::cApp->ShowMessageBox(box);
}

zoxFileHandle* OpenRead(const char* path) {
	return zoxPlatform::cFile ? zoxPlatform::cFile->OpenRead(path, false) : nullptr;
}

zoxFileHandle* OpenReplace(const char* path) {
	return zoxPlatform::cFile ? zoxPlatform::cFile->OpenReplace(path) : nullptr;
}

bool FileExists(const char* path) {
	return zoxPlatform::cFile && zoxPlatform::cFile->FileExists(path);
}

bool DirectoryExists(const char* path) {
	return zoxPlatform::cFile && zoxPlatform::cFile->DirectoryExists(path);
}

constinit const zoxFoundationImports s_foundationImports = {
	&Print, &AssertionBox, &OpenRead, &OpenReplace, &FileExists, &DirectoryExists,
};

}

// Left installed at exit: an assertion in a late static destructor still gets
// its box while the application exists.
void zoxPlatform::RegisterFoundation() {
	zoxFoundation::SetImports(&s_foundationImports);
}
