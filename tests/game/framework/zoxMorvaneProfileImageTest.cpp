// The game's profile picture asks the sign-in for a user's avatar and hands
// the answer to the renderer's picture.
#include "game/framework/zoxMorvaneProfileImage.h"

#include "social/zoxSocialSignIn.h"
#include "support/FakeSignIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A sign-in that answers each request from a script (true: a 1 x 1 picture)
// and holds the users valid or not.
class ScriptedSignIn final : public FakeSignIn {
public:
	bool IsUserValid(int32_t) override { return valid; }
	bool RequestProfileImage(int32_t user, zoxSharedPtr<unsigned char>& bytes, uint32_t& length) override {
		// The ask is recorded before the answer is looked up, so the first ask has index 0 and
		// reads answers[0]. Asks past the end of the script are refused, which is why an empty
		// script means no picture at all.
		asked.push_back(user);
		const size_t index = asked.size() - 1;
		if (index >= answers.size() || !answers[index]) {
			length = 0;
			return false;
		}
		static const unsigned char picture[] = {1, 1, 10, 20, 30, 255};
		// Each answer gets a fresh array, so no image shares its bytes with another or with the
		// static picture.
		unsigned char* copy = new unsigned char[sizeof(picture)];
		std::memcpy(copy, picture, sizeof(picture));
		bytes = zoxSharedPtr<unsigned char>::FromArray(copy);
		length = sizeof(picture);
		return true;
	}

	std::vector<bool> answers;
	bool valid = true;
	std::vector<int32_t> asked;
};

class MorvaneProfileImage : public ::testing::Test {
protected:
	void SetUp() override { zoxSocial::cSignIn = &signIn; }
	void TearDown() override { zoxSocial::cSignIn = m_pPrevious; }

	ScriptedSignIn signIn;

private:
	// Initialised while the fixture is constructed, before SetUp replaces the global, so TearDown
	// puts back what was there.
	zoxSocialSignIn* const m_pPrevious = zoxSocial::cSignIn;
};

TEST_F(MorvaneProfileImage, AsksTheSignInUntilItHandsPixelsOver) {
	struct askCase_s {
		const char* name;
		std::vector<bool> answers;
		bool userValid;
		// With the answers {false, false, true} the third ask hands the picture over and the
		// fourth makes no request, which leaves 3.
		size_t requests;  // after four draws' asks
		bool handedOver;
		bool valid;
	};
	const askCase_s cases[] = {
		{"no picture", {}, true, 4, false, false},
		{"a picture at once", {true}, true, 1, true, true},
		{"a picture after two refusals", {false, false, true}, true, 3, true, true},
		{"a user the service does not hold valid", {true}, false, 1, true, false},
	};
	for (const askCase_s& c : cases) {
		signIn.answers = c.answers;
		signIn.valid = c.userValid;
		// The fake serves all rows and takes its script index from this list, so a list left full
		// would start the next row past its answers.
		signIn.asked.clear();
		zoxMorvaneProfileImage image(2);
		for (int ask = 0; ask < 4; ++ask) {
			image.AskSignIn();
		}
		EXPECT_EQ(signIn.asked.size(), c.requests) << c.name;
		EXPECT_EQ(signIn.asked, std::vector<int32_t>(signIn.asked.size(), 2)) << c.name << ": the image's own user";
		EXPECT_EQ(image.Requested(), c.handedOver) << c.name;
		EXPECT_EQ(image.IsValid(), c.valid) << c.name;
	}
}

}
