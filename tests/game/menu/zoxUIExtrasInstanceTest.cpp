// The extras over the recording driver: the unlockables summary counted
// from the profile and the definitions, and the enemy gallery: which
// enemies it lists and in what order, the figures and kills it shows for
// the one chosen, the preview's scale and its keypad keys.
#include "CampaignMenusFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/menu/zoxUIExtrasInstance.h"
#include "geometry/zoxBound.h"
#include "support/BikeSkins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Ids 7 and 3 in that order in the file, one enemy without a gallery id.
constexpr const char* kGalleryEnemies =
	"Enemy 40 { displayName \"$enemy_phantom\" model \"models/enemies/phantom.mx\" galleryID 7 galleryScale -32\n"
	"  maxSpeed.move 2 maxSpeed.turn 0.5 shield 250 powerLevel 3 ai.avoidPrimary 0.25 ai.avoidSecondary 0.9 }\n"
	"Enemy 41 { displayName \"$enemy_wasp\" model \"models/enemies/wasp.mx\" galleryID 3 galleryScale 1\n"
	"  maxSpeed.move 1.239 maxSpeed.turn 3.5 shield 30 powerLevel 0 ai.avoidPrimary 0.6 }\n"
	"Enemy 42 { displayName \"$enemy_mite\" model \"models/enemies/mite.mx\" }\n";

// The first level is open from the start; the second is not, even with a required completion of 0,
// which gives the "1 / 2" levels of the summary.
constexpr const char* kExtrasLevels = "SP_Level 0 { filename exfirst bUnlocked 1 }\n"
								"SP_Level 1 { filename exsecond requiredMapCompletion 0 }\n";

// Gives every test the same two levels and three enemies, a fresh profile and the gallery's choice
// on the first entry. The choice lives in a setting that outlasts the screen, so it is reset both
// before and after a test.
class ExtrasTest : public CampaignMenusTest {
protected:
	void SetUp() override {
		CampaignMenusTest::SetUp();
		// Has to come before the profile's reset, which takes the opened levels from the
		// definitions loaded here.
		Load(kExtrasLevels, kGalleryEnemies);
		// A fresh profile opens what the level definitions open.
		zoxGame::cProfile->Reset();
		m_viewItem = zox::cCvars->Get("mn_galleryviewitem");
		ASSERT_NE(m_viewItem, nullptr);
		m_viewItem->Set("0");
	}
	void TearDown() override {
		m_viewItem->Set("0");
		CampaignMenusTest::TearDown();
	}

	zoxUIGalleryInstance* Gallery() { return static_cast<zoxUIGalleryInstance*>(menu); }
	// Each entry as "name xkills" in list order, so one comparison covers selection, order and
	// kills. Names are the untranslated text keys, such as "$enemy_wasp x2".
	std::vector<std::string> Listed() {
		std::vector<std::string> names;
		for (uint32_t i = 0; i < Gallery()->m_items.Length(); ++i) {
			const galleryItem_t& item = Gallery()->m_items[i];
			names.push_back(std::string(item.name.c_str()) + " x" + std::to_string(item.kills));
		}
		return names;
	}

	zoxCvar* m_viewItem = nullptr;
};

}

TEST_F(ExtrasTest, TheUnlockablesCountWhatTheProfileHoldsAgainstWhatIsDefined) {
	// Beside the stock rider (open from the start): one rider a fresh
	// profile has, one it has not.
	ScopedBikeSkins skins("", "Skin_Ashka\n{\n\tbikeMod standard\n\tstatID 2\n}\n"
							  "Skin_Brel\n{\n\tbikeMod standard\n\tstatID 7\n}\n");
	zoxMorvaneProfile& profile = *zoxGame::cProfile;
	// Kills are filed under the gallery id, not the enemy's number: this is Enemy 40. A count
	// above zero makes it seen, while id 3 has none, hence 1 of 2.
	profile.SetStat("stat.gallery.enemy_7", 4);
	// Gold is spread over both levels to prove the sum: 2 + 1 found of 5 + 3. Crystals are set on
	// the second level alone, and secrets on neither.
	profile.SetStat("stat.exfirst.gold", 2);
	profile.SetStat("stat.exfirst.totalGold", 5);
	profile.SetStat("stat.exsecond.gold", 1);
	profile.SetStat("stat.exsecond.totalGold", 3);
	profile.SetStat("stat.exsecond.crystals", 1);
	profile.SetStat("stat.exsecond.totalCrystals", 2);
	auto* screen = Open<zoxUIUnlockablesInstance>("zoxUIUnlockablesInstance");
	EXPECT_EQ(ValueAfter("Levels unlocked"), "1 / 2") << "the definitions open the first level";
	EXPECT_EQ(ValueAfter("Enemies seen"), "1 / 2") << "enemies without a gallery id do not count";
	EXPECT_EQ(ValueAfter("Gold found"), "3 / 8") << "summed over the levels";
	EXPECT_EQ(ValueAfter("Crystals found"), "1 / 2");
	EXPECT_EQ(ValueAfter("Secrets found"), "0 / 0") << "nothing to find shows zero over zero";
	EXPECT_EQ(ValueAfter("Bikers unlocked"), "1 / 2");
	// The two skins defined above make up the total; the stock rider is not counted.
	EXPECT_EQ(screen->m_numBikers, 2u);

	// The profile still holds the kills of id 7, yet the count drops to zero: it goes through the
	// definitions and not through the profile's entries.
	g_cEnemyInfos.Clear();
	Open("zoxUIUnlockablesInstance");
	EXPECT_EQ(ValueAfter("Enemies seen"), "0 / 0") << "no enemy defined";
}

TEST_F(ExtrasTest, TheGalleryListsEveryEnemyWithAGalleryIdByIdWithItsKills) {
	const struct {
		const char* name;
		std::vector<std::pair<const char*, int>> kills;
		std::vector<std::string> listed;
	} kCases[] = {
		{"nothing killed yet", {}, {"$enemy_wasp x0", "$enemy_phantom x0"}},
		{"one enemy killed twice", {{"stat.gallery.enemy_3", 2}}, {"$enemy_wasp x2", "$enemy_phantom x0"}},
		{"both, by id whatever the file's order", {{"stat.gallery.enemy_7", 1}, {"stat.gallery.enemy_3", 5}},
			{"$enemy_wasp x5", "$enemy_phantom x1"}},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		// Closes the screen of the case before, so that none is open while the profile under it is
		// reset and refilled.
		Close();
		zoxGame::cProfile->Reset();
		for (const auto& [key, count] : c.kills) {
			zoxGame::cProfile->SetStat(key, count);
		}
		Open("zoxUIGalleryInstance");
		EXPECT_EQ(Listed(), c.listed);
		// The first control is the cycle box; its option count must match the list, or it could
		// choose an entry that does not exist.
		EXPECT_EQ(Gallery()->m_pControls[0].options->count, c.listed.size()) << "the cycle box offers the list";
	}
}

TEST_F(ExtrasTest, TheChosenEnemyShowsItsKillsFiguresAndScaleFromTheNextTick) {
	zoxGame::cProfile->SetStat("stat.gallery.enemy_3", 2);
	zoxGame::cProfile->SetStat("stat.gallery.enemy_7", 6);
	// The list has two entries, so 5 points past its end and the shown item stays at -1, meaning
	// none.
	m_viewItem->Set("5");
	Open("zoxUIGalleryInstance");
	Gallery()->Tick();
	EXPECT_EQ(Gallery()->m_shownItem, -1) << "an index beyond the list is ignored";

	// Speeds and dodging are shown times 100 without their fraction (1.239 gives 123), and the
	// power level one higher than defined (0 gives 1, 3 gives 4). The wasp defines no missile
	// dodging and shows 0. The scale is 1 + galleryScale / 64: 1 gives 1.015625 and -32 gives 0.5.
	const struct {
		const char* item;
		std::vector<std::string> figures; // shield, power, move, turn, avoid 1, avoid 2, kills
		float scale;
	} kShown[] = {
		{"0", {"30", "1", "123", "350", "60", "0", "2"}, 1.015625f},
		{"1", {"250", "4", "200", "50", "25", "90", "6"}, 0.5f},
	};
	for (const auto& shown : kShown) {
		SCOPED_TRACE(shown.item);
		m_viewItem->Set(shown.item);
		// Setting the choice alone changes nothing on the screen; the Tick reads it and fills in
		// the labels and the scale.
		Gallery()->Tick();
		EXPECT_EQ(Gallery()->m_shownItem, std::stoi(shown.item));
		EXPECT_EQ(ValueAfter("Shield"), shown.figures[0]);
		EXPECT_EQ(ValueAfter("Power level"), shown.figures[1]);
		EXPECT_EQ(ValueAfter("Move speed"), shown.figures[2]);
		EXPECT_EQ(ValueAfter("Turn speed"), shown.figures[3]);
		EXPECT_EQ(ValueAfter("Dodging"), shown.figures[4]);
		EXPECT_EQ(ValueAfter("Missile dodging"), shown.figures[5]);
		EXPECT_EQ(ValueAfter("Kills: "), shown.figures[6]);
		EXPECT_FLOAT_EQ(Gallery()->m_fScale, shown.scale);
	}

	// Keypad plus twice, then 5: back to the plain size.
	for (const auto& [key, scale] : std::vector<std::pair<int, float>>{
			 {zoxUIGalleryInstance::KEYPAD_PLUS, 0.515625f}, {zoxUIGalleryInstance::KEYPAD_PLUS, 0.53125f},
			 {zoxUIGalleryInstance::KEYPAD_MINUS, 0.515625f}, {zoxUIGalleryInstance::KEYPAD_5, 1.0f}}) {
		EXPECT_FALSE(Gallery()->OnKeyDown(key, 0)) << "the screen's own keys still follow";
		// Each press moves the scale by 1/64, starting from the 0.5 of the enemy shown last: 0.5 +
		// 0.015625 = 0.515625.
		EXPECT_FLOAT_EQ(Gallery()->m_fScale, scale) << "after key " << key;
	}
}

TEST_F(ExtrasTest, FiguresOfADefinitionTruncateAndNoDefinitionShowsBlanks) {
	// Values picked to tell truncation from rounding: 1.239 gives 123 and 0.999 gives 99. The turn
	// speed of -0.019 becomes -1.9 and is cut towards zero to -1, where rounding down would give
	// -2. The power level of -1 shows as 0, as one is added.
	enemyInfo_s info;
	info.maxSpeedMove = 1.239f;
	info.maxSpeedTurn = -0.019f;
	info.shield = 75;
	info.powerLevel = -1;
	info.aiAvoidPrimary = 0.999f;
	info.aiAvoidSecondary = 0.0f;
	zoxStr figures[zoxUIGallery::FIGURE_COUNT];
	zoxUIGallery::Figures(&info, figures);
	const std::vector<std::string> expected = {"75", "0", "123", "-1", "99", "0"};
	for (int32_t i = 0; i < zoxUIGallery::FIGURE_COUNT; ++i) {
		EXPECT_EQ(figures[i].c_str(), expected[static_cast<size_t>(i)]) << "figure " << i;
	}
	// Uses the filled array again, so the call must overwrite each old figure with a single space.
	zoxUIGallery::Figures(nullptr, figures);
	for (const zoxStr& figure : figures) {
		EXPECT_STREQ(figure.c_str(), " ");
	}
}

TEST_F(ExtrasTest, TheGalleryOfThePackListsEveryDefinedEnemyAndShowsTheFirstOnesFigures) {
	std::ifstream file(std::string(ZOX_DATA_DIR) + "/defs/enemies.txt", std::ios::binary);
	ASSERT_TRUE(file.is_open());
	// The extra parentheses around the first iterator keep the line from being read as a function
	// declaration.
	const std::string enemies((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	size_t withGalleryId = 0;
	// A plain text search: every occurrence of the word counts as one enemy, so the expected
	// number holds only while the file uses it once per enemy and nowhere else, comments included.
	for (size_t at = enemies.find("galleryID"); at != std::string::npos; at = enemies.find("galleryID", at + 1)) {
		++withGalleryId;
	}
	// Replaces the three enemies of the fixture; any left over would make the list longer than the
	// count taken from the file.
	Load(kExtrasLevels, enemies.c_str());
	Open("zoxUIGalleryInstance");
	EXPECT_EQ(Listed().size(), withGalleryId) << "a fresh profile sees every enemy of the definitions";
	Gallery()->Tick();
	// A single space is what the gallery shows without a definition, so anything else means that
	// the figures were filled in.
	EXPECT_NE(ValueAfter("Shield"), " ") << "the first enemy's figures show at once";
	EXPECT_NE(ValueAfter("Move speed"), " ");
}

// The scale is the frame radius divided by the distance from the origin to the farthest corner of
// the bounds, and never above 1. FrameScale needs only the bounds, so no fixture is used.
TEST(GalleryFrame, AModelTooWideForTheViewIsShrunkToTheFrameAndASmallOneKeepsItsSize) {
	const float frame = zoxUIOptionMeshViewerInstance::FRAME_RADIUS;
	const struct {
		const char* what;
		zoxBound bounds;
		// For the wide boss the larger side of each axis counts: 30, 40 and 300, since -300
		// reaches farther than 100, a distance of about 304. The bounds with minimum above maximum
		// stand for no model and must keep the plain size.
		float scale;
	} kCases[] = {
		{"a small model", zoxBound(-20, -20, -10, 20, 20, 30), 1.0f},
		{"just within the frame", zoxBound(0, 0, 0, 0, 0, frame), 1.0f},
		{"twice the frame upwards", zoxBound(0, 0, 0, 0, 0, 2 * frame), 0.5f},
		{"a wide boss, off its origin", zoxBound(-30, -40, -300, 30, 40, 100), frame / std::sqrt(30.0f * 30 + 40 * 40 + 300 * 300)},
		{"nothing loaded", zoxBound(1, 1, 1, -1, -1, -1), 1.0f},
	};
	for (const auto& c : kCases) {
		EXPECT_FLOAT_EQ(zoxUIOptionMeshViewerInstance::FrameScale(c.bounds), c.scale) << c.what;
	}
}
