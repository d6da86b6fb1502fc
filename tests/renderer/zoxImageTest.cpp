// The CPU picture: construction and copies, loading through the virtual file
// system (missing, unknown, damaged and unsupported files), captures, the
// TGA/PNG/JPEG writers read back, blits, flips, the alpha fill and the atlas
// packer.
#include "support/NullRenderState.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxImageBudget.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxBufferStream.h"
#include "renderer/zoxImageTestFixtures.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIState.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The virtual file system over a table of names and bytes; buffers come
// from the heap the caller names, one byte longer and ending in zero.
class MemoryPakFile : public zoxPakFile {
public:
	// The names here are the base pack's. Nodes of a std::map stay where they are when others are
	// added, so the pointers handed out by Served and FindSource hold until their own entry is
	// erased.
	std::map<std::string, imageBytes_t> files;
	// Maps a name to the archive FindSource reports for it and carries no bytes: the same name
	// must also be in files, or it counts as missing.
	std::map<std::string, std::string> playerArchives;
	// Files read whole, past their first bytes.
	mutable int wholeReads = 0;

	// The tests fill the tables directly, so the loading and closing overrides have nothing to do.
	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char* name, bool relativeToBase) override {}
	void LoadToRAM() override {}
	// A mod's copies over files (of modArchive), passed over while a
	// zoxPakGameFilesOnly lives; what RefuseModEntry was told.
	std::map<std::string, imageBytes_t> modCopies;
	// One archive name answers for every entry of modCopies.
	const char* modArchive = "mods/m.zpf";
	std::vector<std::string> refusedEntries;
	// The base class handles the refusal first, then the text is kept as "archive: entry (why)".
	// It is built as a new string, so it does not depend on how long the pointers in source live.
	void RefuseModEntry(const fileSource_s& source, const char* why) override {
		zoxPakFile::RefuseModEntry(source, why);
		refusedEntries.push_back(std::string(source.archive) + ": " + source.entry + " (" + why + ")");
	}
	// Gives the bytes a name stands for right now, or null if neither table has it. OpenFile and
	// FileExists go through here, while FindSource repeats the same precedence by hand; change
	// both together, or the bytes read and the archive named for them will disagree.
	const imageBytes_t* Served(const char* name) const {
		const auto mod = modCopies.find(name);
		if (mod != modCopies.end() && !zoxPakGameFilesOnly::Active()) {
			return &mod->second;
		}
		const auto found = files.find(name);
		return found == files.end() ? nullptr : &found->second;
	}
	// A missing file and an empty one are different answers: the first gives nosize and a null
	// buffer, the second gives 0 and a buffer holding just the closing zero.
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		*out = nullptr;
		const imageBytes_t* served = Served(name);
		if (served == nullptr) {
			return nosize;
		}
		const imageBytes_t& bytes = *served;
		// The extra byte means that even an empty file asks for one byte, never for zero.
		uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(bytes.size() + 1, heap));
		// The data pointer of an empty vector may be null, which memcpy does not allow even for a
		// length of 0.
		if (!bytes.empty()) {
			std::memcpy(buffer, bytes.data(), bytes.size());
		}
		buffer[bytes.size()] = 0;
		*out = buffer;
		// The closing zero is not part of the reported length.
		return bytes.size();
	}
	// Counts the call and leaves the work to the base class. The count goes up before the outcome
	// is known, so failed reads are included; the budget test uses it to see that a refused
	// picture was turned down on its header alone.
	uint64_t OpenFileAtMost(const char* name, uint64_t most, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		++wholeReads;
		return zoxPakFile::OpenFileAtMost(name, most, out, heap);
	}
	// A name of playerArchives comes from that archive, any other from the base pack.
	bool FindSource(const char* name, fileSource_s& out) const override {
		// Resets the result first, so a name that is not found leaves nothing from an earlier
		// lookup behind.
		out = fileSource_s{};
		const auto mod = modCopies.find(name);
		if (mod != modCopies.end() && !zoxPakGameFilesOnly::Active()) {
			out.archive = modArchive;
			// Points into the map's own key and not at the caller's name, which may be a
			// temporary.
			out.entry = mod->first.c_str();
			out.userArchive = true;
			return true;
		}
		const auto file = files.find(name);
		if (file == files.end()) {
			return false;
		}
		const auto player = playerArchives.find(name);
		// With gfx/a1.png listed under mods/a.zpf, that archive is reported and userArchive is
		// true; gfx/base.png, listed nowhere, is reported from the base pack with userArchive
		// false.
		out.archive = player != playerArchives.end() ? player->second.c_str() : "Morvaneth.zpf";
		out.entry = file->first.c_str();
		out.userArchive = player != playerArchives.end();
		return true;
	}
	bool FileExists(const char* name) const override { return Served(name) != nullptr; }
	void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) override {}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr& out, char separator) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override {}
};

// Puts the in-memory pack in place of the global one for the length of a test. The picture budget
// is shared by the whole process, so it is emptied on both sides of the test; otherwise totals
// counted in one test would decide refusals in the next.
class ImageFiles : public ::testing::Test {
protected:
	void SetUp() override {
		m_pPrevious = zox::cPakFiles;
		zox::cPakFiles = &pak;
		zoxImageBudget::ForPlayerArchives().Clear();
	}
	void TearDown() override {
		// Has to happen before the fixture is destroyed, since pak is a member and the global
		// would be left pointing at it.
		zox::cPakFiles = m_pPrevious;
		zoxImageBudget::ForPlayerArchives().Clear();
		// The budget tests lower these limits to a few hundred bytes, and the budget object
		// outlives the fixture, so the normal limits are put back for the tests that follow.
		zoxImageBudget::ForPlayerArchives().SetLimit(zoxImageBudget::ARCHIVE_PICTURE_BYTES);
		zoxImageBudget::ForPlayerArchives().SetAllLimit(zoxImageBudget::ALL_ARCHIVES_PICTURE_BYTES);
	}

	// Joins the recorded lines with nothing between them, so an expected text has to carry its own
	// line ends. An empty result means nothing was printed since the last clear.
	std::string Warnings() const {
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : console.lines()) {
			text += line.text;
		}
		return text;
	}

	MemoryPakFile pak;
	ScopedFakePlatformApp app;
	ConsolePrintRecorder console;

private:
	zoxPakFile* m_pPrevious = nullptr;
};

// Rows are stepped by TexWidth and not by Width: a picture 3 wide sits in a buffer 4 wide, and the
// smaller step would shift every row after the first. The tests call this on RGBA images only and
// compare RGB buffers byte by byte.
rgba_s ImagePixel(const zoxImage& image, int32_t x, int32_t y) {
	return PixelAt(image.Data(), image.TexWidth(), x, y);
}

// ---------------------------------------------------------------------------
// Construction

TEST(Image, ConstructorsRoundTheBufferToPowersOfTwo) {
	// Each side goes up to the next power of two on its own: 100 x 60 becomes 128 x 64, and 64
	// stays 64. A side of zero or less becomes 1, so even 0 x 5 gets a buffer, of 1 x 8.
	const struct {
		int32_t width, height;
		texColorMode_t mode;
		int32_t texWidth, texHeight;
	} cases[] = {
		{100, 60, TCM_RGBA, 128, 64},
		{64, 64, TCM_RGB, 64, 64},
		{1, 3, TCM_RGB, 1, 4},
		{0, 5, TCM_RGBA, 1, 8},
		{-4, 2, TCM_RGBA, 1, 2},
	};
	for (const auto& c : cases) {
		zoxImage image(c.width, c.height, c.mode);
		const int32_t pixel = c.mode == TCM_RGBA ? 4 : 3;
		EXPECT_EQ(image.TexWidth(), c.texWidth) << c.width << "x" << c.height;
		EXPECT_EQ(image.TexHeight(), c.texHeight) << c.width << "x" << c.height;
		// For 100 x 60 RGBA this is 128 * 64 * 4 = 32768 bytes; the length covers the padding, not
		// just the picture.
		EXPECT_EQ(image.DataLength(), uint64_t(c.texWidth) * c.texHeight * pixel) << c.width << "x" << c.height;
		EXPECT_TRUE(image.IsAllocated());
		EXPECT_EQ(image.ColorMode(), c.mode);
		for (uint64_t i = 0; i < image.DataLength(); ++i) {
			// ASSERT stops at the first wrong byte; EXPECT could print one failure for each of
			// thousands.
			ASSERT_EQ(image.Data()[i], 0) << "a new buffer is zeroed, byte " << i;
		}
	}
	// Without a size there is no buffer at all, unlike the 0 x 5 case above, but the colour mode
	// is already set.
	zoxImage empty;
	EXPECT_EQ(empty.ColorMode(), TCM_RGBA);
	EXPECT_FALSE(empty.HasData());
	EXPECT_FALSE(empty.IsAllocated());
}

TEST(Image, ConstructorFromBytesCopiesRowsIntoTheWiderBuffer) {
	// 3 x 2 RGB pixels into a 4 x 2 buffer: row by row.
	const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
	// A source row is 9 bytes and a buffer row 12, so the second row must start at byte 12, with
	// bytes 9 to 11 left at zero. Copying all 18 bytes in one go would put it at byte 9.
	zoxImage padded(rgb, 3, 2, TCM_RGB);
	const uint8_t paddedExpected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
	ASSERT_EQ(padded.DataLength(), sizeof(paddedExpected));
	EXPECT_EQ(std::memcmp(padded.Data(), paddedExpected, sizeof(paddedExpected)), 0);

	// 2 x 2 RGBA: one block.
	const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
	zoxImage exact(rgba, 2, 2, TCM_RGBA);
	ASSERT_EQ(exact.DataLength(), sizeof(rgba));
	EXPECT_EQ(std::memcmp(exact.Data(), rgba, sizeof(rgba)), 0);
}

TEST_F(ImageFiles, CopiesAndMovesTakeEverythingButTheName) {
	// TGA stores blue first, so the file's 1, 2, 3 is read as {3, 2, 1} with alpha 255, and the
	// second pixel as {6, 5, 4}.
	pak.files["pics/a.tga"] = TgaFile({.type = 2, .width = 2, .height = 1, .depth = 24}, {1, 2, 3, 4, 5, 6});
	zoxImage source;
	ASSERT_TRUE(source.LoadFromFile("pics/a.tga"));
	int32_t x = 0, y = 0;
	// Called only for its side effect: the first placement creates one height per buffer column,
	// which gives the copies below something to carry besides pixels. Whether the cell fits does
	// not matter here.
	source.MapXY(0, 0, 0, x, y);
	ASSERT_EQ(source.ColumnHeights().Length(), 2u) << "the heights exist after a first placement";

	zoxImage copy(source);
	EXPECT_STREQ(copy.FileName(), "");
	EXPECT_EQ(copy.TexWidth(), 2);
	EXPECT_EQ(copy.Width(), 2);
	EXPECT_TRUE(copy.IsAllocated());
	EXPECT_EQ(copy.ColumnHeights().Length(), source.ColumnHeights().Length());
	EXPECT_EQ(ImagePixel(copy, 1, 0), (rgba_s{6, 5, 4, 255}));
	EXPECT_NE(copy.Data(), source.Data()) << "a copy has its own pixels";

	// Starts with another size and mode, 4 * 4 * 3 = 48 bytes of RGB, so the assignment has to
	// replace both and cannot merely fill the old buffer.
	zoxImage assigned(4, 4, TCM_RGB);
	assigned = source;
	EXPECT_EQ(assigned.ColorMode(), TCM_RGBA);
	EXPECT_EQ(assigned.DataLength(), source.DataLength());

	// The moved-from image is read on purpose afterwards: the class leaves it as a proper empty
	// image, with its pixels, its size and its column heights all gone.
	zoxImage moved(std::move(copy));
	EXPECT_EQ(ImagePixel(moved, 0, 0), (rgba_s{3, 2, 1, 255}));
	EXPECT_FALSE(copy.HasData()) << "a moved-from image is empty";
	EXPECT_EQ(copy.TexWidth(), 0);
	EXPECT_EQ(copy.ColumnHeights().Length(), 0u);

	zoxImage target;
	target = std::move(moved);
	EXPECT_EQ(ImagePixel(target, 1, 0), (rgba_s{6, 5, 4, 255}));
	EXPECT_FALSE(moved.HasData());
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(ImageFiles, LoadsEveryFormatFromTheFileSystemAndFreesTheFileBuffer) {
	pak.files["gfx/a.tga"] = TgaFile({.type = 2, .width = 1, .height = 1, .depth = 32}, {1, 2, 3, 4});
	// A BMP row is padded to a multiple of 4 bytes, hence the 0 after the three colour bytes. The
	// capital extension is deliberate and has to be accepted.
	pak.files["gfx/a.BMP"] = BmpFile({.width = 1, .height = 1, .bits = 24}, {}, {}, {1, 2, 3, 0});
	pak.files["gfx/a.png"] = PngFile({.width = 3, .height = 1, .colorType = PNG_COLOR_TYPE_RGB,
		.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9}});
	const struct {
		const char* name;
		// The PNG keeps its width of 3: loading does not round it up to a power of two as the
		// sized constructor does.
		int32_t texWidth;
		rgba_s first;
	} cases[] = {
		{"gfx/a.tga", 1, {3, 2, 1, 4}},
		{"gfx/a.BMP", 1, {3, 2, 1, 255}},
		{"gfx/a.png", 3, {1, 2, 3, 255}},
	};
	for (const auto& c : cases) {
		// Taken before the load and compared while the image is still alive, so neither the file's
		// bytes nor the decoded pixels may remain charged to hb_static.
		const uint64_t before = zoxTaggedMemory::Usage(hb_static);
		zoxImage image;
		EXPECT_TRUE(image.LoadFromFile(c.name)) << c.name;
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_static), before) << c.name << ": the file's buffer is freed";
		EXPECT_STREQ(image.FileName(), c.name);
		EXPECT_EQ(image.TexWidth(), c.texWidth) << c.name;
		EXPECT_EQ(image.ColorMode(), TCM_RGBA) << c.name;
		EXPECT_EQ(ImagePixel(image, 0, 0), c.first) << c.name;
	}
	// The console is not cleared between the three loads, so this covers all of them.
	EXPECT_EQ(Warnings(), "");
}

TEST_F(ImageFiles, MissingFileLeavesTheImageAsItWasWithoutAMessage) {
	// The size, the mode and the marked byte below would each give away a load that touched the
	// image before finding out that the file is missing.
	zoxImage image(4, 2, TCM_RGB);
	image.Data()[0] = 77;
	EXPECT_FALSE(image.LoadFromFile("gfx/missing.tga"));
	EXPECT_EQ(image.TexWidth(), 4);
	EXPECT_EQ(image.ColorMode(), TCM_RGB);
	EXPECT_EQ(image.Data()[0], 77);
	EXPECT_EQ(Warnings(), "");
}

TEST_F(ImageFiles, UnknownExtensionWarnsAndFreesThePixels) {
	// The bytes are a valid TGA, so only the mixed-case extension can be the reason for the
	// failure.
	pak.files["gfx/a.Tga"] = TgaFile({.type = 2, .width = 1, .height = 1, .depth = 24}, {1, 2, 3});
	// Given pixels beforehand, so that an empty image afterwards shows they were freed. A missing
	// file, by contrast, leaves them alone.
	zoxImage image(4, 4, TCM_RGBA);
	EXPECT_FALSE(image.LoadFromFile("gfx/a.Tga"));
	EXPECT_FALSE(image.HasData());
	EXPECT_EQ(Warnings(), "zoxImage::LoadFromFile(gfx/a.Tga) - Unknown file format\n");
}

TEST_F(ImageFiles, DamagedFilesWarnAndLeaveTheImageEmpty) {
	// The header promises 4 * 4 * 3 = 48 bytes of pixels and only 3 follow.
	pak.files["gfx/short.tga"] = TgaFile({.type = 2, .width = 4, .height = 4, .depth = 24}, {1, 2, 3});
	// This file exists with a length of 0, so it must be reported as damaged and not passed over
	// silently like a missing one.
	pak.files["gfx/empty.bmp"] = {};
	pak.files["gfx/cut.png"] = Cut(PngFile({.width = 8, .height = 8, .rows = {}}), 40);
	for (const char* name : {"gfx/short.tga", "gfx/empty.bmp", "gfx/cut.png"}) {
		console.clear();
		zoxImage image(2, 2, TCM_RGBA);
		EXPECT_FALSE(image.LoadFromFile(name)) << name;
		EXPECT_FALSE(image.HasData()) << name << ": a damaged picture draws as the default texture";
		EXPECT_EQ(image.TexWidth(), 0) << name;
		const std::string warned = Warnings();
		EXPECT_NE(warned.find(name), std::string::npos) << name << ": the warning names the file: " << warned;
		// Stops here if nothing was printed, since the next line reads the first entry.
		ASSERT_FALSE(console.lines().empty());
		EXPECT_EQ(console.lines()[0].colour.r, zoxColor::yellow.r) << "printed as a warning";
	}
}

// An RGBA PNG of width x height, decoding to width * height * 4 bytes.
imageBytes_t PngOfSize(uint32_t width, uint32_t height) {
	// The widening to size_t comes first, so the product is not computed in 32 bits. All bytes are
	// 9 because the tests that use this look at sizes and not at colours.
	return PngFile({.width = width, .height = height, .rows = imageBytes_t(size_t(width) * height * 4, 9)});
}

TEST_F(ImageFiles, AModsPicturesPastItsBudgetAreRefusedAndEachPictureCountsOnce) {
	zoxImageBudget& budget = zoxImageBudget::ForPlayerArchives();
	// Room for one 8 x 8 picture or four of 4 x 4.
	budget.SetLimit(256);
	// 4 x 4 decodes to 64 bytes, 8 x 8 to 256; the TGA's buffer is of the same sides.
	pak.files["gfx/base.png"] = PngOfSize(8, 8);
	pak.files["gfx/a1.png"] = PngOfSize(4, 4);
	pak.files["gfx/a2.tga"] = TgaFile({.type = 2, .width = 4, .height = 4, .depth = 32}, imageBytes_t(64, 5));
	pak.files["gfx/a3.png"] = PngOfSize(8, 8);
	pak.files["gfx/a4.png"] = PngOfSize(4, 4);
	pak.files["gfx/a5.png"] = PngOfSize(4, 4);
	pak.files["gfx/a6.png"] = PngOfSize(1, 1);
	pak.files["gfx/b1.png"] = PngOfSize(8, 8);
	// gfx/base.png is left out of both archives, so FindSource reports it from the base pack and
	// it must not be counted.
	for (const char* name : {"gfx/a1.png", "gfx/a2.tga", "gfx/a3.png", "gfx/a4.png", "gfx/a5.png", "gfx/a6.png"}) {
		pak.playerArchives[name] = "mods/a.zpf";
	}
	pak.playerArchives["gfx/b1.png"] = "mods/b.zpf";

	// The steps share one budget, so their order matters: each row starts from the total the one
	// before it left. For mods/a.zpf, 64 and 64 make 128; the 8 x 8 picture would reach 384 and is
	// refused; two more of 64 give exactly 256, which is allowed; 4 more would make 260 and is
	// refused.
	const struct {
		const char* what;
		const char* name;
		bool loaded;
		// True if the load should go on to read the whole file. Refusals expect false, so the
		// decoded size must be known from the file's first bytes.
		bool read;
		// What the budget should hold for mods/a.zpf after the step, also when the step loads from
		// elsewhere.
		uint64_t totalA;
		const char* said;
	} steps[] = {
		{"the base pack's pictures are not counted", "gfx/base.png", true, true, 0, ""},
		{"nor are they when loaded again", "gfx/base.png", true, true, 0, ""},
		{"a mod's picture counts", "gfx/a1.png", true, true, 64, ""},
		{"loaded again (a level reloaded), it counts once", "gfx/a1.png", true, true, 64, ""},
		{"a TGA counts its stored buffer", "gfx/a2.tga", true, true, 128, ""},
		{"one that would pass the budget is refused before it is read", "gfx/a3.png", false, false, 128,
			"zoxImage::LoadFromFile(gfx/a3.png) - refused: it decodes to 256 bytes, and the pictures of mods/a.zpf "
			"would pass the 256 bytes one mod's pictures may take (128 taken)\n"},
		{"another mod has a budget of its own", "gfx/b1.png", true, true, 128, ""},
		{"the refused one took nothing: smaller ones still fit", "gfx/a4.png", true, true, 192, ""},
		{"up to the budget exactly", "gfx/a5.png", true, true, 256, ""},
		{"a counted picture loads again at a full budget", "gfx/a1.png", true, true, 256, ""},
		{"and the least new one is refused", "gfx/a6.png", false, false, 256,
			"zoxImage::LoadFromFile(gfx/a6.png) - refused: it decodes to 4 bytes, and the pictures of mods/a.zpf "
			"would pass the 256 bytes one mod's pictures may take (256 taken)\n"},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.what);
		console.clear();
		// The pack's counter runs on through all the steps, so only the difference belongs to this
		// one.
		const int readsBefore = pak.wholeReads;
		zoxImage image(2, 2, TCM_RGBA);
		EXPECT_EQ(image.LoadFromFile(step.name), step.loaded) << step.name;
		EXPECT_EQ(image.HasData(), step.loaded) << "a refused picture draws as the default texture";
		EXPECT_EQ(pak.wholeReads - readsBefore, step.read ? 1 : 0) << "whether the file was read past its header";
		EXPECT_EQ(budget.Total("mods/a.zpf"), step.totalA);
		EXPECT_EQ(Warnings(), step.said);
	}
	// The second mod filled its own 256 bytes while the first already had 128, so the two totals
	// are kept apart.
	EXPECT_EQ(budget.Total("mods/b.zpf"), 256u);
	EXPECT_EQ(budget.Total("Morvaneth.zpf"), 0u);
}

// Many mods each within its own budget add up: all of them together have
// one total, and a picture past it is refused with a line saying so.
TEST_F(ImageFiles, ThePicturesOfAllModsTogetherHaveOneBudget) {
	zoxImageBudget& budget = zoxImageBudget::ForPlayerArchives();
	budget.SetLimit(256);
	// 384 is reached exactly by the first three pictures, 256 + 64 + 64, while only mods/a.zpf is
	// at its own limit of 256.
	budget.SetAllLimit(384);
	const struct {
		const char* name;
		const char* archive;
		uint32_t side; // decodes to side * side * 4 bytes
	} pictures[] = {
		{"gfx/a1.png", "mods/a.zpf", 8},
		{"gfx/b1.png", "mods/b.zpf", 4},
		{"gfx/b2.png", "mods/b.zpf", 8},
		{"gfx/c1.png", "mods/c.zpf", 4},
		{"gfx/c2.png", "mods/c.zpf", 1},
	};
	for (const auto& picture : pictures) {
		// Both tables are needed: files makes the picture exist, playerArchives makes it count as
		// a mod's.
		pak.files[picture.name] = PngOfSize(picture.side, picture.side);
		pak.playerArchives[picture.name] = picture.archive;
	}
	// Again a running sequence. The 1 x 1 picture would bring mods/c.zpf to only 68 of its 256
	// bytes but all mods to 388, so the common limit refuses it. The last one breaks both limits,
	// 320 for its mod and 640 for all, and the message must be the one about its own mod.
	const struct {
		const char* what;
		const char* name;
		bool loaded;
		uint64_t all;
		const char* said;
	} steps[] = {
		{"one mod's picture", "gfx/a1.png", true, 256, ""},
		{"another mod's", "gfx/b1.png", true, 320, ""},
		{"a third mod's, up to all mods' total exactly", "gfx/c1.png", true, 384, ""},
		{"the least more, in a mod far under its own budget", "gfx/c2.png", false, 384,
			"zoxImage::LoadFromFile(gfx/c2.png) - refused: it decodes to 4 bytes, in mods/c.zpf, and the pictures "
			"of all the player's mods would pass the 384 bytes they may take together (384 taken)\n"},
		{"a counted picture loads again", "gfx/a1.png", true, 384, ""},
		{"past its own mod's budget first: that is the line", "gfx/b2.png", false, 384,
			"zoxImage::LoadFromFile(gfx/b2.png) - refused: it decodes to 256 bytes, and the pictures of mods/b.zpf "
			"would pass the 256 bytes one mod's pictures may take (64 taken)\n"},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.what);
		console.clear();
		zoxImage image(2, 2, TCM_RGBA);
		EXPECT_EQ(image.LoadFromFile(step.name), step.loaded) << step.name;
		// A refused picture must leave this total as it was, and so must one that was counted
		// before.
		EXPECT_EQ(budget.AllTotal(), step.all);
		EXPECT_EQ(Warnings(), step.said);
	}
}

// A picture a mod replaces that the readers refuse is drawn as the game's
// own beneath it, the mod and the entry named for the title's notice; a
// mod's own picture with nothing beneath, and the game's own damaged, draw
// as the default texture.
TEST_F(ImageFiles, AModsPictureTheReadersRefuseGivesWayToTheGamesOwn) {
	const imageBytes_t damaged = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', 0, 1, 2};
	imageBytes_t cut = PngOfSize(4, 4);
	// Half of a good PNG: it begins as a real picture and fails later than the bytes above, which
	// are wrong from the first one.
	cut.resize(cut.size() / 2);
	const struct {
		const char* what;
		const char* name;
		bool base;         // the game's own copy is there, and good
		bool modCopy;      // a mod's copy, damaged, over it
		imageBytes_t modBytes;
		bool loaded;
		// Whether the refusal should be recorded against the mod. It is false when nothing lies
		// beneath the mod's copy, since there is no replacement to tell the player about.
		bool named;
	} cases[] = {
		{"a mod's copy that is no picture", "gfx/a.png", true, true, damaged, true, true},
		{"a mod's copy cut short", "gfx/b.png", true, true, cut, true, true},
		{"a mod's own picture with nothing beneath", "gfx/c.png", false, true, damaged, false, false},
		{"the game's own damaged", "gfx/d.png", false, false, damaged, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		pak.refusedEntries.clear();
		// Fills the base pack in two cases: with a good picture when base is set, or with damaged
		// bytes when no mod is involved. In the third row neither holds, so the name exists in
		// modCopies alone.
		if (c.base || !c.modCopy) {
			pak.files[c.name] = c.base ? PngOfSize(4, 4) : damaged;
		}
		if (c.modCopy) {
			pak.modCopies[c.name] = c.modBytes;
		}
		zoxImage image(2, 2, TCM_RGBA);
		// In this pack a mod's copy hides the game's file until a zoxPakGameFilesOnly is active,
		// so the first two rows can succeed only if the second attempt is made under one.
		EXPECT_EQ(image.LoadFromFile(c.name), c.loaded);
		EXPECT_EQ(image.HasData(), c.loaded);
		if (c.loaded) {
			// The image started 2 wide, so 4 shows that the game's picture was really decoded into
			// it.
			EXPECT_EQ(image.Width(), 4);
		}
		// Has to be an ASSERT, as the checks below index the first entry.
		ASSERT_EQ(pak.refusedEntries.size(), c.named ? 1u : 0u);
		if (c.named) {
			// rfind with a start position of 0 matches at the beginning or not at all, which makes
			// this a prefix test.
			EXPECT_EQ(pak.refusedEntries[0].rfind(std::string("mods/m.zpf: ") + c.name + " (", 0), 0u)
				<< pak.refusedEntries[0];
			EXPECT_NE(pak.refusedEntries[0].find(std::string("(") + c.name + ") is damaged: "), std::string::npos)
				<< "the reader's words: " << pak.refusedEntries[0];
			EXPECT_NE(Warnings().find("the game's own file is used instead"), std::string::npos) << Warnings();
		}
		// Otherwise the search for the fallback message could be satisfied by the previous row's
		// text.
		console.clear();
	}
}

TEST_F(ImageFiles, LongNamesAreCutTo511Characters) {
	// 604 characters, so the cut to 511 takes the extension away as well.
	const std::string name = std::string(600, 'a') + ".tga";
	zoxImage image;
	// The result is ignored: no such file is in the pack, and the name is expected to be kept even
	// though the load fails.
	image.LoadFromFile(name.c_str());
	EXPECT_EQ(std::string(image.FileName()), name.substr(0, 511));
}

using ImageFilesDeathTest = ImageFiles;

TEST_F(ImageFilesDeathTest, UnsupportedVariantsEndTheProgramWithTheReadersReport) {
	pak.files["gfx/rle.tga"] = TgaFile({.type = 10}, {});
	pak.files["gfx/rle.bmp"] = BmpFile({.bits = 8, .compression = 1}, {}, {}, {});
	const struct {
		const char* name;
		// A regular expression matched against the child's error output, which is why the
		// parentheses in the bitmap report are escaped.
		const char* report;
	} cases[] = {
		{"gfx/rle.tga", "Error - RLE images is not supported for gfx/rle.tga"},
		{"gfx/rle.bmp", "Error - compression not supported for bitmap \\(gfx/rle.bmp\\)"},
	};
	for (const auto& c : cases) {
		// The load runs in a child process that is expected to exit, so the loop can go on with
		// the next name. The exit status is checked along with the text.
		EXPECT_EXIT(
			{
				zoxImage image;
				image.LoadFromFile(c.name);
			},
			::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS), c.report)
			<< c.name;
	}
}

// ---------------------------------------------------------------------------
// Captures

class FakeState : public NullRenderState {
public:
	// Kept apart from the window's size in the fake application, so a test can make the two
	// differ.
	viewportRect_t viewport{0, 0, 0, 0};
	int reads = 0;

	viewportRect_t GetViewPortRect() override { return viewport; }
	// Writes the viewport's size of bytes, each its index modulo 251.
	void ReadPixelsFromFrameBuffer(void** pixels) override {
		++reads;
		uint8_t* out = static_cast<uint8_t*>(*pixels);
		// The amount follows the viewport and not the window, so the caller's buffer must be large
		// enough for the viewport.
		const size_t count = size_t(viewport.width) * viewport.height * 4;
		for (size_t i = 0; i < count; ++i) {
			out[i] = uint8_t(i % 251);
		}
	}
};

class FakeTarget : public zoxRHIRenderTarget {
public:
	FakeTarget(int width, int height) {
		m_iWidth = width;
		m_iHeight = height;
	}
	// Stays at -1 until a read happens, which no real index would show.
	int readIndex = -1;
	bool ReadPixels(int index, void** pixels) override {
		readIndex = index;
		uint8_t* out = static_cast<uint8_t*>(*pixels);
		for (int i = 0; i < m_iWidth * m_iHeight * 4; ++i) {
			// Counts from 1, so the first byte too differs from a zeroed buffer. The 5 x 2 target
			// below gets the values 1 to 40, without wrapping.
			out[i] = uint8_t(i + 1);
		}
		return true;
	}
};

TEST(ImageCapture, ScreenBufferTakesTheWindowsSizeAndTheDevicesRows) {
	ScopedFakePlatformApp app;
	FakeState state;
	zoxRHIState* previous = zoxRHI::cState;
	// The capture reads through this global, so the previous state is put back at the end, before
	// the local one goes out of scope.
	zoxRHI::cState = &state;
	const struct {
		// The first viewport equals the window; the second is larger in both directions, so the
		// device's rows are 8 pixels long while the image's are 6.
		int32_t viewportWidth, viewportHeight;
	} cases[] = {{6, 3}, {8, 5}};
	for (const auto& c : cases) {
		app.app.m_iWidth = 6;
		app.app.m_iHeight = 3;
		state.viewport = {0, 0, c.viewportWidth, c.viewportHeight};
		zoxImage image;
		image.LoadFromScreenBuffer();
		EXPECT_EQ(image.Width(), 6);
		EXPECT_EQ(image.TexWidth(), 6) << "a capture is not rounded to powers of two";
		EXPECT_EQ(image.TexHeight(), 3);
		EXPECT_EQ(image.ColorMode(), TCM_RGBA);
		ASSERT_EQ(image.DataLength(), 6u * 3u * 4u);
		// Row 1, column 2 of the capture is the device's row 1, column 2.
		const size_t device = (size_t(1) * c.viewportWidth + 2) * 4;
		// For the 8 x 5 viewport the device's byte is (8 + 2) * 4 = 40, while the image's own
		// offset is (6 + 2) * 4 = 32. A capture that copied the bytes straight through would find
		// 32 here; with equal sizes both are 32 and the mistake would not show.
		EXPECT_EQ(image.Data()[(1 * 6 + 2) * 4], uint8_t(device % 251))
			<< "viewport " << c.viewportWidth << "x" << c.viewportHeight;
	}
	zoxRHI::cState = previous;
}

TEST(ImageCapture, RenderTargetTakesTheTargetsSize) {
	FakeTarget target(5, 2);
	zoxImage image;
	image.LoadFromRenderTarget(&target, 2);
	EXPECT_EQ(target.readIndex, 2);
	EXPECT_EQ(image.TexWidth(), 5);
	EXPECT_EQ(image.TexHeight(), 2);
	ASSERT_EQ(image.DataLength(), 40u);
	// The last byte, index 39, holds 40 only if the whole target arrived without a shift.
	EXPECT_EQ(image.Data()[39], 40);
}

// ---------------------------------------------------------------------------
// Writers

std::string TempPath(const char* name) {
	// The process id keeps test programs running at the same time from writing over each other's
	// files.
	return (std::filesystem::temp_directory_path() / (std::string("zoxImageTest_") + std::to_string(getpid()) + "_" + name))
		.string();
}

// A picture whose pixels say where they are.
zoxImage Pattern(int32_t width, int32_t height, texColorMode_t mode) {
	const int32_t pixel = mode == TCM_RGBA ? 4 : 3;
	std::vector<uint8_t> bytes;
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			// Red gives the column, green the row, and blue mixes both, so a swapped row or column
			// shows up as a wrong colour. Values repeat from 16 pixels a side on, which is why the
			// larger picture in the failure test is not compared.
			bytes.push_back(uint8_t(x * 16));
			bytes.push_back(uint8_t(y * 16));
			bytes.push_back(uint8_t(128 + x + y));
			if (pixel == 4) {
				bytes.push_back(uint8_t(200 + x));
			}
		}
	}
	// The constructor copies the rows, so the image does not depend on the local vector after the
	// return.
	return zoxImage(bytes.data(), width, height, mode);
}

TEST(ImageWriter, TgaHeaderAndRowsReadBackFlipped) {
	ScopedFakePlatformApp app;
	for (texColorMode_t mode : {TCM_RGBA, TCM_RGB}) {
		// 3 x 2 inside a 4 x 2 buffer: the rows step by the buffer's width.
		const zoxImage image = Pattern(3, 2, mode);
		const std::string path = TempPath("a.tga");
		{
			// The inner block ends the stream's life before the file is read back.
			zoxBufferStreamFileWrite stream;
			ASSERT_TRUE(stream.OpenFile(path.c_str()));
			image.WriteTGA(stream);
		}
		const imageBytes_t file = ReadFileBytes(path);
		std::remove(path.c_str());
		const int pixel = mode == TCM_RGBA ? 4 : 3;
		// The file holds the 3 x 2 picture alone, without the buffer's fourth column: 18 + 24 = 42
		// bytes for RGBA and 18 + 18 = 36 for RGB.
		ASSERT_EQ(file.size(), 18u + 3u * 2u * pixel);
		const imageBytes_t header(file.begin(), file.begin() + 18);
		// Type 2 is uncompressed true colour; 3 and 2 are the sides, low byte first, followed by
		// the bits per pixel, 32 or 24. The last byte is 8 in both modes.
		const imageBytes_t expectedHeader = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, uint8_t(pixel * 8), 8};
		EXPECT_EQ(header, expectedHeader);

		imageDecoded_s read;
		ASSERT_EQ(zoxImageReader::ReadTGA(file.data(), file.size(), "written", read), IMAGE_READ_OK) << read.message;
		for (int32_t y = 0; y < 2; ++y) {
			for (int32_t x = 0; x < 3; ++x) {
				// Row y of the file read back is row 1 - y of the picture. At (2, 0), for example,
				// green is 16 and blue is 128 + 2 + 1 = 131. An RGB file has no alpha, so it reads
				// as 255.
				const rgba_s want{uint8_t(x * 16), uint8_t((1 - y) * 16), uint8_t(128 + x + (1 - y)),
					uint8_t(mode == TCM_RGBA ? 200 + x : 255)};
				EXPECT_EQ(PixelAt(read.pixels.Data(), read.texWidth, x, y), want) << "(" << x << ", " << y << ")";
			}
		}
	}
}

TEST(ImageWriter, PngWritesTheWholeBufferLastRowFirst) {
	ScopedFakePlatformApp app;
	for (texColorMode_t mode : {TCM_RGBA, TCM_RGB}) {
		const zoxImage image = Pattern(3, 3, mode); // a 4 x 4 buffer
		const std::string path = TempPath("a.png");
		FILE* file = std::fopen(path.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		image.WritePNG(file);
		std::fclose(file);
		const imageBytes_t bytes = ReadFileBytes(path);
		std::remove(path.c_str());

		imageDecoded_s read;
		ASSERT_EQ(zoxImageReader::ReadPNG(bytes.data(), bytes.size(), "written", read), IMAGE_READ_OK) << read.message;
		// The sides are the buffer's and not the picture's 3 x 3: unlike the TGA writer, this one
		// includes the padding.
		ASSERT_EQ(read.width, 4);
		ASSERT_EQ(read.height, 4);
		for (int32_t y = 0; y < 4; ++y) {
			for (int32_t x = 0; x < 4; ++x) {
				// The first row read is buffer row 3, which is all padding; the picture's own
				// first row comes last, at y = 3.
				const int32_t storedRow = 3 - y;
				const bool picture = x < 3 && storedRow < 3;
				// Padding is zero in the buffer, so it comes back fully transparent from RGBA, but
				// as opaque black from RGB, where the file carries no alpha.
				const rgba_s want = picture
					? rgba_s{uint8_t(x * 16), uint8_t(storedRow * 16), uint8_t(128 + x + storedRow),
						uint8_t(mode == TCM_RGBA ? 200 + x : 255)}
					: rgba_s{0, 0, 0, uint8_t(mode == TCM_RGBA ? 0 : 255)};
				EXPECT_EQ(PixelAt(read.pixels.Data(), read.texWidth, x, y), want) << "(" << x << ", " << y << ")";
			}
		}
	}
	EXPECT_EQ(app.app.printed.find("WritePNG"), std::string::npos) << app.app.printed;
}

// Decodes a JPEG with libjpeg into RGB rows.
bool DecodeJpeg(const imageBytes_t& bytes, int& width, int& height, std::vector<uint8_t>& rgb) {
	jpeg_decompress_struct info;
	jpeg_error_mgr error;
	// Must be set before the decompressor is created, because creating it already reports errors
	// through this handler.
	info.err = jpeg_std_error(&error);
	jpeg_create_decompress(&info);
	// libjpeg reads from this memory without copying it, so bytes has to outlive the whole
	// decoding.
	jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
	if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
		jpeg_destroy_decompress(&info);
		return false;
	}
	jpeg_start_decompress(&info);
	// The output sizes and the number of components are filled in by jpeg_start_decompress, so
	// they are not read earlier.
	width = static_cast<int>(info.output_width);
	height = static_cast<int>(info.output_height);
	rgb.resize(size_t(width) * height * info.output_components);
	while (info.output_scanline < info.output_height) {
		// The library moves output_scanline forward with each read, so the row's address is worked
		// out anew from it every time.
		JSAMPROW row = rgb.data() + size_t(info.output_scanline) * width * info.output_components;
		jpeg_read_scanlines(&info, &row, 1);
	}
	// Allowed only after all the rows have been read, which the loop guarantees.
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return true;
}

TEST(ImageWriter, JpegDecodesCloseToThePictureLastRowFirst) {
	ScopedFakePlatformApp app;
	// A smooth 16 x 16 RGBA picture (flat colour per 8 x 8 block), so JPEG
	// keeps it within a few levels.
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 16; ++x) {
			const bool right = x >= 8, low = y >= 8;
			// JPEG has no alpha, so the odd value 7 must leave no trace in the decoded colours.
			bytes.insert(bytes.end(), {uint8_t(right ? 200 : 40), uint8_t(low ? 180 : 60), uint8_t(100), uint8_t(7)});
		}
	}
	// 16 is a power of two, so the buffer has no padding to appear in the file.
	const zoxImage image(bytes.data(), 16, 16, TCM_RGBA);
	const std::string path = TempPath("a.jpg");
	FILE* file = std::fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	image.WriteJPG(file);
	std::fclose(file);
	const imageBytes_t jpeg = ReadFileBytes(path);
	std::remove(path.c_str());

	int width = 0, height = 0;
	std::vector<uint8_t> rgb;
	ASSERT_TRUE(DecodeJpeg(jpeg, width, height, rgb));
	ASSERT_EQ(width, 16);
	ASSERT_EQ(height, 16);
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 16; ++x) {
			// Colour subsampling blurs the edges between the blocks.
			if ((x >= 6 && x <= 9) || (y >= 6 && y <= 9)) {
				continue;
			}
			const int storedRow = 15 - y;
			// The first decoded row is stored row 15, in the lower half, so its green is 180 and
			// not 60.
			const int want[3] = {x >= 8 ? 200 : 40, storedRow >= 8 ? 180 : 60, 100};
			for (int c = 0; c < 3; ++c) {
				// JPEG is lossy even on flat blocks, so the channels are compared with a tolerance
				// of 6.
				EXPECT_NEAR(rgb[(size_t(y) * 16 + x) * 3 + c], want[c], 6)
					<< "(" << x << ", " << y << ") channel " << c;
			}
		}
	}
}

TEST(ImageWriter, WriteFailuresAreWarningsNotCrashes) {
	ScopedFakePlatformApp app;
	ConsolePrintRecorder console;
	const zoxImage image = Pattern(64, 64, TCM_RGBA);
	// On Linux this device opens normally and then fails each write as if the disk were full.
	FILE* full = std::fopen("/dev/full", "wb");
	if (full == nullptr) {
		GTEST_SKIP() << "no /dev/full here";
	}
	// Without buffering, a failed write reaches the writer at once; with it, small writes could
	// seem to succeed and fail only at fclose.
	std::setvbuf(full, nullptr, _IONBF, 0);
	image.WritePNG(full);
	// Uses the same handle after the PNG writer has failed on it, so both must return normally.
	image.WriteJPG(full);
	std::fclose(full);
	std::string text;
	for (const auto& line : console.lines()) {
		text += line.text;
	}
	EXPECT_NE(text.find("zoxImage::WritePNG - "), std::string::npos) << text;
	// libjpeg's own message about the failed write.
	EXPECT_NE(text.find("Output file write error"), std::string::npos) << text;

	console.clear();
	zoxImage empty;
	// Nothing should be written, so stdout serves as a valid handle that needs no file.
	empty.WritePNG(stdout);
	empty.WriteJPG(stdout);
	EXPECT_EQ(console.lines().size(), 2u) << "an image without pixels writes nothing and says so";
}

// ---------------------------------------------------------------------------
// Pixel operations

TEST(ImagePixels, FlipsSwapColumnsAndRowsOfTheWholeBuffer) {
	// 2 x 2 RGB: a b / c d.
	const uint8_t bytes[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
	zoxImage horizontal(bytes, 2, 2, TCM_RGB);
	horizontal.FlipHorizontal();
	const uint8_t mirrored[] = {2, 2, 2, 1, 1, 1, 4, 4, 4, 3, 3, 3};
	EXPECT_EQ(std::memcmp(horizontal.Data(), mirrored, sizeof(mirrored)), 0);

	zoxImage vertical(bytes, 2, 2, TCM_RGB);
	vertical.FlipVertical();
	const uint8_t upended[] = {3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2};
	EXPECT_EQ(std::memcmp(vertical.Data(), upended, sizeof(upended)), 0);

	// 3 x 1 RGBA in a 4 x 1 buffer: the flip spans the buffer, so the picture
	// moves to columns 1-3.
	const uint8_t row[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
	zoxImage wide(row, 3, 1, TCM_RGBA);
	wide.FlipHorizontal();
	// Column c moves to column 3 - c, so the empty column 3 comes first and the pixel of 1s ends
	// up last.
	const uint8_t shifted[] = {0, 0, 0, 0, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1};
	EXPECT_EQ(std::memcmp(wide.Data(), shifted, sizeof(shifted)), 0);

	zoxImage empty;
	// Without a buffer both flips must return and do nothing.
	empty.FlipHorizontal();
	empty.FlipVertical();
	EXPECT_FALSE(empty.HasData());
}

TEST(ImagePixels, FillAlphaSetsRgbaOnly) {
	zoxImage rgba(3, 1, TCM_RGBA);
	rgba.FillAlpha(200);
	// Runs to 4 although the picture is 3 wide, because the padding column gets the alpha too.
	for (int x = 0; x < 4; ++x) {
		EXPECT_EQ(ImagePixel(rgba, x, 0), (rgba_s{0, 0, 0, 200})) << "every pixel of the buffer, column " << x;
	}
	const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
	zoxImage rgb(bytes, 2, 1, TCM_RGB);
	rgb.FillAlpha(9);
	EXPECT_EQ(std::memcmp(rgb.Data(), bytes, sizeof(bytes)), 0) << "an RGB image is unchanged";
}

TEST(ImagePixels, BlitFromBytesCountsRowsUpwardAndWritesOnlyEmptyPixels) {
	// 2 x 2 source, rows in order.
	const uint8_t withAlpha[] = {10, 11, 12, 100, 20, 21, 22, 0, 30, 31, 32, 130, 40, 41, 42, 140};
	const uint8_t noAlpha[] = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
	const struct {
		const char* what;
		texColorMode_t mode;
		const uint8_t* bytes;
		bool hasAlpha;
		rgba_s expected[4]; // buffer rows 2 and 3, columns 1 and 2
	} cases[] = {
		{"rgba destination with source alpha", TCM_RGBA, withAlpha, true,
			{{30, 31, 32, 130}, {40, 41, 42, 140}, {10, 11, 12, 100}, {20, 21, 22, 0}}},
		{"rgba destination without source alpha", TCM_RGBA, noAlpha, false,
			{{30, 31, 32, 255}, {40, 41, 42, 255}, {10, 11, 12, 255}, {20, 21, 22, 255}}},
	};
	for (const auto& c : cases) {
		// A new buffer has alpha 0 throughout, so every pixel counts as empty and takes the
		// source.
		zoxImage image(4, 4, c.mode);
		// dy 0 is the bottom row: source row 0 lands on buffer row 3.
		image.Blit(c.bytes, 1, 0, 2, 2, c.hasAlpha);
		// Source row r lands on buffer row 3 - r, so the second source row, 30 and 40, is expected
		// here above the first.
		EXPECT_EQ(ImagePixel(image, 1, 2), c.expected[0]) << c.what;
		EXPECT_EQ(ImagePixel(image, 2, 2), c.expected[1]) << c.what;
		EXPECT_EQ(ImagePixel(image, 1, 3), c.expected[2]) << c.what;
		EXPECT_EQ(ImagePixel(image, 2, 3), c.expected[3]) << c.what;
		EXPECT_EQ(ImagePixel(image, 0, 3), (rgba_s{0, 0, 0, 0})) << c.what << ": nothing outside the rectangle";
	}

	// An RGBA pixel whose alpha is set already is kept.
	zoxImage kept(2, 1, TCM_RGBA);
	// Byte 3 is the alpha of the first pixel; its colour stays black.
	kept.Data()[3] = 50;
	const uint8_t red[] = {255, 0, 0, 255, 255, 0, 0, 255};
	kept.Blit(red, 0, 0, 2, 1, true);
	// The whole pixel is kept, colour included: nothing is blended.
	EXPECT_EQ(ImagePixel(kept, 0, 0), (rgba_s{0, 0, 0, 50}));
	EXPECT_EQ(ImagePixel(kept, 1, 0), (rgba_s{255, 0, 0, 255}));

	// An RGB destination always takes R, G, B.
	zoxImage rgb(2, 1, TCM_RGB);
	// Marks the first pixel, which must still be overwritten because there is no alpha to say that
	// it is taken.
	rgb.Data()[0] = 9;
	rgb.Blit(red, 0, 0, 2, 1, true);
	const uint8_t rgbExpected[] = {255, 0, 0, 255, 0, 0};
	EXPECT_EQ(std::memcmp(rgb.Data(), rgbExpected, sizeof(rgbExpected)), 0);

	// A rectangle reaching outside the buffer is clipped, not written past it.
	zoxImage small(2, 2, TCM_RGBA);
	small.Blit(withAlpha, 1, 1, 2, 2, true);
	// Only source pixel (0, 0) falls inside: x is 1, and one row up from the bottom of a buffer 2
	// high is row 0. The other three lie past the right or upper edge.
	EXPECT_EQ(ImagePixel(small, 1, 0), (rgba_s{10, 11, 12, 100}));
	// Wholly outside, at columns -5 and -4; the test asks only that the call returns.
	small.Blit(withAlpha, -5, 40, 2, 2, true);
}

TEST(ImagePixels, BlitFromAnImageTakesTheSourcesOwnRows) {
	const uint8_t bytes[] = {1, 2, 3, 0, 4, 5, 6, 60, 7, 8, 9, 90, 10, 11, 12, 120};
	const zoxImage source(bytes, 2, 2, TCM_RGBA);
	zoxImage target(4, 4, TCM_RGBA);
	// Source column 1, rows 0-1 to destination column 0, y 0-1 from the bottom.
	target.Blit(source, 0, 0, 1, 0, 1, 2);
	// Source row 0 goes to the bottom row and row 1 above it, the same upward count as when
	// blitting from bytes.
	EXPECT_EQ(ImagePixel(target, 0, 3), (rgba_s{4, 5, 6, 60}));
	EXPECT_EQ(ImagePixel(target, 0, 2), (rgba_s{10, 11, 12, 120}));
	EXPECT_EQ(ImagePixel(target, 1, 3), (rgba_s{0, 0, 0, 0}));

	// A source alpha of 0 leaves the destination's alpha at 0.
	zoxImage clear(2, 2, TCM_RGBA);
	clear.Blit(source, 0, 1, 0, 0, 1, 1);
	// The colour is written even though the source pixel is fully transparent.
	EXPECT_EQ(ImagePixel(clear, 0, 0), (rgba_s{1, 2, 3, 0}));

	// An RGB source is opaque in an RGBA destination.
	const uint8_t rgbBytes[] = {50, 51, 52};
	const zoxImage rgbSource(rgbBytes, 1, 1, TCM_RGB);
	zoxImage opaque(1, 1, TCM_RGBA);
	opaque.Blit(rgbSource, 0, 0, 0, 0, 1, 1);
	EXPECT_EQ(ImagePixel(opaque, 0, 0), (rgba_s{50, 51, 52, 255}));
}

TEST(ImageAtlas, MapXYPacksByTheLowestSkyline) {
	{
		zoxImage atlas(256, 256, TCM_RGBA);
		int32_t x = -1, y = -1;
		// The cell takes its size plus a margin of 4 each way, so 10 x 10 occupies 14 x 14.
		ASSERT_TRUE(atlas.MapXY(10, 10, 1, x, y));
		EXPECT_EQ(x, 0);
		EXPECT_EQ(y, 0);
		const zoxArray<int32_t>& heights = atlas.ColumnHeights();
		ASSERT_EQ(heights.Length(), 256u);
		for (uint32_t column = 0; column < 256; ++column) {
			// The skyline holds how far down each column is filled: the first 14 columns stand at
			// 14 and the rest are still at 0.
			EXPECT_EQ(heights[column], column < 14 ? 14 : 0) << "column " << column;
		}
		ASSERT_TRUE(atlas.MapXY(10, 10, 1, x, y));
		// Column 14 is the first where a whole cell still fits at height 0, so it is preferred to
		// going below the first cell.
		EXPECT_EQ(x, 14);
		EXPECT_EQ(y, 0);
	}
	// A 32 x 32 atlas filled with 10 x 10 cells (14 x 14 with the margin).
	const struct {
		// Two cells take 28 of the 32 columns, and the remaining 4 are too few for a third, so it
		// goes to y = 14. The fifth would need 28 + 14 = 42 rows and is refused, yet x and y still
		// report the place that was tried.
		bool placed;
		int32_t x, y;
	} sequence[] = {{true, 0, 0}, {true, 14, 0}, {true, 0, 14}, {true, 14, 14}, {false, 0, 28}};
	// One atlas serves the whole sequence, as each placement depends on the skyline left by those
	// before it.
	zoxImage atlas(32, 32, TCM_RGBA);
	for (size_t i = 0; i < std::size(sequence); ++i) {
		int32_t x = -1, y = -1;
		EXPECT_EQ(atlas.MapXY(10, 10, 0, x, y), sequence[i].placed) << "cell " << i;
		EXPECT_EQ(x, sequence[i].x) << "cell " << i;
		EXPECT_EQ(y, sequence[i].y) << "cell " << i;
	}
	zoxImage narrow(8, 64, TCM_RGBA);
	int32_t x = 0, y = 0;
	// 5 + 4 = 9 columns are needed and there are 8; the height of 64 is no help.
	EXPECT_FALSE(narrow.MapXY(5, 1, 0, x, y)) << "wider than the atlas with its margin";
}

TEST(ImageAtlas, MapXYWithoutPixelsAssertsAndRefuses) {
	AssertRecorder asserts;
	zoxImage empty;
	int32_t x = 5, y = 5;
	EXPECT_FALSE(empty.MapXY(1, 1, 0, x, y));
	// The outputs are set to 0 even though the call is refused, so the 5s do not survive.
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	// Exactly one assertion is expected, compared by the text of its condition, so renaming the
	// member or rewording the check means changing this string too.
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"m_pData.Length() != 0"});
}

}
