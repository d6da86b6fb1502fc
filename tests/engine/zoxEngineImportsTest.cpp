// The record the program hands the platform: installed by the engine's
// registration call, with no field left to the platform's defaults.
#include "platform/zoxPlatformImports.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineImports, TheProgramInstallsEveryField) {
	const char* missing = zoxPlatform::FirstMissingImport(zoxPlatform::Imports());
	EXPECT_EQ(missing, nullptr) << "the program's record leaves " << missing << " empty";
}

}
