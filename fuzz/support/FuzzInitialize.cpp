// libFuzzer calls this once before the first input: the libraries a target
// links install what they must (their registration calls).
#include "framework/zoxRegisterLinked.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
	(void)argc;
	(void)argv;
	zox::RegisterLinked();
	return 0;
}
