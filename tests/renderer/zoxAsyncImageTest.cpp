// The reading of the online service's profile-picture bytes.
#include "renderer/zoxAsyncImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using image_t = zoxAsyncSocialProfileImage;

TEST(zoxAsyncImage, ProfilePictureBytesAreReadOnlyWhenWhole) {
	struct parseCase_s {
		const char* name;
		std::vector<uint8_t> bytes;
		image_t::profileImageError_e error;
	};
	// Width 1, height 2, then 1 * 2 * 4 = 8 pixel bytes, 10 bytes in all.
	std::vector<uint8_t> oneByTwo = {1, 2, 10, 20, 30, 40, 50, 60, 70, 80};
	// 254 is the largest side accepted, which makes 2 + 258064 bytes.
	std::vector<uint8_t> largest(2 + 254 * 254 * 4, 7);
	largest[0] = 254;
	largest[1] = 254;
	std::vector<uint8_t> withTrailing = oneByTwo;
	withTrailing.push_back(99);
	// The size is judged before the pixel count: {1, 0} and {255, 1} hold no pixels at all, yet
	// report a bad size and not a truncated picture.
	const parseCase_s cases[] = {
		{"empty", {}, image_t::PROFILE_IMAGE_TOO_SHORT},
		{"one byte", {4}, image_t::PROFILE_IMAGE_TOO_SHORT},
		{"width 0", {0, 1, 1, 2, 3, 4}, image_t::PROFILE_IMAGE_BAD_SIZE},
		{"height 0", {1, 0}, image_t::PROFILE_IMAGE_BAD_SIZE},
		{"width 255", {255, 1}, image_t::PROFILE_IMAGE_BAD_SIZE},
		{"header only", {1, 1}, image_t::PROFILE_IMAGE_TRUNCATED},
		{"one byte short", {1, 2, 10, 20, 30, 40, 50, 60, 70}, image_t::PROFILE_IMAGE_TRUNCATED},
		{"1 x 2", oneByTwo, image_t::PROFILE_IMAGE_OK},
		{"bytes beyond the picture", withTrailing, image_t::PROFILE_IMAGE_OK},
		{"254 x 254", largest, image_t::PROFILE_IMAGE_OK},
	};
	for (const parseCase_s& c : cases) {
		// A new image for each case, so that HasData() being false after an error shows that the
		// parse stored nothing.
		zoxImage image;
		const image_t::profileImageError_e error =
			image_t::ParseProfileImage(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), image);
		EXPECT_EQ(error, c.error) << c.name << ": " << image_t::ErrorText(error);
		if (error == image_t::PROFILE_IMAGE_OK) {
			EXPECT_EQ(image.Width(), c.bytes[0]) << c.name;
			EXPECT_EQ(image.Height(), c.bytes[1]) << c.name;
			// The image may be padded to a larger texture: find the last pixel by row.
			const size_t w = c.bytes[0];
			const size_t h = c.bytes[1];
			ASSERT_GE(image.DataLength(), w * h * 4) << c.name;
			EXPECT_EQ(image.Data()[0], c.bytes[2]) << c.name;
			// Rows are TexWidth() apart, not Width(). For 1 x 2 with a texture width of 1 this is
			// (1 * 1 + 0) * 4 + 3 = 7, which must hold the picture byte at index 9, the value 80.
			const size_t last = ((h - 1) * size_t(image.TexWidth()) + (w - 1)) * 4 + 3;
			EXPECT_EQ(image.Data()[last], c.bytes[2 + w * h * 4 - 1]) << c.name;
		} else {
			EXPECT_FALSE(image.HasData()) << c.name;
		}
	}
}

}
