#pragma once
/*
  zoxSocialContentManager: items of user-made content (levels, skins) that
  the player shares through the online service or subscribes to, reached
  through zoxSocial::cUserContent, which is never null.

  The online service this game runs on offers no shared content, so the
  instance behind the pointer is the interface itself: every operation is a
  default that answers false, 0 or an empty text and changes nothing. A
  service that does share content overrides what it offers; callers must
  treat every false as "not available" and carry on.

  Threads: game thread (menus call while the game thread is idle).
*/
#include "framework/zoxStr.h"

#include <cstdint>

// One item of shared content as the service describes it.
struct subscribeditem_t {
	uint64_t id = 0;
	zoxStr title;
	// Where the service keeps the item's files on this machine.
	zoxStr localFolder;
	uint64_t sizeInBytes = 0;
	bool installed = false;
};

class zoxSocialContentManager {
public:
	virtual ~zoxSocialContentManager() = default;

	virtual bool Init() { return false; }
	virtual void Shutdown() {}
	// One processing step; uploads and downloads report through it.
	virtual void Update() {}
	// Whether the service shares content at all.
	virtual bool Available() { return false; }

	// Publishing: a new item is made empty, then its files are uploaded
	// from a folder; id is the service's number for the new item.
	virtual bool CreateItem(uint64_t& id) { return false; }
	virtual bool UploadItem(uint64_t id, const char* title, const char* folder) { return false; }
	virtual bool UploadInProgress() { return false; }
	// 0 to 1 while an upload runs.
	virtual float UploadProgress() { return 0.0f; }
	virtual bool DeleteItem(uint64_t id) { return false; }

	// Subscriptions of the signed-in user.
	virtual bool Subscribe(uint64_t id) { return false; }
	virtual bool Unsubscribe(uint64_t id) { return false; }
	virtual uint32_t NumSubscribedItems() { return 0; }
	// The subscription at index; false past the end.
	virtual bool GetSubscribedItem(uint32_t index, subscribeditem_t& item) { return false; }
	virtual bool DownloadItem(uint64_t id) { return false; }
	virtual bool IsItemInstalled(uint64_t id) { return false; }
	// The service's own text for the item's id.
	virtual zoxStr ItemIDToString(subscribeditem_t* item) { return zoxStr(); }
};

namespace zoxSocial {
extern zoxSocialContentManager* cUserContent;
}
