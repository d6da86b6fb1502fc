#include "ui/zoxUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(zoxUI, UiHeapRegistersAfterTheEngineHeaps) {
	EXPECT_STREQ(hb_ui.Name(), "ui");
	std::vector<std::string> names;
	for (zoxTaggedMemBlock* heap = zoxTaggedMemory::FirstHeap(); heap; heap = (*heap)[heap->Id() + 1]) {
		names.emplace_back(heap->Name());
	}
	EXPECT_EQ(names, (std::vector<std::string>{"static", "auto", "file", "object", "ui"}));
}

TEST(zoxUI, WithoutWindowsNoEventIsTaken) {
	zoxUI::Init();
	zoxUI::Tick();
	zoxUI::Draw();
	EXPECT_FALSE(zoxUI::ProcessInput(nullptr));
}

}
