#pragma once
// Answers every assertion box with "Continue" and keeps the condition texts,
// so a test can check which engine checks fired and that the caller went on.
#include "support/FakeFoundation.h"

#include <string>
#include <vector>

class AssertRecorder {
public:
	AssertRecorder() { m_scope.nextAnswer = 1; }

	// The condition of each failed check, in order.
	std::vector<std::string> Conditions() const {
		std::vector<std::string> conditions;
		const std::string marker = "Condition: ";
		for (const ScopedFakeFoundation::shownBox_s& box : m_scope.boxes) {
			const size_t start = box.message.find(marker);
			if (start == std::string::npos) {
				continue;
			}
			const size_t begin = start + marker.size();
			const size_t end = box.message.find('\n', begin);
			conditions.push_back(box.message.substr(begin, end - begin));
		}
		return conditions;
	}

private:
	ScopedFakeFoundation m_scope;
};
