// Trails over definition and particle files held in memory: the definition
// reader, the cache, edges laid behind a moving particle, texture
// coordinates, shared forward-propagating trails, a trail outliving its
// particle, a trail on an owner that is no particle, the pools, and saving
// and restoring trails with their owner.
#include "game/effects/trails/zoxTrail.h"

#include "core/zoxArchive.h"
#include "core/zoxParser.h"
#include "core/zoxStatManager.h"
#include "framework/zoxException.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/effects/trails/zoxTrailRenderer.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxSaveManager.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A trail owner that is no particle: a game object heading along x.
class TrailBeacon : public zoxGameObject, public zoxTrailOwner {
	// The macro pairs with ZOX_IMPLEMENT_CLASS below. Being a zoxGameObject makes the beacon
	// savable by id, while zoxTrailOwner is the only interface through which the trail code reads
	// its position, heading and trail list.
	ZOX_DECLARE_CLASS(TrailBeacon)

public:
	void Tick() override {}
	zoxGameObject& TrailObject() override { return *this; }
	// Fixed on x while the owner test moves the beacon along y, so a trail that took its heading
	// from the distance travelled instead of from this call would be caught.
	zoxVec3 TrailDirection() const override { return zoxVec3(1, 0, 0); }
	zoxVec3 TrailDrawOrigin() const override { return m_vOrigin; }
	// Hands out the member list itself, so a trail spawned on the beacon is linked straight into
	// hung and the test can look for it there.
	zoxLinklist<zoxTrail>& Trails() override { return hung; }
	uint8_t TrailFlags() const override { return 0; }
	// The object's own address is its kind, so two live beacons do not report the same one.
	const void* TrailKind() const override { return this; }
	uint32_t TrailShooterId() const override { return 0; }

	// Holds links to trails and does not own them; the removed trails go through the game's object
	// updates.
	zoxLinklist<zoxTrail> hung;
};
ZOX_IMPLEMENT_CLASS(TrailBeacon, zoxGameObject)

namespace {

// Spawn adds m_next to this, so each particle file written within a test gets its own type id.
constexpr int FIRST_TYPE_ID = 400;

// Both managers and the game are process-wide objects that outlive the fixture, so state is
// cleared in the constructor and again in the destructor. Anything a test leaves in them would
// otherwise show up in the next test's live counts.
class Trails : public ::testing::Test {
protected:
	Trails() {
		fake.app.nextAnswer = CONTINUE_ANSWER;
		particles.Reset();
		zoxSaveManager::ClearObjects();
	}
	// The order matters: particles are killed first so that nothing goes on leading a trail, then
	// the remaining trails are asked to go, then object updates carry out the requests. The
	// managers are reset last, when the objects using them have had their updates.
	~Trails() override {
		zoxSaveManager::ClearObjects();
		particles.KillAll();
		// The next node is read after Remove has been called on the current owner, so this walk
		// depends on Remove being a request that leaves the trail linked in the live list.
		for (zoxLinklist<zoxTrail>* node = trails.LiveTrails().NextNode(); node != &trails.LiveTrails();
			 node = node->NextNode()) {
			node->Owner()->Remove();
		}
		// Remove only marks an object; the game's update takes it away. Trails hold references to
		// their owners and edges to their targets, so several passes are given before the managers
		// are shut down.
		for (int i = 0; i < 3; ++i) {
			game.UpdateGameObjects();
		}
		particles.Reset();
		trails.Shutdown();
	}

	// A trail definition under a fresh name.
	std::string Definition(const std::string& body) {
		// Load returns the record it already has for a known name, so a second body under a used
		// name would not be read. The counter starts at 0 in each test and t0.trl comes back with
		// another text, which works only because the teardown drops the earlier records.
		const std::string name = "trails/t" + std::to_string(m_next++) + ".trl";
		files.Set(name, "trail {\n" + body + "\n}\n");
		return name;
	}
	// A particle of one entry carrying that trail, at the origin.
	zoxParticle* Spawn(const std::string& trail, const std::string& entry = "", zoxActor* owner = nullptr) {
		// Uses the counter's value before the next statement raises it. When Definition took 0 for
		// trails/t0.trl, this writes particles/t1 with type id 401 and leaves m_next at 2, so a
		// test that wants the same file again asks for m_next - 1.
		const std::string path = "particles/t" + std::to_string(m_next);
		// The extra entry text comes after the default keys, which lets a caller repeat a key such
		// as frames to replace the default of 1000.
		files.Set(path, "fx [ 1 ] = { typeID = " + std::to_string(FIRST_TYPE_ID + m_next++) +
				"\n{ probability = 100 instances = 1 frames = 1000 direction = { 0 1 0 } scale = { 6 6 6 } trail_1 = \"" +
				trail + "\" " + entry + " }\n}\n");
		return particles.SpawnParticle(zoxStr(path.c_str()), owner, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0,
			nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	}
	// Null for a particle with no trail of its own, which includes one whose edge joined the trail
	// of an earlier particle.
	static zoxTrail* FirstTrail(zoxParticle* particle) {
		return particle->m_trails.IsListEmpty() ? nullptr : particle->m_trails.NextNode()->Owner();
	}
	// Moves the particle by step, then runs the trails' tick, n times.
	void Fly(zoxParticle* particle, const zoxVec3& step, int n) {
		for (int i = 0; i < n; ++i) {
			// The step comes before the tick so that the edge laid by that tick lies at the new
			// position. From the origin, four steps of 10 give edges up to 40; ticking first would
			// end at 30.
			particle->m_vOrigin += step;
			trails.UpdateTrails();
		}
	}
	// The list is a ring whose head carries no edge, so the walk ends on meeting the head again.
	// The order is oldest to newest, and the pointers are plain ones that do not keep the edges
	// alive.
	static std::vector<zoxTrailEdge*> Edges(const zoxTrail& trail) {
		std::vector<zoxTrailEdge*> edges;
		for (zoxLinklist<zoxTrailEdge>* node = trail.m_edges.NextNode(); node != &trail.m_edges;
			 node = node->NextNode()) {
			edges.push_back(node->Owner());
		}
		return edges;
	}

	// The fakes are members, so they are in place before the constructor body runs and are
	// destroyed only after the destructor body has finished. The cleanup there can therefore still
	// print, read files and reach the network.
	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	MemoryPakFiles files;
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	zoxTrailManager& trails = *zoxGame::cTrailManager;
	// The cast is unchecked and relies on the global game being a zoxGameInstance.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// One counter for trail names, particle names and type ids, so an extra Definition or Spawn
	// shifts all later numbers in that test.
	int m_next = 0;
};

// The reader ------------------------------------------------------------------------

struct readerCase_s {
	// Only the inside of the trail block; Definition adds the surrounding braces.
	const char* body;
	float totalTime;
	float timeToFadeOut;
	uint32_t templates;
	// The value after scaling, so a file value of 0.5 is expected as 127.5.
	float whiteRed;
	bool loop;
};

class TrailReader : public Trails, public ::testing::WithParamInterface<readerCase_s> {};

// Each row lists the full expected record, so a key that is left out also checks its default: 60
// for totalTime, 10 for timeToFadeOut, no templates and no loop.
TEST_P(TrailReader, ReadsWholeNumbersAsIntegersAndColoursTimes255) {
	const readerCase_s& c = GetParam();
	const trailInfo_s* info = trails.Load(zoxStr(Definition(c.body).c_str()));
	EXPECT_TRUE(info->loaded);
	EXPECT_EQ(info->totalTime, c.totalTime);
	EXPECT_EQ(info->timeToFadeOut, c.timeToFadeOut);
	EXPECT_EQ(info->edges.Length(), c.templates);
	EXPECT_EQ(info->whiteColor.x, c.whiteRed);
	EXPECT_EQ(info->loop, c.loop);
}

// The first row gives both times as 1.5: totalTime keeps the fraction, while timeToFadeOut is read
// as an integer and becomes 1. The last row closes the block that Definition opened and starts
// another, whose closing brace Definition supplies; totalTime must survive the second block.
INSTANTIATE_TEST_SUITE_P(Keys, TrailReader,
	::testing::Values(
		readerCase_s{"totalTime = 1.5 timeToFadeOut = 1.5", 1.5f, 1.0f, 0, 0.0f, false},
		readerCase_s{"edges [ 0 ] = { } loop = 1", 60.0f, 10.0f, 0, 0.0f, true},
		readerCase_s{"edges [ 3 ] = { { } { } { } } whiteColor = { 0.5 0 0 }", 60.0f, 10.0f, 3, 127.5f, false},
		// An unknown word is skipped with what follows it, one token at a time.
		readerCase_s{"sparkle = 4 totalTime = 9", 9.0f, 10.0f, 0, 0.0f, false},
		// A later block writes into the same record.
		readerCase_s{"totalTime = 2 } trail { timeToFadeOut = 3", 2.0f, 3.0f, 0, 0.0f, false}));

// Points are taken as written, while all four colour parts, alpha included, are multiplied by 255,
// so 0.5 becomes 127.5. A point the template does not name stays at zero.
TEST_F(Trails, TemplatesKeepThePointsAndScaleTheColours) {
	const trailInfo_s* info = trails.Load(zoxStr(
		Definition("edges [ 2 ] = { { point1 = { 1 2 3 } color1 = { 1 0.5 0 1 } } { point2 = { -1 0 4 } "
				   "color2 = { 0 0 1 0.5 } } }")
			.c_str()));
	ASSERT_EQ(info->edges.Length(), 2u);
	EXPECT_EQ(info->edges[0].point1, zoxVec3(1, 2, 3));
	EXPECT_EQ(info->edges[0].color1, zoxVec4(255, 127.5f, 0, 255));
	EXPECT_EQ(info->edges[0].point2, zoxVec3());
	EXPECT_EQ(info->edges[1].point2, zoxVec3(-1, 0, 4));
	EXPECT_EQ(info->edges[1].color2, zoxVec4(0, 0, 255, 127.5f));
}

TEST_F(Trails, AMissingEqualsSignIsAParserErrorNamingItsLine) {
	files.Set("trails/bad.trl", "trail {\n  totalTime = 4\n  edgeTime 3\n}\n");
	zoxParserAutoRelease parser;
	// Makes the parser throw on an error, which the catch below needs in order to read the
	// message.
	parser->SetExceptionMode(true);
	zoxLexer* lexer = parser->Open("trails/bad.trl", nullptr);
	ASSERT_NE(lexer, nullptr);
	// ParseTrailFile reports textures through a listener instead of loading them itself, so the
	// reader can run here without a renderer. This one ignores them.
	struct silent_s final : trailFileListener {
		void Texture(const char*, int32_t, trailInfo_s&) override {}
	} listener;
	trailInfo_s info;
	try {
		ParseTrailFile(*lexer, info, listener);
		FAIL() << "the missing \"=\" went unnoticed";
	} catch (const zoxException& error) {
		EXPECT_NE(std::string(error.GetMessage()).find("line = 3"), std::string::npos) << error.GetMessage();
	}
	// A record whose reading was cut short by the exception must not pass for a loaded one, even
	// though an earlier key in the block was well formed.
	EXPECT_FALSE(info.loaded);
}

// A failed load is remembered like a good one. The file appears after the first request, yet the
// second returns the same record, still unloaded and empty, so a missing definition costs one file
// lookup and not one per spawn.
TEST_F(Trails, ADefinitionIsReadOnceEvenWhenItsFileIsMissing) {
	trailInfo_s* missing = trails.Load(zoxStr("trails/none.trl"));
	EXPECT_FALSE(missing->loaded);
	EXPECT_TRUE(missing->edges.IsEmpty());
	files.Set("trails/none.trl", "trail { edges [ 1 ] = { { } } }");
	EXPECT_EQ(trails.Load(zoxStr("trails/none.trl")), missing);
	EXPECT_FALSE(missing->loaded);
}

// Edges ------------------------------------------------------------------------------

struct texCase_s {
	int textureType;
	// Expected coordinate of edge i: the spawn lays two at the start, then
	// one each tick 10 units on.
	float expected[6];
};

class TrailTexture : public Trails, public ::testing::WithParamInterface<texCase_s> {};

// Stretched coordinates divide the length so far by the whole length, tiled ones divide it by 200.
// With 40 units laid, the edge at 10 gets 10 / 40 = 0.25 stretched and 10 / 200 = 0.05 tiled, and
// the newest gets 1 or 0.2.
TEST_P(TrailTexture, StretchedRunsFromOldestToNewestTiledGrowsByLengthOver200) {
	const texCase_s& c = GetParam();
	// An edge time of 50 outlasts the few ticks flown, so no edge is dropped and the count is the
	// spawn's two plus four.
	zoxParticle* particle =
		Spawn(Definition("edgeTime = 50 textureType = " + std::to_string(c.textureType) + " edges [ 2 ] = { { } { } }"));
	ASSERT_NE(particle, nullptr);
	zoxTrail* trail = FirstTrail(particle);
	ASSERT_NE(trail, nullptr);
	Fly(particle, zoxVec3(10, 0, 0), 4);
	const std::vector<zoxTrailEdge*> edges = Edges(*trail);
	ASSERT_EQ(edges.size(), 6u);
	for (size_t i = 0; i < edges.size(); ++i) {
		EXPECT_NEAR(edges[i]->m_texCoord, c.expected[i], 1e-3f) << "edge " << i;
	}
	// Lengths come from the fast square root.
	EXPECT_NEAR(trail->m_totalLength, 40.0f, 0.1f);
}

// Types 0 and 2 expect the same stretched coordinates; only type 1 tiles.
INSTANTIATE_TEST_SUITE_P(Types, TrailTexture,
	::testing::Values(texCase_s{0, {0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
		texCase_s{2, {0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, texCase_s{1, {0.0f, 0.0f, 0.05f, 0.1f, 0.15f, 0.2f}}));

// The total time of 500 is far beyond the loop's 100 ticks, so the trail can end only through its
// edges running out, each having an edge time of 6.
TEST_F(Trails, ATrailWhoseParticleDiedLivesOnUntilItsLastEdgeIsSpent) {
	zoxParticle* particle = Spawn(Definition("totalTime = 500 edgeTime = 6 edges [ 2 ] = { { } { } }"));
	ASSERT_NE(particle, nullptr);
	zoxTrail* trail = FirstTrail(particle);
	Fly(particle, zoxVec3(0, 5, 0), 3);
	particle->Remove();
	trails.UpdateTrails();
	EXPECT_NE(trail->m_flags & zoxTrail::FLAG_OWNER_REMOVED, 0) << "the removal was not noticed";
	// Kept across the loop because only the trails' tick runs there. Without an object update,
	// removed edges and the trail itself stay in place and can still be read after their removal
	// is requested.
	const zoxTrailEdge* newest = trail->Newest();
	for (int ticks = 0; !trail->RemoveRequested() && ticks < 100; ++ticks) {
		trails.UpdateTrails();
		if (trail->RemoveRequested()) {
			EXPECT_LE(newest->m_age, zoxTrail::SPENT_AGE) << "removed before its newest edge was spent";
		} else {
			EXPECT_TRUE(trail->EdgeCount() > 0);
		}
	}
	EXPECT_TRUE(trail->RemoveRequested());
	EXPECT_EQ(trail->m_pOwner.Get(), nullptr) << "the removed trail still holds its particle";
}

TEST_F(Trails, AnOwnerThatIsNoParticleLeadsItsTrailWhichLetsItGoOnceItIsGone) {
	TrailBeacon* beacon = new TrailBeacon();
	beacon->m_vOrigin = zoxVec3(0, 0, 40);
	zoxTrail* trail =
		trails.SpawnOnOwner(zoxStr(Definition("totalTime = 500 edgeTime = 6 edges [ 2 ] = { { } { } }").c_str()), beacon);
	ASSERT_NE(trail, nullptr);
	ASSERT_FALSE(beacon->hung.IsListEmpty());
	EXPECT_EQ(beacon->hung.NextNode()->Owner(), trail) << "the trail hangs on its owner";
	EXPECT_EQ(trail->m_pOwner.Get(), beacon);
	// The trail's reference and its first edge's target.
	const int32_t held = beacon->GetRefCount();
	for (int i = 0; i < 3; ++i) {
		// The travel is along y but the beacon reports x as its heading, so the matrix check after
		// the loop tells the two apart.
		beacon->m_vOrigin += zoxVec3(0, 5, 0);
		trails.UpdateTrails();
		EXPECT_EQ(trail->Newest()->m_vOrigin, beacon->m_vOrigin) << "tick " << i;
	}
	// Laid across the owner's heading.
	const zoxVec3 heading = trail->Newest()->m_matrix.GetRow(1);
	EXPECT_GT(heading.x, 0.0f);
	EXPECT_EQ(heading.y, 0.0f);
	EXPECT_EQ(heading.z, 0.0f);
	beacon->Remove();
	trails.UpdateTrails();
	EXPECT_NE(trail->m_flags & zoxTrail::FLAG_OWNER_REMOVED, 0) << "the removal was not noticed";
	// Counted after the tick that noticed the removal. From here on edges may only be spent, so
	// the count can fall but not rise.
	const uint32_t laid = trail->EdgeCount();
	for (int ticks = 0; !trail->RemoveRequested() && ticks < 100; ++ticks) {
		trails.UpdateTrails();
		EXPECT_LE(trail->EdgeCount(), laid) << "an edge laid after the owner went";
	}
	EXPECT_TRUE(trail->RemoveRequested());
	EXPECT_EQ(trail->m_pOwner.Get(), nullptr);
	EXPECT_EQ(beacon->GetRefCount(), held - 1) << "the ended trail still holds its owner";
}

// The saved trail names its owner by object id alone. The same bytes are loaded twice with a
// different object registered under that id: the beacon itself, then an edge, which is a game
// object but does not implement zoxTrailOwner. The second must leave the owner empty and count as
// one unresolved reference.
TEST_F(Trails, ATrailsSavedOwnerComesBackOnlyOnAnObjectThatIsAnOwner) {
	TrailBeacon* beacon = new TrailBeacon();
	zoxTrail* trail =
		trails.SpawnOnOwner(zoxStr(Definition("totalTime = 500 edgeTime = 6 edges [ 2 ] = { { } { } }").c_str()), beacon);
	ASSERT_NE(trail, nullptr);
	zoxArchive archive;
	archive.Init();
	trail->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	const std::vector<unsigned char> saved(data, data + size);
	const int32_t ownerId = beacon->ObjectId();

	const struct {
		const char* name;
		// What the load's table holds under the owner's id.
		zoxGameObject* loaded;
		int32_t unresolved;
		zoxTrailOwner* owner;
	} rows[] = {
		{"the owner", beacon, 0, beacon},
		{"a game object that is no owner", trail->Newest(), 1, nullptr},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		// Each row starts from an empty table, since the previous row's object was filed under the
		// same id.
		zoxSaveManager::ClearObjects();
		trails.ClearTrailListHashMaps();
		zoxSaveManager::AddObject(ownerId, row.loaded);
		// Taken afresh for each row, because the trail loaded by the previous row may have changed
		// the beacon's count.
		const int32_t references = beacon->GetRefCount();
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(saved.data(), saved.size(), reader), ARCHIVE_OK);
		zoxTrail* back = static_cast<zoxTrail*>(zoxTrail::Create());
		back->Deserialize(reader);
		// Owners are bound here and not while reading, so the table must be filled before this
		// call. The result is the number of references that found no fitting object.
		EXPECT_EQ(zoxSaveManager::ResolveReferences(), row.unresolved);
		EXPECT_EQ(back->m_pOwner.Get(), row.owner);
		EXPECT_EQ(beacon->GetRefCount(), references + (row.owner != nullptr ? 1 : 0));
		back->Remove();
	}
	beacon->Remove();
}

// The trail's life overrides that of its edges. With a total time of 3, the spawn's own tick and
// one flown tick leave it alive, and the third ends it while the edges, with a time of 50, are
// still fresh.
TEST_F(Trails, ATrailWhoseLifeEndsSpendsAndDropsEveryEdgeAtOnce) {
	zoxParticle* particle = Spawn(Definition("totalTime = 3 edgeTime = 50"));
	zoxTrail* trail = FirstTrail(particle);
	Fly(particle, zoxVec3(0, 5, 0), 1);
	ASSERT_FALSE(trail->RemoveRequested());
	// Copied out beforehand because the trail's list is empty once it ends, while the edges still
	// have to be asked whether they were told to go.
	const std::vector<zoxTrailEdge*> edges = Edges(*trail);
	for (const zoxTrailEdge* edge : edges) {
		EXPECT_GT(edge->m_age, 0.0f);
	}
	Fly(particle, zoxVec3(0, 5, 0), 1);
	EXPECT_TRUE(trail->RemoveRequested());
	EXPECT_EQ(trail->EdgeCount(), 0u);
	for (const zoxTrailEdge* edge : edges) {
		EXPECT_TRUE(edge->RemoveRequested());
	}
}

struct shareCase_s {
	// Trail ticks between the two spawns; the first spawn's own update
	// counts as the first idle tick.
	int ticksBetween;
	bool shared;
};

class TrailSharing : public Trails, public ::testing::WithParamInterface<shareCase_s> {};

TEST_P(TrailSharing, ForwardPropagatingProjectilesOfOneOwnerShareATrailUpToEightIdleTicks) {
	const shareCase_s& c = GetParam();
	const std::string definition = Definition("totalTime = 100 edgeTime = 20 edges [ 2 ] = { { } { } }");
	// One file, so both particles carry the same entry.
	zoxParticle* first = Spawn(definition, "bForwardPropSwoosh = 1");
	// Spawn has already moved the counter on, so m_next - 1 names the file it just wrote.
	const std::string path = "particles/t" + std::to_string(m_next - 1);
	for (int i = 0; i < c.ticksBetween; ++i) {
		trails.UpdateTrails();
	}
	zoxParticle* second = particles.SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(), zoxVec3(0, 50, 0),
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	zoxTrail* trail = FirstTrail(first);
	ASSERT_NE(trail, nullptr);
	EXPECT_EQ(trails.LiveCount(), c.shared ? 1u : 2u);
	EXPECT_EQ(FirstTrail(second) == nullptr, c.shared) << "a joined trail stays on its first particle";
	// A forward-propagating trail gets one edge per particle and not one per tick: two when
	// shared, and still one when left alone after eight ticks.
	EXPECT_EQ(trail->EdgeCount(), c.shared ? 2u : 1u);
	if (c.shared) {
		EXPECT_EQ(trail->Newest()->GetTarget(), second) << "the new edge follows the new particle";
	}
}

// With the spawn's own update counted, 7 ticks between make 8 idle ones and the trail is still
// joined; 8 make 9 and the second particle starts its own.
INSTANTIATE_TEST_SUITE_P(Ticks, TrailSharing,
	::testing::Values(shareCase_s{0, true}, shareCase_s{7, true}, shareCase_s{8, false}));

TEST_F(Trails, RemovedTrailsAndEdgesWaitInThePoolsAndComeBackFromThem) {
	zoxParticle* particle = Spawn(Definition("totalTime = 4 edgeTime = 2 edges [ 2 ] = { { } { } }"));
	zoxTrail* trail = FirstTrail(particle);
	Fly(particle, zoxVec3(0, 5, 0), 12);
	ASSERT_TRUE(trail->RemoveRequested());
	// Measured after the trail has asked to go but before an object update, so the growth checked
	// below comes from the updates returning objects to the pools.
	const uint32_t trailsBefore = g_cTrailPool.Length();
	const uint32_t edgesBefore = g_cTrailEdgePool.Length();
	game.UpdateGameObjects();
	game.UpdateGameObjects();
	EXPECT_EQ(g_cTrailPool.Length(), trailsBefore + 1);
	EXPECT_GT(g_cTrailEdgePool.Length(), edgesBefore);
	EXPECT_EQ(StatTrailPoolFree().GetValue(), static_cast<int32_t>(g_cTrailPool.Length()));
	EXPECT_EQ(StatTrailEdgePoolFree().GetValue(), static_cast<int32_t>(g_cTrailEdgePool.Length()));
	EXPECT_EQ(StatTrailPoolSize().GetValue(), static_cast<int32_t>(g_cTrailPool.Capacity()));
	EXPECT_GE(StatTrailEdgePoolSize().GetValue(), 128);

	zoxParticle* next = Spawn(Definition("edges [ 1 ] = { { } }"));
	// Pointer equality shows that the very object came back. A reused trail must have its removal
	// request cleared and start with only the new spawn's edges, which the checks below cover.
	EXPECT_EQ(FirstTrail(next), trail) << "the pooled trail was not reused";
	EXPECT_EQ(g_cTrailPool.Length(), trailsBefore);
	EXPECT_FALSE(trail->RemoveRequested());
	EXPECT_EQ(trail->EdgeCount(), 2u) << "the spawn lays the first edge and the first tick's";
}

// ForwardPropagate moves each edge to its particle, resets the edge's age and the trail's life,
// and measures the length again. With the particles at 100 and 160 the length is 60, though ten
// ticks of ageing went by first.
TEST_F(Trails, ForwardPropagatingEdgesFollowTheirParticlesAndKeepTheTrailAlive) {
	const std::string definition = Definition("totalTime = 50 edgeTime = 20 edges [ 2 ] = { { } { } }");
	zoxParticle* first = Spawn(definition, "bForwardPropSwoosh = 1");
	const std::string path = "particles/t" + std::to_string(m_next - 1);
	zoxParticle* second = particles.SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(), zoxVec3(0, 30, 0),
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	zoxTrail* trail = FirstTrail(first);
	ASSERT_EQ(trail->EdgeCount(), 2u);
	for (int i = 0; i < 10; ++i) {
		trails.UpdateTrails();
	}
	first->m_vOrigin = zoxVec3(0, 100, 0);
	second->m_vOrigin = zoxVec3(0, 160, 0);
	trail->ForwardPropagate();
	EXPECT_EQ(trail->Oldest()->m_vOrigin, first->m_vOrigin);
	EXPECT_EQ(trail->Newest()->m_vOrigin, second->m_vOrigin);
	EXPECT_EQ(trail->Newest()->m_age, 20.0f) << "an edge stays fresh while its particle lives";
	EXPECT_EQ(trail->m_life, 50.0f);
	EXPECT_NEAR(trail->m_totalLength, 60.0f, 0.1f);
	// A removed particle lets its edge go.
	second->Remove();
	trail->ForwardPropagate();
	EXPECT_EQ(trail->Newest()->GetTarget(), nullptr);
	// The released edge stays where its particle was last seen, so the ribbon does not jump when a
	// particle goes.
	EXPECT_EQ(trail->Newest()->m_vOrigin, zoxVec3(0, 160, 0));
}

// Nothing draws (a headless game, a server): the game tick alone ages the
// trails, so a spent particle and its trail are let go in their own time,
// a forward-propagating edge's hold on its particle too.
TEST_F(Trails, WithNothingDrawingTheTickAloneLetsSpentParticlesAndTheirTrailsGo) {
	const struct {
		const char* name;
		const char* entry;
	} cases[] = {{"plain", ""}, {"forward-propagating", "bForwardPropSwoosh = 1"}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string definition = Definition("totalTime = 40 edgeTime = 12 edges [ 2 ] = { { } { } }");
		// The repeated frames key replaces the 1000 that Spawn writes; with 1000 the particle
		// would still be alive when the loop gives up at 400 ticks.
		zoxParticle* particle = Spawn(definition, std::string("bProjectile = 1 frames = 20 ") + c.entry);
		ASSERT_NE(particle, nullptr);
		ASSERT_NE(FirstTrail(particle), nullptr);
		int ticks = 0;
		// Ends as soon as neither manager has anything live. The limit turns a reference that is
		// never let go into a failed count instead of an endless loop.
		for (; ticks < 400 && (particles.LiveCount() > 0 || trails.LiveCount() > 0); ++ticks) {
			game.UpdateGameObjects();
			trails.UpdateTrails();
		}
		EXPECT_EQ(particles.LiveCount(), 0) << "after " << ticks << " ticks";
		EXPECT_EQ(trails.LiveCount(), 0u) << "after " << ticks << " ticks";
		EXPECT_GT(ticks, 20) << "the particle lived its frames";
	}
}

// The path runs along y, so jitter may show only in x and z. Up to 16 on each of those axes gives
// at most 16 times the square root of 2, about 22.6, which is the limit on the offset's length.
TEST_F(Trails, LightningJittersEachEdgeSidewaysWithinSixteenUnits) {
	struct case_s {
		const char* definition;
		bool jitters;
	};
	const case_s cases[] = {
		{"lightning = 1 edgeTime = 50 edges [ 2 ] = { { } { } }", true},
		{"lightning = 0 edgeTime = 50 edges [ 2 ] = { { } { } }", false},
	};
	for (const case_s& c : cases) {
		zoxParticle* particle = Spawn(Definition(c.definition));
		zoxTrail* trail = FirstTrail(particle);
		float largest = 0.0f;
		for (int i = 0; i < 20; ++i) {
			particle->m_vOrigin += zoxVec3(0, 20, 0);
			trails.UpdateTrails();
			const zoxVec3 off = trail->Newest()->m_vOrigin - particle->m_vOrigin;
			EXPECT_NEAR(off.y, 0.0f, 1e-3f) << "jitter runs across the path, not along it";
			// A single random offset may happen to be tiny, so the largest of twenty is what
			// decides whether the trail jitters.
			largest = std::max(largest, off.Unit());
			EXPECT_LE(off.Unit(), 16.0f * 1.4143f);
		}
		EXPECT_EQ(largest > 0.5f, c.jitters) << c.definition;
	}
}

// Saving -----------------------------------------------------------------------------

std::vector<unsigned char> Bytes(zoxArchive& archive) {
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	// Copies the bytes, so the result stays usable after the archive is gone; the saving loop
	// below destroys its archive on each pass.
	return std::vector<unsigned char>(data, data + size);
}

TEST_F(Trails, ASavedTrailComesBackOnItsParticleWithItsEdges) {
	zoxParticle* particle = Spawn(Definition("totalTime = 300 edgeTime = 40 edges [ 2 ] = { { } { } }"));
	zoxTrail* trail = FirstTrail(particle);
	Fly(particle, zoxVec3(3, 0, 0), 5);
	const std::vector<zoxTrailEdge*> edges = Edges(*trail);
	ASSERT_EQ(edges.size(), 7u);

	// Every object as the game's list saves it, then the manager's chunk.
	std::vector<std::vector<unsigned char>> saved;
	// The position in this list tells the loading loop which class to create: 0 is the particle, 1
	// the trail and the rest are edges, oldest first.
	std::vector<zoxGameObject*> objects = {particle, trail};
	objects.insert(objects.end(), edges.begin(), edges.end());
	for (zoxGameObject* object : objects) {
		zoxArchive archive;
		archive.Init();
		object->Serialize(archive);
		saved.push_back(Bytes(archive));
	}
	zoxArchive managerChunk;
	managerChunk.Init();
	trails.Serialize(managerChunk);
	std::vector<unsigned char> managerBytes = Bytes(managerChunk);
	// Life, length, matrix and name are copied by value, because the originals are about to be
	// removed and may be handed out again by the pools during the load.
	const float life = trail->m_life;
	const float length = trail->m_totalLength;
	const zoxMatrix newestMatrix = edges.back()->m_matrix;
	const std::string name = trail->m_pInfo->name.c_str();

	particles.KillAll();
	for (int i = 0; i < 3; ++i) {
		game.UpdateGameObjects();
	}
	ASSERT_EQ(trails.LiveCount(), 0u);

	trails.ClearTrailListHashMaps();
	std::vector<zoxGameObject*> back;
	for (size_t i = 0; i < saved.size(); ++i) {
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(saved[i].data(), saved[i].size(), reader), ARCHIVE_OK);
		zoxGameObject* object = static_cast<zoxGameObject*>(
			i == 0 ? zoxParticle::Create() : (i == 1 ? zoxTrail::Create() : zoxTrailEdge::Create()));
		object->Deserialize(reader);
		back.push_back(object);
	}
	// Waits until all objects are back, since a reference may name one that is read later, as the
	// trail names its edges' objects or the particle its trail. Zero means that every saved id was
	// matched.
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0);
	zoxArchive managerReader;
	ASSERT_EQ(zoxArchive::OpenCopy(managerBytes.data(), managerBytes.size(), managerReader), ARCHIVE_OK);
	// The manager's chunk is read once the objects exist and before the table of ids is cleared,
	// because its entries name trails by object id.
	trails.Deserialize(managerReader);
	particles.ProcessLateLinkList();
	zoxSaveManager::ClearObjects();

	zoxParticle* restored = static_cast<zoxParticle*>(back[0]);
	zoxTrail* restoredTrail = static_cast<zoxTrail*>(back[1]);
	EXPECT_EQ(FirstTrail(restored), restoredTrail);
	EXPECT_EQ(restoredTrail->m_pOwner.Get(), restored);
	EXPECT_EQ(trails.LiveCount(), 1u);
	EXPECT_STREQ(restoredTrail->m_pInfo->name.c_str(), name.c_str());
	EXPECT_EQ(restoredTrail->m_life, life);
	EXPECT_EQ(restoredTrail->m_totalLength, length);
	const std::vector<zoxTrailEdge*> restoredEdges = Edges(*restoredTrail);
	ASSERT_EQ(restoredEdges.size(), edges.size());
	for (size_t i = 0; i < restoredEdges.size(); ++i) {
		EXPECT_EQ(restoredEdges[i], back[2 + i]) << "edge " << i << " out of order";
	}
	EXPECT_EQ(restoredEdges.back()->m_matrix, newestMatrix);
	// A restored edge must draw at its real age at once, with no blend from a value left by the
	// object's earlier use.
	EXPECT_EQ(restoredEdges.back()->DisplayAge(), restoredEdges.back()->m_age);
	// The restored trail goes on laying edges behind its particle.
	Fly(restored, zoxVec3(3, 0, 0), 1);
	EXPECT_EQ(restoredTrail->EdgeCount(), edges.size() + 1);
}

// An entry is filed under its owner's object id but also remembers which particle it was made for.
// A different particle that turns up with the same id must not inherit the trails; they are
// removed and the mismatch is printed.
TEST_F(Trails, AnEntryOfAnotherParticleUnderTheSameIdIsReportedAndItsTrailsRemoved) {
	zoxParticle* particle = Spawn(Definition("edges [ 1 ] = { { } }"));
	zoxParticle* stranger = Spawn(Definition("edges [ 1 ] = { { } }"));
	zoxTrail* trail = FirstTrail(stranger);
	// The archive below holds nothing but the trail's id, so the trail has to be registered for
	// that id to lead back to it.
	zoxSaveManager::AddObject(trail->ObjectId(), trail);
	zoxArchive ids;
	ids.Init();
	ids.AddValue(trail->ObjectId());
	zoxArchive reader;
	std::vector<unsigned char> bytes = Bytes(ids);
	ASSERT_EQ(zoxArchive::OpenCopy(bytes.data(), bytes.size(), reader), ARCHIVE_OK);
	trails.ClearTrailListHashMaps();
	trails.AddOwnerTrailListForDeserialization(stranger, reader);
	// A later object carrying the stranger's id meets its entry.
	const int32_t strangerId = stranger->m_iObjectId;
	const int32_t ownId = particle->m_iObjectId;
	// Borrows the stranger's id for just the one call and puts its own back before the checks, so
	// that the cleanup sees both particles under their proper ids.
	particle->m_iObjectId = strangerId;
	fake.app.printed.clear();
	trails.RestoreTrailLinksToOwner(particle);
	particle->m_iObjectId = ownId;
	EXPECT_TRUE(trail->RemoveRequested());
	EXPECT_NE(fake.app.printed.find("(objectID " + std::to_string(strangerId) + ") does not have a matching owner"),
		std::string::npos)
		<< fake.app.printed;
}

// Drawing ----------------------------------------------------------------------------

class TrailDrawing : public Trails {
protected:
	TrailDrawing() {
		// The command list is global and may have been initialised by an earlier test, so it is
		// set up only once.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		// Behind the origin, looking along +y at it.
		view.SetWidthHeight(320, 240);
		view.SetFOV(90.0f);
		view.m_vOrigin = zoxVec3(0, -400, 0);
		view.SetupMatrices();
		// Clip planes come from the view set up above, so this goes last; the sphere test in the
		// drawing cases depends on them.
		view.MakeClipPlanes();
	}
	// The nodes DrawTrails appends for the particles' trails.
	int Draw(std::initializer_list<zoxParticle*> drawn) {
		// Holds pointers to the particles' own list heads, not copies, so the particles must stay
		// in place until DrawTrails returns.
		zoxTrailRenderer::trailLists_t lists;
		for (zoxParticle* particle : drawn) {
			*lists.GetNewItem() = &particle->m_trails;
		}
		zoxTrailRenderer::commandList_t commands;
		zoxTrailRenderer::DrawTrails(view, lists, commands);
		int count = 0;
		commands.ForEach([&](zoxRenderCommandBase*) { ++count; });
		return count;
	}

	zoxRenderView view;
};

struct drawCase_s {
	const char* name;
	const char* templates;
	int edges;
	bool spentMiddle;
	bool ownerRemoved;
	// View state and closing, trail set-up, 2N vertices, N-1 quads (one
	// more with loop), one draw.
	int nodes;
};

class TrailDrawCommands : public TrailDrawing, public ::testing::WithParamInterface<drawCase_s> {};

TEST_P(TrailDrawCommands, RecordOneSetupTwoRingsTheirQuadsAndOneDrawPerPair) {
	const drawCase_s& c = GetParam();
	zoxParticle* particle =
		Spawn(Definition(std::string("totalTime = 100 edgeTime = 20 startScale = 10 endScale = 10 ") + c.templates));
	ASSERT_NE(particle, nullptr);
	ASSERT_TRUE(view.TestSphere(particle->m_vOrigin, 1.0f)) << "the view does not see the particle";
	zoxTrail* trail = FirstTrail(particle);
	ASSERT_EQ(trail->EdgeCount(), 2u);
	if (c.edges == 1) {
		// Remove alone only asks for the edge to go, so it is also unlinked by hand to leave the
		// trail with a single edge now.
		zoxTrailEdge* oldest = trail->Oldest();
		oldest->Remove();
		oldest->m_link.Remove();
	}
	if (c.spentMiddle) {
		// Three edges, the middle one spent: the walk stops at it.
		Fly(particle, zoxVec3(0, 10, 0), 1);
		zoxTrailEdge* middle = trail->Previous(trail->Newest());
		middle->m_age = 0.0f;
		// The drawn age is interpolated separately, so it is reset along with the age; otherwise
		// the edge could still count as unspent when drawn.
		middle->m_ageInterpolant.Reset();
	}
	if (c.ownerRemoved) {
		particle->Remove();
	}
	EXPECT_EQ(Draw({particle}), c.nodes);
}

// For "three", two edges of three templates make 6 vertices and 2 quads: 2 + 1 + 6 + 2 + 1 = 12
// nodes. Loop adds the quad from the last template to the first, 13. One template has vertices but
// nothing to join, 6. A single edge or a removed owner leaves just the 2 view nodes.
INSTANTIATE_TEST_SUITE_P(Trails, TrailDrawCommands,
	::testing::Values(drawCase_s{"three", "edges [ 3 ] = { { } { } { } }", 2, false, false, 2 + 1 + 6 + 2 + 1},
		drawCase_s{"loop", "loop = 1 edges [ 3 ] = { { } { } { } }", 2, false, false, 2 + 1 + 6 + 3 + 1},
		drawCase_s{"one template", "edges [ 1 ] = { { } }", 2, false, false, 2 + 1 + 2 + 0 + 1},
		drawCase_s{"no templates", "edges [ 0 ] = { }", 2, false, false, 2 + 1},
		drawCase_s{"one edge", "edges [ 2 ] = { { } { } }", 1, false, false, 2},
		drawCase_s{"spent middle", "edges [ 2 ] = { { } { } }", 3, true, false, 2 + 1},
		drawCase_s{"owner removed", "edges [ 2 ] = { { } { } }", 2, false, true, 2}),
	[](const ::testing::TestParamInfo<drawCase_s>& info) {
		// Test names may hold only letters, digits and underscores, so the spaces in the case
		// names are replaced.
		std::string name = info.param.name;
		for (char& c : name) {
			c = c == ' ' ? '_' : c;
		}
		return name;
	});

TEST_F(TrailDrawing, TheNewestEdgeSitsAtTheParticlesDrawnOriginBetweenTicks) {
	zoxParticle* particle = Spawn(Definition("edgeTime = 20 edges [ 2 ] = { { } { } }"));
	Fly(particle, zoxVec3(0, 10, 0), 2);
	// Stores the position before the step, so that interpolating by 0.5 yields a drawn origin
	// between the saved and the new one. The newest edge must follow that point or the ribbon
	// would come loose from the particle between ticks; the older edges stay put.
	particle->m_originInterp.SaveValue();
	particle->m_vOrigin += zoxVec3(8, 0, 0);
	particle->m_originInterp.Interpolate(0.5f);
	const zoxVec3 drawn = particle->GetDrawOrigin();
	ASSERT_NE(drawn, particle->m_vOrigin);
	Draw({particle});
	const zoxTrail* trail = FirstTrail(particle);
	EXPECT_EQ(trail->Newest()->m_matrix.GetTranslation(), drawn);
	EXPECT_NE(trail->Oldest()->m_matrix.GetTranslation(), drawn);
}

TEST_F(TrailDrawing, ScreenAlignedEdgesFaceTheEyeAndKeepTheirScale) {
	zoxParticle* particle = Spawn(Definition("edgeTime = 20 edges [ 2 ] = { { } { } }"), "bScreenAlignSwoosh = 1");
	Fly(particle, zoxVec3(0, 0, 10), 3);
	zoxTrail* trail = FirstTrail(particle);
	ASSERT_NE(trail->m_flags & zoxTrail::FLAG_SCREEN_ALIGNED, 0);
	Draw({particle});
	// The edge before the newest, because the newest one is moved to the particle's drawn origin
	// when drawing.
	const zoxTrailEdge* edge = trail->Previous(trail->Newest());
	// Runs from the eye to the edge, and the third axis is expected to point the same way. Its
	// length carries the scale, so it is divided out before comparing directions.
	const zoxVec3 toEye = (edge->m_vOrigin - view.m_vOrigin).Normalize();
	const zoxVec3 facing = edge->m_matrix.GetRow(2);
	EXPECT_NEAR(facing.Unit(), edge->m_vScale.z, 1e-3f);
	EXPECT_NEAR(facing.Dot(toEye) / facing.Unit(), 1.0f, 1e-2f) << "the edge's third axis does not point from the eye";
	EXPECT_NEAR(edge->m_matrix.GetRow(0).Dot(toEye), 0.0f, 1e-3f);
	EXPECT_EQ(edge->m_matrix.GetTranslation(), edge->m_vOrigin);
}

}
