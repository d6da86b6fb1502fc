// The zone hull and the area, box and sphere tests of a segment, and the
// readers of the trigger-area, teleporter and force files over bytes the
// level writers made: conversions into the engine's axes, refusals with
// their warnings, files cut anywhere, and the records' save and restore.
#include "game/level/zoxMorvaneExternalForce.h"
#include "game/level/zoxMorvaneTeleporter.h"
#include "game/level/zoxMorvaneTriggerArea.h"

#include "core/zoxArchive.h"
#include "zoxGFWriter.h"
#include "zoxTELWriter.h"
#include "zoxZONWriter.h"
#include "support/LevelFileHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using levelbuild::mxvVec3;

// The cube 0..100 on every axis, normals outwards.
void Cube(zoxMorvaneTriggerZoneArray& zone) {
	// A point is inside a plane when normal dot point plus d is zero or less. At (50, 50, 50) the
	// first plane gives 50 - 100 = -50 and the second -50. The order matters to the skip tests
	// below, which name planes by index: 0 is the face at x = 100, 1 the one at x = 0, 2 the one
	// at y = 100.
	const zoxPlane planes[] = {{1, 0, 0, -100}, {-1, 0, 0, 0}, {0, 1, 0, -100}, {0, -1, 0, 0}, {0, 0, 1, -100},
		{0, 0, -1, 0}};
	// The hull needs its plane count before Plane(p) can be written to.
	zone.Init(6);
	for (uint64_t p = 0; p < 6; ++p) {
		zone.Plane(p) = planes[p];
	}
}

// One case for the hull, sphere and box tests alike: a movement from start to end, and the three
// flags it should give.
struct segment_s {
	const char* name;
	zoxVec3 start;
	zoxVec3 end;
	bool entered;
	bool exited;
	bool inside;
};

// Puts the three flags into one string, so that a single comparison covers them together and a
// failure shows the whole state. Both crossings give "entered exited ", no flag gives an empty
// string. The space after a word is part of the text, which is why a literal further down reads
// "entered ".
std::string FlagsTriggerArea(const zoneCollisionResult_s& r) {
	return std::string(r.entered ? "entered " : "") + (r.exited ? "exited " : "") + (r.inside ? "inside" : "");
}

// Spells the expected flags exactly as the overload above spells the result; the two must change
// together or the comparisons fail.
std::string FlagsTriggerArea(const segment_s& s) {
	return std::string(s.entered ? "entered " : "") + (s.exited ? "exited " : "") + (s.inside ? "inside" : "");
}

TEST(zoxMorvaneTriggerZoneArray, RayToHullCountsCrossingsOnTheFacesOnly) {
	// A crossing needs the ends strictly on opposite sides of a plane and the crossing point
	// within the other planes. Beside the face, the segment crosses x = 0 at y = 150, which is 50
	// beyond the plane y = 100, so nothing is set. An end lying exactly on a face makes no
	// crossing in either direction, and such a segment is not inside either, while one with both
	// ends on the face is. The corner case meets x = 0 and y = 0 at the same point, (0, 0, 50),
	// and still just enters.
	const segment_s cases[] = {
		{"in through a face", {-50, 50, 50}, {50, 50, 50}, true, false, false},
		{"out through a face", {50, 50, 50}, {150, 50, 50}, false, true, false},
		{"within", {20, 20, 20}, {80, 80, 80}, false, false, true},
		{"through the plane beside the face", {-50, 150, 50}, {50, 150, 50}, false, false, false},
		{"in and out again", {-50, 50, 50}, {150, 50, 50}, true, true, false},
		{"from a face inwards", {0, 50, 50}, {50, 50, 50}, false, false, false},
		{"onto a face from outside", {-50, 50, 50}, {0, 50, 50}, false, false, false},
		{"along a face", {0, 20, 20}, {0, 80, 80}, false, false, true},
		{"in across a corner's planes", {-10, -10, 50}, {50, 50, 50}, true, false, false},
		{"far outside", {200, 200, 200}, {300, 300, 300}, false, false, false},
	};
	zoxMorvaneTriggerZoneArray zone;
	Cube(zone);
	for (const segment_s& c : cases) {
		zoneCollisionResult_s result;
		// Set beforehand to show that RayToHull clears a flag left from earlier use; without this,
		// a result it forgot to write could pass unnoticed.
		result.inside = true;
		// The return value must agree with the flags: true as soon as one of the three is set,
		// false when none is.
		const bool any = zone.RayToHull(result, c.start, c.end);
		EXPECT_EQ(FlagsTriggerArea(result), FlagsTriggerArea(c)) << c.name;
		EXPECT_EQ(any, c.entered || c.exited || c.inside) << c.name;
	}
	// With no planes there is nothing to be outside of, so even a segment two million units long
	// counts as inside and the call returns true.
	zoxMorvaneTriggerZoneArray empty;
	zoneCollisionResult_s result;
	EXPECT_TRUE(empty.RayToHull(result, zoxVec3(1e6f, 0, 0), zoxVec3(-1e6f, 0, 0)));
	EXPECT_EQ(FlagsTriggerArea(result), "inside") << "an empty hull holds everything";
}

TEST(zoxMorvaneTriggerZoneArray, ClassifyPointInHullLeavesOutTheSkippedPlaneOnly) {
	zoxMorvaneTriggerZoneArray zone;
	Cube(zone);
	// The skip index names one plane to leave out of the test. Index 6 is one past the last plane
	// of the cube, so nothing is left out. The point (150, 50, 50) lies 50 beyond plane 0 alone:
	// skipping 0 lets it in, skipping 1 does not. With y at 150 too, plane 2 still keeps it out
	// when 0 is skipped.
	const struct {
		zoxVec3 point;
		size_t skip;
		bool inside;
	} cases[] = {
		{{50, 50, 50}, 6, true},
		{{100, 100, 0}, 6, true},   // faces and edges count as inside
		{{150, 50, 50}, 6, false},
		{{150, 50, 50}, 0, true},   // beyond the skipped plane only
		{{150, 50, 50}, 1, false},
		{{150, 150, 50}, 0, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zone.ClassifyPointInHull(c.point, c.skip), c.inside) << c.point.x << " " << c.point.y << " skip "
																	   << c.skip;
	}
}

TEST(zoxMorvaneTriggerArea, TheSphereTestsBothEndsAgainstTheRadius) {
	// The zone type is left as constructed, which makes Process take the sphere path.
	zoxMorvaneTriggerArea area;
	area.center = zoxVec3(10, 20, 30);
	// The 99s would let far points in if y or z counted towards the radius; the last case below
	// relies on them.
	area.halfSize = zoxVec3(10, 99, 99);  // the radius is x alone
	// Distances are from the centre (10, 20, 30) against a radius of 10. "in" goes from 20 away to
	// 2 away, "out" from 2 to 20. "through" passes over the centre itself, but both its ends are
	// 20 away, so no flag is set: the path between the ends is not looked at. The last case stays
	// 40 to 50 away along y, less than 99 but more than 10.
	const segment_s cases[] = {
		{"in", {-10, 20, 30}, {12, 20, 30}, true, false, false},
		{"within", {5, 20, 30}, {15, 22, 30}, false, false, true},
		{"out", {12, 20, 30}, {10, 20, 50}, false, true, false},
		{"through with both ends outside", {-10, 20, 30}, {30, 20, 30}, false, false, false},
		{"outside, within the half size's other axes", {10, 60, 30}, {10, 70, 30}, false, false, false},
	};
	for (const segment_s& c : cases) {
		EXPECT_EQ(FlagsTriggerArea(area.Process(c.start, c.end)), FlagsTriggerArea(c)) << c.name;
	}
	// A hull area asks its planes instead.
	area.zoneType = 3;
	// The centre and half size from above stay in place, so the checks that follow also show that
	// they no longer decide the outcome.
	Cube(area.zone);
	// Crosses x = 0 at y = 20, z = 30, within the face. The sphere would give the same answer
	// here, so the next check is the one that tells the two paths apart.
	EXPECT_EQ(FlagsTriggerArea(area.Process(zoxVec3(-10, 20, 30), zoxVec3(12, 20, 30))), "entered ");
	// The start is about 54 from the sphere's centre, far beyond its radius of 10, so "inside" can
	// come from the planes alone.
	EXPECT_EQ(FlagsTriggerArea(area.Process(zoxVec3(50, 50, 50), zoxVec3(60, 60, 60))), "inside");
}

TEST(zoxMorvaneTriggerArea, ABoxZoneCountsItsFacesAsInside) {
	const zoxBound box(0, 0, 0, 10, 10, 10);
	// As with the sphere, the two ends decide. A point on a face is inside, so ending at x = 0
	// enters and leaving from x = 10 exits, where the hull test above sets nothing for a segment
	// that ends on a face. Passing right through sets no flag, where the hull reports both
	// crossings.
	const segment_s cases[] = {
		{"onto a face", {-5, 5, 5}, {0, 5, 5}, true, false, false},
		{"off a face", {10, 5, 5}, {15, 5, 5}, false, true, false},
		{"corner to corner", {0, 0, 0}, {10, 10, 10}, false, false, true},
		{"through with both ends outside", {-5, 5, 5}, {15, 5, 5}, false, false, false},
	};
	for (const segment_s& c : cases) {
		EXPECT_EQ(FlagsTriggerArea(BoundZoneCheck(box, c.start, c.end)), FlagsTriggerArea(c)) << c.name;
	}
}

TEST(zoxMorvaneTriggerArea, DecrementDelayEnablesOnceTheDelayIsUsedUp) {
	zoxMorvaneTriggerArea area;
	// A call takes one tick off. 1.5 becomes 0.5, which still leaves time to wait; the second call
	// uses up the remaining half tick and enables the area, so a fraction costs a whole call.
	area.enableDelay = 1.5f;
	area.DecrementDelay();
	EXPECT_EQ(area.bEnabled, 0u);
	EXPECT_FLOAT_EQ(area.enableDelay, 0.5f);
	area.DecrementDelay();
	EXPECT_EQ(area.bEnabled, 1u);
}

// Readers ---------------------------------------------------------------

constexpr const char* ZON = "levels/t/t.zon";
// These paths are what the expected warnings quote; the readers are given bytes from memory.
constexpr const char* TEL = "levels/t/t.tel";
constexpr const char* GF = "levels/t/t.gf";

// Two valid areas for the tests to read, damage, cut and save: a sphere with distinct values in
// its fields, so that a mix-up shows, and a hull. The sphere is in group 1, so a reader must be
// told of at least two groups to accept the file. Values are in the file's axes, with y up.
levelbuild::zonFile TwoAreas() {
	levelbuild::zonFile file;
	levelbuild::zonArea sphere;
	sphere.group = 1;
	sphere.enableMode = 1;
	sphere.delay = 2.5f;
	sphere.centre = mxvVec3{1, 2, 3};
	sphere.halfSize = mxvVec3{4, 5, 6};
	sphere.playerEnterMod = 7;
	sphere.playerWeaponFilter1 = -2;
	sphere.enemyShootMod = 9;
	sphere.enemyWeaponFilter0 = 3;
	file.areas.push_back(sphere);
	levelbuild::zonArea hull;
	hull.zoneType = 1;
	// Two planes do not close a volume, but the readers' tests look at the planes themselves. The
	// first has three different components so that a wrong swap of axes cannot pass.
	hull.planes = {{1, 2, 3, 4}, {0, -1, 0, 5}};
	// Zero is a real mod number here, to be told apart from the 0xFFFF that an unset mod reads as.
	hull.playerLeaveMod = 0;
	file.areas.push_back(hull);
	return file;
}

TEST(zoxMorvaneTriggerAreaReader, AreasComeInTheEnginesAxesWithTheirModsAndDelayInTicks) {
	const std::vector<uint8_t> bytes = levelbuild::WriteZON(TwoAreas());
	zoxStaticArray<zoxMorvaneTriggerArea, 16> areas;
	zoxStr warning;
	// The 2 is the number of groups in the level, so groups 0 and 1 are accepted.
	ASSERT_EQ(zoxMorvaneTriggerArea::Read(bytes.data(), bytes.size(), ZON, 2, areas, warning), ZON_OK)
		<< warning.c_str();
	ASSERT_EQ(areas.Length(), 2u);
	const zoxMorvaneTriggerArea& sphere = areas[0];
	EXPECT_EQ(sphere.group, 1u);
	EXPECT_EQ(sphere.enableMode, 1u);
	EXPECT_EQ(sphere.bEnabled, 0u) << "a mode other than 0 starts disabled";
	EXPECT_FLOAT_EQ(sphere.enableDelay, 2.5f) << "taken as ticks";
	EXPECT_EQ(sphere.zoneType, 0u);
	// The reader swaps y and z: (1, 2, 3) in the file becomes (1, 3, 2).
	EXPECT_EQ(sphere.center, zoxVec3(1, 3, 2));
	EXPECT_EQ(sphere.halfSize, zoxVec3(4, 6, 5));
	// The bounds are centre minus and plus half size, taken after the swap: (1, 3, 2) - (4, 6, 5)
	// = (-3, -3, -3), and the sum is (5, 9, 7).
	EXPECT_EQ(sphere.bounds.m_vMin, zoxVec3(-3, -3, -3));
	EXPECT_EQ(sphere.bounds.m_vMax, zoxVec3(5, 9, 7));
	EXPECT_EQ(sphere.zone.Count(), 0u);
	EXPECT_EQ(sphere.playerEnterMod, 7u);
	// TwoAreas leaves this mod alone, so it keeps the value for none.
	EXPECT_EQ(sphere.playerInsideMod, 0xFFFFu);
	EXPECT_EQ(sphere.playerWeaponFilter1, -2);
	EXPECT_EQ(sphere.enemyShootMod, 9u);
	EXPECT_EQ(sphere.enemyWeaponFilter0, 3);
	const zoxMorvaneTriggerArea& hull = areas[1];
	// The hull's enable mode was not set, and it starts enabled, unlike the sphere with its mode
	// of 1.
	EXPECT_EQ(hull.bEnabled, 1u);
	ASSERT_EQ(hull.zone.Count(), 2u);
	// A plane's normal has its axes swapped like a position, but its distance stays as it is,
	// since exchanging two axes does not change lengths. The normal is not scaled to unit length
	// either.
	EXPECT_EQ(hull.zone.Plane(0).Normal(), zoxVec3(1, 3, 2));
	EXPECT_FLOAT_EQ(hull.zone.Plane(0).d, 4.0f);
	EXPECT_EQ(hull.zone.Plane(1).Normal(), zoxVec3(0, 0, -1));
	EXPECT_EQ(hull.playerLeaveMod, 0u);
}

TEST(zoxMorvaneTeleporterReader, TeleportersComeInTheEnginesAxesAndUnlinkedOnesAreNamed) {
	levelbuild::telFile file;
	levelbuild::telRecord first;
	first.group = 1;
	// A value other than 0 or 1, to show that the start state is carried over whole into the
	// disabled field.
	first.startState = 3;
	// The second link leads back to the teleporter itself, which the reader accepts.
	first.links = {1, 0};
	first.origin = mxvVec3{10, 20, 30};
	first.forward = mxvVec3{0, 0, 1};
	first.up = mxvVec3{0, 1, 0};
	first.halfSize = mxvVec3{1, 2, 3};
	file.records.push_back(first);
	// Left without links on purpose. That is no fault: the reader warns, still returns TEL_OK and
	// keeps the record.
	levelbuild::telRecord second;
	second.zoneType = 2;
	second.planes = {{1, 2, 3, 4}};
	file.records.push_back(second);
	const std::vector<uint8_t> bytes = levelbuild::WriteTEL(file);
	zoxStaticArray<zoxMorvaneTeleporter> teleporters;
	zoxStr warning;
	ASSERT_EQ(zoxMorvaneTeleporter::Read(bytes.data(), bytes.size(), TEL, 2, teleporters, warning), TEL_OK);
	EXPECT_STREQ(warning.c_str(), "zoxMorvaneLevel::LoadTeleporters: levels/t/t.tel: teleporter 1 has no links; it only "
								  "receives\n");
	ASSERT_EQ(teleporters.Length(), 2u);
	const zoxMorvaneTeleporter& t = teleporters[0];
	EXPECT_EQ(t.group, 1u);
	EXPECT_EQ(t.disabled, 3u);
	EXPECT_EQ(t.index, 0u);
	ASSERT_EQ(t.links.Length(), 2u);
	EXPECT_EQ(t.links[0], 1u);
	EXPECT_EQ(t.links[1], 0u);
	EXPECT_EQ(t.origin, zoxVec3(10, 30, 20));
	EXPECT_EQ(t.forward, zoxVec3(0, 1, 0));
	EXPECT_EQ(t.up, zoxVec3(0, 0, 1));
	// Origin (10, 30, 20) less the swapped half size (1, 3, 2) gives (9, 27, 18); the upper y is
	// 30 + 3 = 33. The tolerance allows for rounding.
	EXPECT_NEAR(t.bounds.m_vMin.x, 9.0f, 1e-4f);
	EXPECT_NEAR(t.bounds.m_vMin.y, 27.0f, 1e-4f);
	EXPECT_NEAR(t.bounds.m_vMin.z, 18.0f, 1e-4f);
	EXPECT_NEAR(t.bounds.m_vMax.y, 33.0f, 1e-4f);
	EXPECT_EQ(t.zone.Count(), 0u);
	// The index is the record's place in the file, and it is what links refer to.
	EXPECT_EQ(teleporters[1].index, 1u);
	ASSERT_EQ(teleporters[1].zone.Count(), 1u);
	EXPECT_EQ(teleporters[1].zone.Plane(0).Normal(), zoxVec3(1, 3, 2));
}

TEST(zoxMorvaneExternalForceReader, ForcesComeInTheEnginesAxesWithTheReciprocalOfTheirRange) {
	levelbuild::gfFile file;
	levelbuild::gfRecord force;
	force.startState = 1;
	force.type = 2;
	force.group = 1;
	// The origin and the zone centre differ so that the bounds check can tell which of them the
	// box was built round.
	force.origin = mxvVec3{1, 2, 3};
	force.forward = mxvVec3{4, 5, 6};
	force.outerStrength = 0.5f;
	force.innerStrength = 8.0f;
	force.extra1 = 11;
	force.extra2 = 12;
	force.range = 4.0f;
	force.zoneType = 1;
	force.zoneCentre = mxvVec3{10, 20, 30};
	force.zoneHalfSize = mxvVec3{1, 2, 3};
	force.planes = {{0, 1, 0, -7}};
	file.records.push_back(force);
	const std::vector<uint8_t> bytes = levelbuild::WriteGF(file);
	zoxStaticArray<zoxMorvaneExternalForce> forces;
	zoxStr warning;
	ASSERT_EQ(zoxMorvaneExternalForce::Read(bytes.data(), bytes.size(), GF, 2, forces, warning), GF_OK);
	EXPECT_TRUE(warning.IsEmpty());
	ASSERT_EQ(forces.Length(), 1u);
	const zoxMorvaneExternalForce& f = forces[0];
	EXPECT_EQ(f.disabled, 1u);
	EXPECT_EQ(f.type, 2u);
	EXPECT_EQ(f.group, 1u);
	EXPECT_EQ(f.origin, zoxVec3(1, 3, 2));
	EXPECT_EQ(f.forward, zoxVec3(4, 6, 5));
	EXPECT_FLOAT_EQ(f.outerStrength, 0.5f);
	EXPECT_FLOAT_EQ(f.innerStrength, 8.0f);
	EXPECT_FLOAT_EQ(f.extra2, 12.0f);
	// The reciprocal of the range: 1 / 4.
	EXPECT_FLOAT_EQ(f.falloff, 0.25f);
	EXPECT_EQ(f.zoneCentre, zoxVec3(10, 30, 20));
	// Built round the zone's centre, not the force's origin: (10, 30, 20) minus and plus (1, 3,
	// 2).
	EXPECT_EQ(f.bounds.m_vMin, zoxVec3(9, 27, 18));
	EXPECT_EQ(f.bounds.m_vMax, zoxVec3(11, 33, 22));
	ASSERT_EQ(f.zone.Count(), 1u);
	EXPECT_EQ(f.zone.Plane(0).Normal(), zoxVec3(0, 0, 1));
}

// One reader over bytes: its result and warning, and how many records it kept.
struct readOutcome_s {
	// An int, so that the three readers' own result codes fit one type; the cut test takes 0 as
	// success.
	int result;
	std::string warning;
	uint64_t records;
};

// Starts with an empty array and warning on each call, so the outcome belongs to this read alone.
// The warning is copied into a std::string before the local zoxStr goes away.
readOutcome_s ReadZON(const std::vector<uint8_t>& bytes, uint32_t groups) {
	zoxStaticArray<zoxMorvaneTriggerArea, 16> areas;
	zoxStr warning;
	const int result = zoxMorvaneTriggerArea::Read(bytes.data(), bytes.size(), ZON, groups, areas, warning);
	return {result, warning.c_str(), areas.Length()};
}

readOutcome_s ReadTEL(const std::vector<uint8_t>& bytes, uint32_t groups) {
	zoxStaticArray<zoxMorvaneTeleporter> teleporters;
	zoxStr warning;
	const int result = zoxMorvaneTeleporter::Read(bytes.data(), bytes.size(), TEL, groups, teleporters, warning);
	return {result, warning.c_str(), teleporters.Length()};
}

readOutcome_s ReadGF(const std::vector<uint8_t>& bytes, uint32_t groups) {
	zoxStaticArray<zoxMorvaneExternalForce> forces;
	zoxStr warning;
	const int result = zoxMorvaneExternalForce::Read(bytes.data(), bytes.size(), GF, groups, forces, warning);
	return {result, warning.c_str(), forces.Length()};
}

// The two link to each other, so an undamaged file brings no warning about missing links. The
// second is in group 1, which needs a level of two groups.
levelbuild::telFile TwoTeleporters() {
	levelbuild::telFile file;
	file.records.resize(2);
	file.records[0].links = {1};
	file.records[1].links = {0};
	file.records[1].group = 1;
	return file;
}

// Two forces that differ in type and group, so that a fault or a saved value can be traced to its
// record.
levelbuild::gfFile TwoForces() {
	levelbuild::gfFile file;
	file.records.resize(2);
	file.records[1].type = 1;
	file.records[1].group = 1;
	return file;
}

// Damages one thing at a time in a file that is otherwise valid, and compares the whole warning
// text. Changing a reader's wording or a limit means changing the table with it.
TEST(zoxMorvaneZoneReaders, BadHeadersAndRecordsAreRefusedWithAWarningNamingFileAndRecord) {
	struct fault_s {
		const char* name;
		// Called from the loop at the end, so building the table reads nothing yet.
		std::function<readOutcome_s()> read;
		int result;
		const char* warning;
	};
	// Turns a change to the file into a function that builds a new TwoAreas, applies the change,
	// writes it and reads it back. Starting from a new file each time keeps one case's damage out
	// of the next. The change is captured by value because it outlives this call.
	const auto zon = [](std::function<void(levelbuild::zonFile&)> damage) {
		return [damage] {
			levelbuild::zonFile file = TwoAreas();
			damage(file);
			return ReadZON(levelbuild::WriteZON(file), 2);
		};
	};
	const auto tel = [](std::function<void(levelbuild::telFile&)> damage) {
		return [damage] {
			levelbuild::telFile file = TwoTeleporters();
			damage(file);
			return ReadTEL(levelbuild::WriteTEL(file), 2);
		};
	};
	const auto gf = [](std::function<void(levelbuild::gfFile&)> damage) {
		return [damage] {
			levelbuild::gfFile file = TwoForces();
			damage(file);
			return ReadGF(levelbuild::WriteGF(file), 2);
		};
	};
	// The damage is done in file axes but the warnings show engine axes: a half size y of -5 is
	// printed as the third number, in (4, 6, -5). Group 2 is the first bad one of two groups. With
	// links {1, 2}, link 0 is good and link 1 names a teleporter past the end. Setting hasCount
	// writes the given count instead of the true one; the huge force count must end in "the file
	// ends early", not in an attempt to hold that many records.
	const fault_s faults[] = {
		{"zon magic", zon([](auto& f) { f.magic[3] = 'X'; }), ZON_INCOMPATIBLE,
			"LoadTriggerAreas: Incompatible ZON file levels/t/t.zon\n"},
		{"zon version", zon([](auto& f) { f.version = 1; }), ZON_INCOMPATIBLE,
			"LoadTriggerAreas: Incompatible ZON file levels/t/t.zon\n"},
		{"zon group", zon([](auto& f) { f.areas[1].group = 2; }), ZON_DAMAGED,
			"LoadTriggerAreas: levels/t/t.zon: area 1: group 2 is not a group of the level (2 groups)\n"},
		{"tel magic", tel([](auto& f) { f.magic[0] = 'X'; }), TEL_INCOMPATIBLE,
			"zoxMorvaneLevel::LoadTeleporters - Incompatible TEL file levels/t/t.tel\n"},
		{"tel version", tel([](auto& f) { f.version = 3; }), TEL_INCOMPATIBLE,
			"zoxMorvaneLevel::LoadTeleporters - Incompatible TEL file levels/t/t.tel\n"},
		{"tel negative count", tel([](auto& f) { f.hasCount = true, f.count = -1; }), TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter count -1 is negative\n"},
		{"tel group", tel([](auto& f) { f.records[1].group = 5; }), TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter 1: group 5 is not a group of the level (2 "
			"groups)\n"},
		{"tel link", tel([](auto& f) { f.records[0].links = {1, 2}; }), TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter 0: link 1 names teleporter 2 of 2\n"},
		{"gf magic", gf([](auto& f) { f.magic[1] = 'X'; }), GF_INCOMPATIBLE,
			"zoxMorvaneLevel::LoadExternalForce - Incompatible GF file levels/t/t.gf\n"},
		{"gf version", gf([](auto& f) { f.version = 1; }), GF_INCOMPATIBLE,
			"zoxMorvaneLevel::LoadExternalForce - Incompatible GF file levels/t/t.gf\n"},
		{"gf type", gf([](auto& f) { f.records[1].type = 3; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 1: type 3 is none of push (0), scalar (1) and "
			"view shake (2)\n"},
		{"gf group", gf([](auto& f) { f.records[0].group = 2; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 0: group 2 is not a group of the level (2 "
			"groups)\n"},
		{"gf count", gf([](auto& f) { f.hasCount = true, f.count = 0xFFFFFFFFu; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: forces: the file ends early\n"},
		// What the game needs finite and in range (file axes: y is up).
		{"zon delay not a number", zon([](auto& f) { f.areas[0].delay = kNaN; }), ZON_DAMAGED,
			"LoadTriggerAreas: levels/t/t.zon: area 0: enable delay nan is not a time (-4.38085e+06 to 4.38085e+06 ticks)\n"},
		{"zon delay far in the past", zon([](auto& f) { f.areas[0].delay = -1e30f; }), ZON_DAMAGED,
			"LoadTriggerAreas: levels/t/t.zon: area 0: enable delay -1e+30 is not a time (-4.38085e+06 to 4.38085e+06 "
			"ticks)\n"},
		{"zon centre far outside", zon([](auto& f) { f.areas[1].centre.x = 1e30f; }), ZON_DAMAGED,
			"LoadTriggerAreas: levels/t/t.zon: area 1: centre (1e+30, 0, 0) lies outside the world (beyond 40000 on an "
			"axis)\n"},
		{"zon negative half size", zon([](auto& f) { f.areas[0].halfSize.y = -5; }), ZON_DAMAGED,
			"LoadTriggerAreas: levels/t/t.zon: area 0: half size (4, 6, -5) is not a size (0 to 80000 on each axis)\n"},
		{"zon plane normal", zon([](auto& f) { f.areas[1].planes[0].x = kInfinity; }), ZON_DAMAGED,
			"LoadTriggerAreas: levels/t/t.zon: area 1: plane 0 (inf, 3, 2) is not a direction (finite, within 40000 on "
			"an axis)\n"},
		{"tel origin not a number", tel([](auto& f) { f.records[0].origin.z = kNaN; }), TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter 0: origin (0, nan, 0) is not a finite "
			"position\n"},
		{"tel forward far", tel([](auto& f) { f.records[1].forward.x = 1e30f; }), TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter 1: forward (1e+30, 1, 0) is not a direction "
			"(finite, within 40000 on an axis)\n"},
		{"tel negative half size", tel([](auto& f) { f.records[0].halfSize.y = -2; }), TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter 0: half size (32, 32, -2) is not a size (0 to "
			"80000 on each axis)\n"},
		{"tel plane distance", tel([](auto& f) { f.records[1].zoneType = 1, f.records[1].planes = {{0, 1, 0, 1e30f}}; }),
			TEL_DAMAGED,
			"zoxMorvaneLevel::LoadTeleporters - levels/t/t.tel: teleporter 1: plane 0 distance 1e+30 is outside -80000 "
			"to 80000\n"},
		{"gf infinite strength", gf([](auto& f) { f.records[0].innerStrength = kInfinity; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 0: inner strength inf is outside -100000 to "
			"100000\n"},
		{"gf strength not a number", gf([](auto& f) { f.records[1].outerStrength = kNaN; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 1: outer strength nan is outside -100000 to "
			"100000\n"},
		{"gf negative range", gf([](auto& f) { f.records[1].range = -2; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 1: range -2 is not a size (0 to 80000)\n"},
		{"gf forward not a number", gf([](auto& f) { f.records[0].forward.y = kNaN; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 0: forward (0, 1, nan) is not a direction "
			"(finite, within 40000 on an axis)\n"},
		{"gf zone centre far", gf([](auto& f) { f.records[0].zoneCentre.x = -1e30f; }), GF_DAMAGED,
			"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: force 0: zone centre (-1e+30, 0, 0) lies outside the "
			"world (beyond 40000 on an axis)\n"},
	};
	for (const fault_s& fault : faults) {
		const readOutcome_s outcome = fault.read();
		EXPECT_EQ(outcome.result, fault.result) << fault.name;
		EXPECT_EQ(outcome.warning, fault.warning) << fault.name;
		// Holds also where the fault is in record 1 and record 0 was good: a file is taken whole
		// or not at all.
		EXPECT_EQ(outcome.records, 0u) << fault.name << ": a refused file gives nothing";
	}
}

TEST(zoxMorvaneZoneReaders, AFileCutAnywhereIsRefusedNamingTheFile) {
	const struct {
		const char* path;
		std::vector<uint8_t> whole;
		std::function<readOutcome_s(const std::vector<uint8_t>&)> read;
	} files[] = {
		{ZON, levelbuild::WriteZON(TwoAreas()), [](const auto& b) { return ReadZON(b, 2); }},
		{TEL, levelbuild::WriteTEL(TwoTeleporters()), [](const auto& b) { return ReadTEL(b, 2); }},
		{GF, levelbuild::WriteGF(TwoForces()), [](const auto& b) { return ReadGF(b, 2); }},
	};
	for (const auto& file : files) {
		// The uncut file must load first; otherwise the refusals below would prove nothing about
		// the cut.
		ASSERT_EQ(file.read(file.whole).records, 2u) << file.path;
		// Starts from no bytes at all, where data() may be null, and stops one short of the full
		// size, which would be accepted. Losing just the last byte must already be enough for a
		// refusal.
		for (size_t length = 0; length < file.whole.size(); ++length) {
			// Exactly the cut bytes: a read past them is a sanitizer fault.
			const std::vector<uint8_t> cut(file.whole.begin(), file.whole.begin() + static_cast<std::ptrdiff_t>(length));
			const readOutcome_s outcome = file.read(cut);
			EXPECT_NE(outcome.result, 0) << file.path << " cut at " << length;
			EXPECT_EQ(outcome.records, 0u) << file.path << " cut at " << length;
			// The wording depends on where the cut falls, so the path is the one part asked for.
			EXPECT_NE(outcome.warning.find(file.path), std::string::npos) << outcome.warning;
		}
	}
}

// Save and restore -------------------------------------------------------

TEST(zoxMorvaneZoneRecords, EachRecordComesBackFromItsSave) {
	zoxStaticArray<zoxMorvaneTriggerArea, 16> areas;
	zoxStaticArray<zoxMorvaneTeleporter> teleporters;
	zoxStaticArray<zoxMorvaneExternalForce> forces;
	zoxStr warning;
	const std::vector<uint8_t> zon = levelbuild::WriteZON(TwoAreas());
	levelbuild::telFile telFile = TwoTeleporters();
	// Gives the teleporter a hull, so that its planes go through the archive too.
	telFile.records[0].zoneType = 1;
	telFile.records[0].planes = {{0, 1, 0, 2}, {1, 0, 0, 3}};
	const std::vector<uint8_t> tel = levelbuild::WriteTEL(telFile);
	levelbuild::gfFile gfFile = TwoForces();
	gfFile.records[1].innerStrength = 5.0f;
	gfFile.records[1].range = 8.0f;
	const std::vector<uint8_t> gf = levelbuild::WriteGF(gfFile);
	ASSERT_EQ(zoxMorvaneTriggerArea::Read(zon.data(), zon.size(), ZON, 2, areas, warning), ZON_OK);
	ASSERT_EQ(zoxMorvaneTeleporter::Read(tel.data(), tel.size(), TEL, 2, teleporters, warning), TEL_OK);
	ASSERT_EQ(zoxMorvaneExternalForce::Read(gf.data(), gf.size(), GF, 2, forces, warning), GF_OK);
	// Changed after loading, so these values can come back from the save but not from the level
	// file: the sphere was read as disabled with a delay of 2.5.
	areas[0].bEnabled = 1;
	areas[0].enableDelay = 0.5f;
	teleporters[0].disabled = 1;
	forces[1].disabled = 1;

	zoxArchive archive;
	archive.Init();
	// The archive holds the records one after another with mixed types, so they must be read back
	// below in this same order.
	archive <<= areas[0];
	archive <<= areas[1];
	archive <<= teleporters[0];
	archive <<= forces[1];
	// Goes back to before the first block, so that reading starts at the beginning of what was
	// just written.
	archive.m_nCurrentBlock = -1;
	zoxMorvaneTriggerArea area;
	zoxMorvaneTriggerArea hull;
	zoxMorvaneTeleporter teleporter;
	zoxMorvaneExternalForce force;
	ASSERT_TRUE(area >>= archive);
	ASSERT_TRUE(hull >>= archive);
	ASSERT_TRUE(teleporter >>= archive);
	ASSERT_TRUE(force >>= archive);
	// A fifth read finds no data and returns false, so the four before it consumed the whole save.
	// It is tried on the restored sphere, whose fields are checked next, so a failed read must
	// leave them as they were.
	EXPECT_FALSE(area >>= archive) << "nothing left";

	EXPECT_EQ(area.bEnabled, 1u);
	EXPECT_FLOAT_EQ(area.enableDelay, 0.5f);
	EXPECT_EQ(area.group, 1u);
	EXPECT_EQ(area.center, areas[0].center);
	EXPECT_EQ(area.bounds.m_vMax, areas[0].bounds.m_vMax);
	EXPECT_EQ(area.playerEnterMod, 7u);
	EXPECT_EQ(area.enemyShootMod, 9u);
	EXPECT_EQ(area.playerWeaponFilter1, -2);
	EXPECT_EQ(area.enemyWeaponFilter0, 3);
	EXPECT_EQ(area.zone.Count(), 0u);
	ASSERT_EQ(hull.zone.Count(), 2u);
	EXPECT_EQ(hull.zone.Plane(1).Normal(), areas[1].zone.Plane(1).Normal());
	EXPECT_EQ(hull.zoneType, 1u);

	EXPECT_EQ(teleporter.disabled, 1u);
	ASSERT_EQ(teleporter.links.Length(), 1u);
	EXPECT_EQ(teleporter.links[0], 1u);
	EXPECT_EQ(teleporter.zoneType, 1u);
	ASSERT_EQ(teleporter.zone.Count(), 2u);
	EXPECT_FLOAT_EQ(teleporter.zone.Plane(1).d, 3.0f);
	EXPECT_EQ(teleporter.forward, teleporters[0].forward);

	EXPECT_EQ(force.disabled, 1u);
	EXPECT_EQ(force.type, 1u);
	EXPECT_EQ(force.group, 1u);
	EXPECT_FLOAT_EQ(force.innerStrength, 5.0f);
	// The range of 8 gives 1 / 8, and the save brings the reciprocal back.
	EXPECT_FLOAT_EQ(force.falloff, 0.125f);
	// The force keeps its place from the file, although it was saved without the one before it.
	EXPECT_EQ(force.index, 1u);
	EXPECT_EQ(force.bounds.m_vMax, forces[1].bounds.m_vMax);
}

// Restoring a record saved with no planes does not clear the planes of the record it is restored
// into. Code that reuses a record across restores has to reckon with the old hull staying in
// place.
TEST(zoxMorvaneZoneRecords, ASavedEmptyHullKeepsTheRestoredRecordsPlanes) {
	zoxMorvaneTriggerArea sphere;
	zoxArchive archive;
	archive.Init();
	archive <<= sphere;
	archive.m_nCurrentBlock = -1;
	zoxMorvaneTriggerArea area;
	// The six planes exist in the target alone; the saved sphere has none, so a count of 6
	// afterwards means that the restore left them there.
	Cube(area.zone);
	ASSERT_TRUE(area >>= archive);
	EXPECT_EQ(area.zone.Count(), 6u);
}

}
