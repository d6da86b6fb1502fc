// An animated fixture model drawn on a real device from above, at its first
// frame and halfway to its second: its third panel is red on the left at
// the first frame, and at the blend purple and halfway to the right, while
// its two still panels stay where they are. And a model loaded on the game
// thread: its file and pictures are read there, not by the render command
// that makes it on the main thread. Skipped without a display; with
// ZOX_TEST_SHOTS set the pictures are kept as "model-frame0.png" and
// "model-blend.png".
#include "support/FileEnvironment.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 256;
constexpr int HEIGHT = 128;

::testing::Environment* const s_environment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<WIDTH, HEIGHT>));

class zoxMorvaneMXRenderResourceGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

// Looking straight down on x 0..400, y -50..150.
zoxMatrix TopDown() {
	zoxMatrix m;
	m.m[0] = 2.0f / 400.0f;
	m.m[5] = 2.0f / 200.0f;
	m.m[10] = -1.0f / 1024.0f;
	m.m[12] = -1.0f;
	m.m[13] = -0.5f;
	return m;
}

// Two still orange panels at x 0 and 100, and a third that frame 0 puts red
// at x 200 and frame 1 blue at x 300 (file axes: y up, 64 wide).
levelbuild::mxModel Walker() {
	levelbuild::mxModel model;
	model.textures = {"white.png"};
	levelbuild::mxList list;
	levelbuild::mxSection section;
	for (int p = 0; p < 3; ++p) {
		levelbuild::AddPanel(list, section, 100.0f * static_cast<float>(p), 0.0f, 10.0f, 64.0f, {255, 128, 0, 255});
	}
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	for (int f = 0; f < 2; ++f) {
		levelbuild::mxFrame frame;
		std::vector<levelbuild::mxFrameRecord> records;
		for (int k = 0; k < 4; ++k) {
			levelbuild::mxFrameRecord record;
			record.position = {200.0f + 100.0f * static_cast<float>(f) + (k == 1 || k == 2 ? 64.0f : 0.0f), 10.0f,
				k >= 2 ? 64.0f : 0.0f};
			record.color = f == 0 ? levelbuild::mxvColor{255, 0, 0, 255} : levelbuild::mxvColor{0, 0, 255, 255};
			record.u = list.vertices[8 + static_cast<size_t>(k)].u;
			record.v = list.vertices[8 + static_cast<size_t>(k)].v;
			records.push_back(record);
		}
		frame.sections.push_back(records);
		model.frames.push_back(frame);
	}
	return model;
}

// The file system the game reads through, counting the files opened while
// it is installed; the reads themselves go to the one it replaced.
class CountingPakFiles final : public zoxPakFile {
public:
	CountingPakFiles() : m_pInner(zox::cPakFiles) { zox::cPakFiles = this; }
	~CountingPakFiles() { zox::cPakFiles = m_pInner; }
	CountingPakFiles(const CountingPakFiles&) = delete;
	CountingPakFiles& operator=(const CountingPakFiles&) = delete;

	void Shutdown() override {}
	void LoadUserFiles() override {}
	void LoadZipFile(const char*, bool) override {}
	void LoadToRAM() override {}
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		Note(name);
		return m_pInner->OpenFile(name, out, heap);
	}
	bool FileExists(const char* name) const override { return m_pInner->FileExists(name); }
	uint32_t CopyCount(const char* name) const override { return m_pInner->CopyCount(name); }
	uint64_t OpenFileCopy(const char* name, uint32_t copy, uint8_t** out, zoxTaggedMemBlock& heap) const override {
		Note(name);
		return m_pInner->OpenFileCopy(name, copy, out, heap);
	}
	void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) override {
		m_pInner->GetMatchingFiles(out, pattern, mode);
	}
	void Init() override {}
	void WrapUp() override {}
	const char* GetDigest() override { return ""; }
	void GetMods(zoxStr&, char) override {}
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override {
		m_pInner->GetFilesInDirectory(out, folder);
	}

	// "name name ...", in the order opened.
	mutable std::string opened;

private:
	void Note(const char* name) const {
		opened += name ? name : "";
		opened += " ";
	}

	zoxPakFile* m_pInner;
};

enum probe_e { BLACK, RED, PURPLE, ORANGE };

bool Matches(const rgba_t& p, probe_e kind) {
	switch (kind) {
	case BLACK:
		return p[0] < 10 && p[1] < 10 && p[2] < 10;
	case RED:
		return p[0] > 60 && p[1] < 10 && p[2] < 10;
	case PURPLE:
		return p[0] > 30 && p[2] > 30 && p[1] < 10 && p[0] < 2 * p[2] + 10 && p[2] < 2 * p[0] + 10;
	case ORANGE:
		return p[0] > 60 && p[1] > p[0] / 4 && p[2] < 10;
	}
	return false;
}

TEST_F(zoxMorvaneMXRenderResourceGL, AnAnimatedModelShowsItsFrameAndTheBlend) {
	levelbuild::LevelHarness harness(true);
	ASSERT_TRUE(harness.WriteTexture("models/textures/white.png", 8, 8, 255, 255, 255));
	ASSERT_TRUE(harness.WriteFile("models/walker.mxa", levelbuild::WriteMX(Walker())));
	zoxMorvaneMXRenderResourcePtr model(new zoxMorvaneMXRenderResource("models/walker.mxa"));
	model->GameThreadInit();
	ASSERT_TRUE(model->m_bLoaded) << "read on the main thread when the device is up";
	ASSERT_TRUE(model->m_groups[0].animVertexBuffer.IsValid());

	// Screen rows from the top: the panels cover y 0..64 of -50..150.
	const int row = HEIGHT - static_cast<int>((32.0f + 50.0f) / 200.0f * HEIGHT);
	const auto column = [](float x) { return static_cast<int>(x / 400.0f * WIDTH); };
	const struct {
		const char* shot;
		float t;
		struct {
			float x;
			probe_e kind;
		} probes[5];
	} cases[] = {
		{"model-frame0", 0.0f, {{32, ORANGE}, {132, ORANGE}, {232, RED}, {290, BLACK}, {380, BLACK}}},
		{"model-blend", 0.5f, {{32, ORANGE}, {132, ORANGE}, {215, BLACK}, {282, PURPLE}, {380, BLACK}}},
	};
	for (const auto& c : cases) {
		ClearToBlack();
		model->Animate(0, 1, c.t);
		zoxMorvaneScene::modelList_t models;
		zoxMorvaneScene::viewMXModel_s* record = models.GetNewItem();
		record->model = model;
		record->modelView = TopDown();
		zoxMorvaneScene::DrawModels(models, zoxMatrix());
		SaveOpaqueShot(c.shot);
		for (const auto& probe : c.probes) {
			const rgba_t pixel = ReadPixelTopDown(column(probe.x), row, HEIGHT);
			EXPECT_TRUE(Matches(pixel, probe.kind)) << c.shot << " at x " << probe.x << ": " << PixelText(pixel);
		}
		zoxMorvaneScene::ClearModels(models);
	}

	// The last reference releases and deletes the resource on the main thread.
	const zoxRenderResource* listed = model.Get();
	model = nullptr;
	NextFrame();
	bool stillListed = false;
	zoxRenderResource::ForEach([&](zoxRenderResource& resource) { stillListed = stillListed || &resource == listed; });
	EXPECT_FALSE(stillListed) << "the model left the resource list with its last reference";
}

// A level's models are made on the game thread: the model file is read and
// its pictures decoded there, and the render command that makes the model's
// device objects on the main thread only builds from that read.
TEST_F(zoxMorvaneMXRenderResourceGL, AModelMadeOnTheGameThreadIsReadThereAndOnlyBuiltOnTheMainThread) {
	levelbuild::LevelHarness harness(true);
	levelbuild::mxModel crate = Walker();
	crate.textures = {"crate.png"};
	ASSERT_TRUE(harness.WriteTexture("models/textures/crate.png", 16, 8, 255, 255, 255));
	ASSERT_TRUE(harness.WriteFile("models/crate.mxa", levelbuild::WriteMX(crate)));
	zoxMorvaneMXRenderResourcePtr model;
	OnGameThread([&] {
		model = new zoxMorvaneMXRenderResource("models/crate.mxa");
		model->GameThreadInit();
	});
	EXPECT_FALSE(model->m_bLoaded) << "made by a render command of the next frame";

	CountingPakFiles counting;
	NextFrame();
	ASSERT_TRUE(model->m_bLoaded) << "the frame ran the model's render command";
	EXPECT_EQ(counting.opened, "") << "opened by the main thread's render command";
	const mxGroupSection_s& section = model->m_groups[0].texGroupList[0].textureGroup[0];
	ASSERT_TRUE(section.texture.IsValid());
	EXPECT_EQ(section.texture->GetWidth(), 16) << "models/textures/crate.png";
	EXPECT_NE(section.texture->GetRHITexture(), nullptr) << "the decoded picture was uploaded";
	EXPECT_TRUE(model->m_groups[0].vertexBuffer.IsValid());

	model = nullptr;
	NextFrame();
}

}
