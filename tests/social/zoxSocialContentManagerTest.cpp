// The shared-content service: nothing is shared, so every question through
// zoxSocial::cUserContent gets its neutral answer and leaves what the caller
// handed in as it was.
#include "social/zoxSocialContentManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(zoxSocialContentManager, EveryOperationAnswersNotAvailableAndChangesNothing) {
	// ASSERT ends the test here on a null pointer, before the reference below is bound to it.
	ASSERT_NE(zoxSocial::cUserContent, nullptr);
	zoxSocialContentManager& content = *zoxSocial::cUserContent;
	// The starting values, 77 here and 5 with "kept" below, are ones a cleared or default value
	// would not match, so a write by CreateItem or GetSubscribedItem shows in the checks at the
	// end.
	uint64_t id = 77;
	subscribeditem_t item;
	item.id = 5;
	item.title = "kept";
	const struct {
		const char* operation;
		// True means that something was offered, so progress and count are compared with zero and
		// the id texts are negated; one check then fits every row.
		std::function<bool()> answer;
	} cases[] = {
		{"Init", [&] { return content.Init(); }},
		{"Available", [&] { return content.Available(); }},
		{"CreateItem", [&] { return content.CreateItem(id); }},
		{"UploadItem", [&] { return content.UploadItem(1, "title", "folder"); }},
		{"UploadInProgress", [&] { return content.UploadInProgress(); }},
		{"UploadProgress", [&] { return content.UploadProgress() != 0.0f; }},
		{"DeleteItem", [&] { return content.DeleteItem(1); }},
		{"Subscribe", [&] { return content.Subscribe(1); }},
		{"Unsubscribe", [&] { return content.Unsubscribe(1); }},
		{"NumSubscribedItems", [&] { return content.NumSubscribedItems() != 0; }},
		{"GetSubscribedItem", [&] { return content.GetSubscribedItem(0, item); }},
		{"DownloadItem", [&] { return content.DownloadItem(1); }},
		{"IsItemInstalled", [&] { return content.IsItemInstalled(1); }},
		{"ItemIDToString", [&] { return !content.ItemIDToString(&item).IsEmpty(); }},
		{"ItemIDToString of none", [&] { return !content.ItemIDToString(nullptr).IsEmpty(); }},
	};
	for (const auto& row : cases) {
		EXPECT_FALSE(row.answer()) << row.operation << " offered something the service does not share";
	}
	// Both calls come before the last three checks, so those cover their effects on id and item
	// too.
	content.Update();
	content.Shutdown();
	EXPECT_EQ(id, 77u) << "CreateItem wrote an id for an item it did not make";
	EXPECT_EQ(item.id, 5u) << "GetSubscribedItem filled in an item that does not exist";
	EXPECT_STREQ(item.title.c_str(), "kept");
}

}
