/*
 * Keeps a first-in, first-out queue of notices and a set of the paths already told, both behind
 * one mutex. Take removes a notice but leaves its path in the set, so that file stays quiet until
 * Reset.
 */
#include "platform/zoxUserFileNotices.h"

#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace {

struct notice_s {
	zoxStr title;
	zoxStr text;
};

// Made on first use: a file may fail before this file's globals are made.
struct noticeQueue_s {
	std::mutex lock;
	std::set<std::string> told;
	std::deque<notice_s> waiting;
};

noticeQueue_s& Queue() {
	static noticeQueue_s queue;
	return queue;
}

}

bool zoxUserFileNotices::Tell(const char* path, const char* title, const char* text) {
	noticeQueue_s& queue = Queue();
	std::lock_guard<std::mutex> hold(queue.lock);
	// The path is recorded before the queue's size is tested, so a path turned away by a full
	// queue also counts as told.
	if (!queue.told.insert(path ? path : "").second || queue.waiting.size() >= MAX_WAITING) {
		return false;
	}
	queue.waiting.push_back({zoxStr(title ? title : ""), zoxStr(text ? text : "")});
	return true;
}

bool zoxUserFileNotices::Take(zoxStr& title, zoxStr& text) {
	noticeQueue_s& queue = Queue();
	std::lock_guard<std::mutex> hold(queue.lock);
	if (queue.waiting.empty()) {
		return false;
	}
	title = queue.waiting.front().title;
	text = queue.waiting.front().text;
	queue.waiting.pop_front();
	return true;
}

void zoxUserFileNotices::Reset() {
	noticeQueue_s& queue = Queue();
	std::lock_guard<std::mutex> hold(queue.lock);
	queue.told.clear();
	queue.waiting.clear();
}
