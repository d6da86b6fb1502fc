// Every test program's entry: the libraries it links install what they must
// (their registration calls), then GoogleTest runs.
#include "framework/zoxRegisterLinked.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
	zox::RegisterLinked();
	testing::InitGoogleMock(&argc, argv);
	return RUN_ALL_TESTS();
}
