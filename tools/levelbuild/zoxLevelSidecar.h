#pragma once
/*
  The level sidecar ("<name>.lvl"): what the OBJ cannot say about a level,
  one statement a line, "#" to the end of a line a comment:

    keyword [positional...] [key=value...]

  Values: numbers, vectors "x,y,z" (engine axes, OBJ units), colours
  "r,g,b[,a]" (0-255), names [A-Za-z_][A-Za-z0-9_]*, quoted strings.
  Unknown keywords and keys, and missing required keys, are errors naming
  the line and the key; nothing is defaulted that could hide a mistake.

    level NAME
    title [LANG] "text"
    desc [LANG] "text"...                    (repeatable; lines joined by ~)
                                             (LANG fr, de, it or es: the
                                             language copy in LANG/)
    start pos=x,y,z fwd=x,y,z up=x,y,z       (at least one)
    group NAME [ambient=r,g,b[,a]] [up=x,y,z] [color=r,g,b[,a]]
    material NAME alpha=A | detail | clip
    texture FILE KIND [key=value...]         (drawn when FILE is missing)
    node NAME pos=x,y,z [mask=M] [flags=F] [value=V] [group=G]
                                             (path nodes, numbered in order)
    link A B [C...]                          (joins each pair along the chain, both ways)
    camera NAME pos=x,y,z dir=x,y,z up=x,y,z [group=G]

  The level's entities and logic (zoxLevelSidecarEntities.cpp), each with
  an optional group= naming its room; times in seconds:

    restart pos= fwd= up=
    pickup NAME type=ID pos= [gen=load|delay:S|event] [regen=0|1|2] [life=S] [mod=M]
    enemy NAME type=ID pos= fwd= up= [gen=load|delay:S|event] [mask=M] [drop=TYPE]
         [leader=ENEMY] [mod=M]              (numbered in order: the logic's enemy N)
    area NAME sphere pos= r= | box min= max= [enter= inside= leave= shoot=
         enemy_enter= enemy_inside= enemy_leave= enemy_shoot= (mods)
         filter0= filter1= enemy_filter0= enemy_filter1=] [start=on|off|delay:S]
    var NAME INITIAL
    mod NAME VAR OP VALUE [delay=S] [then=M]     (OP as the trigger dump
                                                  writes it: = =/ += -= ...)
    when VAR CMP VALUE [and VAR CMP VALUE...] : EVENT [; EVENT...]
                                                 (CMP: == != < > <= >= |== &==)
    message NAME "text" [once]
    message NAME LANG "text"                 (the message's text in the
                                             language copy; a language
                                             used once needs its title,
                                             description and every message)
    door NAME model=F.cob pos= fwd= up= [locked] [key=TYPE] [touch] [shot]
         [other_touch] [other_shot] [sound=N] [opened=M closed=M shotmod=M touched=M]
    scenery NAME kind=static|loop|multistep|oneoff|sequence model=F.cob pos= fwd= up=
         [start=on|off|delay:S] [shotmod=M touched=M endmod=M] [explode]
         [touch] [shot] [other_touch] [other_shot] [steps=N] [speed=S]
    light NAME fixed|pulse|flicker|spot pos= radius= color=r,g,b
         [start=on|off|delay:S] [fade=in,out] [pulses=on,off] [times=on,hold,off,pause]
         [chances=off,on] [least=on,off] [dir= axis= cone=DEG period=S]
    teleporter NAME pos= fwd= up= half= to=T[,T...] [start=on|off]
    goal NAME pos= half=x,y,z [fwd= up=] [sparkle=x,y,z]
                                             (a team base of the flag games: a box;
                                              the game gives it to a team in play;
                                              sparkle: the box its sparkles fill,
                                              the goal's whole size when not given)
    force NAME push|scalar|shake pos= fwd= up= half= strength=OUTER,INNER range=R
         [extra=A,B] [start=on|off]
    water NAME pos= size=W,D full=H empty=H speed=FILL,DRAIN [damage=D]
         [color=r,g,b,a] [filled=M drained=M]
    spotfx NAME type=N pos= [fwd= up=] [color=r,g,b] [on=S] [off=S]
         [start=on|off|delay:S] [primary=ID] [secondary=ID]
         [sound=FILE] [volume=V] [pitch=P]

  Event verbs (types 0-30 of the logic, in order): pickup P, enemy N,
  opendoor D, closedoor D, lockdoor D, unlockdoor D, startanim S,
  stopanim S, starttexanim N, stoptexanim N, startforce F, stopforce F,
  teleporton T, teleportoff T, waterfill W, waterdrain W, startfx X,
  stopfx X, message M, lighton L, lightoff L, areaon A, areaoff A,
  cameraon C, cameraoff C, nodeon N, nodeoff N, enemyanim E SEQ S,
  levelend, defend D, undefend. Operands name the entity of their kind;
  an enemy may also be given by its number, and texture animations, which
  no line here declares, are given by number.

  Threads: any; pure.
*/
#include "zoxLevelDiagnostics.h"
#include "zoxSidecarWords.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace levelbuild {

using vec3d_t = std::array<double, 3>;
using rgba8_t = std::array<uint8_t, 4>;

struct sidecarStart_s {
	int line = 0;
	vec3d_t pos{}, forward{}, up{};
};

struct sidecarGroup_s {
	int line = 0;
	bool hasAmbient = false, hasUp = false, hasColor = false;
	rgba8_t ambient{160, 160, 160, 255};
	vec3d_t up{0, 0, 1};
	rgba8_t color{0, 0, 0, 255};
};

struct sidecarMaterial_s {
	int line = 0;
	int alpha = 255;
	bool detail = false;
	bool clip = false;
};

struct sidecarTexture_s {
	int line = 0;
	std::string kind;
	std::map<std::string, std::string> keys;
};

struct sidecarNode_s {
	int line = 0;
	std::string name;
	vec3d_t pos{};
	uint32_t mask = 1;
	uint32_t flags = 0;
	uint32_t value = 0;
	// Empty: the room that holds it.
	std::string group;
};

struct sidecarLink_s {
	int line = 0;
	std::vector<std::string> names;
};

struct sidecarCamera_s {
	int line = 0;
	std::string name;
	vec3d_t pos{}, dir{}, up{};
	std::string group;
};

// What every placed entity has.
struct sidecarPlaced_s {
	int line = 0;
	std::string name;
	vec3d_t pos{}, forward{0, 1, 0}, up{0, 0, 1};
	// Empty: the room that holds it.
	std::string group;
};

struct sidecarPickup_s : sidecarPlaced_s {
	uint16_t type = 0;
	uint16_t gen = 0;     // 0 load, 1 delay, 2 event
	double genDelay = 0;  // seconds
	uint16_t regen = 0;
	double life = 0;      // seconds
	std::string mod;
};

struct sidecarEnemy_s : sidecarPlaced_s {
	uint16_t type = 0;    // the "Enemy" block's number
	uint16_t gen = 0;     // 0 at start, 1 after the delay, 2 by event
	double genDelay = 0;  // seconds
	uint32_t mask = 1;    // path-node networks
	int16_t drop = -1;    // pickup type dropped at death
	std::string leader;
	std::string mod;
};

struct sidecarArea_s : sidecarPlaced_s {
	bool box = false;
	double radius = 0;
	vec3d_t min{}, max{};
	// enter, inside, leave, shoot, then the enemy's four.
	std::string mods[8];
	int16_t filters[4] = {0, 0, 0, 0};
	uint16_t enableMode = 0;  // 0 on, 1 after the delay, 2 by event
	double delay = 0;         // seconds
};

struct sidecarVar_s {
	int line = 0;
	std::string name;
	int32_t initial = 0;
};

struct sidecarMod_s {
	int line = 0;
	std::string name;
	std::string var;
	uint32_t op = 0;
	int32_t value = 0;
	double delay = 0;  // seconds
	std::string then;
};

struct sidecarTest_s {
	std::string var;
	uint8_t comparison = 0;
	int32_t value = 0;
};

struct sidecarEvent_s {
	uint8_t type = 0;
	std::vector<std::string> operands;
};

struct sidecarWhen_s {
	int line = 0;
	std::vector<sidecarTest_s> tests;
	std::vector<sidecarEvent_s> events;
};

struct sidecarMessage_s {
	int line = 0;
	std::string name;
	std::string text;
	bool once = false;
	// By language folder ("fr", "de", "it", "es").
	std::map<std::string, std::string> translations;
};

// The language folders the game reads copies of the mission text and the
// messages from, in its language order after English.
const std::vector<std::string>& SidecarLanguages();

// Doors and the other scenery share the level's scenery slots, in file order.
struct sidecarScenery_s : sidecarPlaced_s {
	uint16_t kind = 0;  // 0 static, 1 door, 2 looping, 3 multi-step, 4 one-off, 5 sequences
	std::string model;
	// Door: opened, closed, shot, touched; others: -, -, shot, touched, end.
	std::string mods[5];
	int32_t key = -1;
	uint16_t activate = 0;
	bool locked = false;
	uint16_t sound = 0xFFFF;
	uint16_t startMode = 0;
	double delay = 0;
	bool explode = false;
	uint16_t steps = 1;
	double speed = 1;
};

struct sidecarLight_s : sidecarPlaced_s {
	uint16_t type = 0;  // 0 fixed, 1 pulsing, 2 flickering, 3 spot
	double radius = 0;
	rgba8_t color{255, 255, 255, 255};
	uint16_t startMode = 0;
	double delay = 0;
	uint16_t pulses[2] = {1, 1};
	double times[4] = {1, 1, 1, 1};
	double chances[2] = {0.5, 0.5};
	vec3d_t dir{0, 0, -1}, axis{0, 0, 1};
	double cone = 45;
	double period = 0;
};

struct sidecarTeleporter_s : sidecarPlaced_s {
	vec3d_t half{};
	std::vector<std::string> to;
	uint16_t startState = 0;
};

struct sidecarGoal_s : sidecarPlaced_s {
	vec3d_t half{};
	vec3d_t sparkle{};
	bool hasSparkle = false;
};

struct sidecarForce_s : sidecarPlaced_s {
	uint16_t type = 0;  // 0 push, 1 scalar, 2 view shake
	vec3d_t half{};
	double strength[2] = {0, 0};  // outer, inner
	double range = 0;
	double extra[2] = {0, 0};
	uint16_t startState = 0;
};

struct sidecarWater_s : sidecarPlaced_s {
	double size[2] = {0, 0};  // along x, along y (OBJ units)
	double full = 0, empty = 0;  // heights (OBJ units)
	double speed[2] = {0, 0};    // fill, drain (OBJ units a second)
	int16_t damage = 0;
	rgba8_t color{64, 128, 255, 255};
	std::string filled, drained;
};

struct sidecarSpotFX_s : sidecarPlaced_s {
	uint16_t type = 0;
	rgba8_t color{255, 255, 255, 255};
	double on = 1, off = 0;
	uint16_t start = 0;  // 0 on, 1 after the delay, 2 by event
	double delay = 0;
	int16_t weapons[2] = {-1, -1};  // primary, secondary
	std::string sound;
	double volume = 1, pitch = 0;
};

struct levelSidecar_s {
	std::string level;
	std::string title;
	std::vector<std::string> description;
	// The language copies' titles and descriptions, by language folder.
	std::map<std::string, std::string> titles;
	std::map<std::string, std::vector<std::string>> descriptions;
	std::vector<sidecarStart_s> starts;
	std::map<std::string, sidecarGroup_s> groups;
	std::map<std::string, sidecarMaterial_s> materials;
	std::map<std::string, sidecarTexture_s> textures;
	std::vector<sidecarNode_s> nodes;
	std::vector<sidecarLink_s> links;
	std::vector<sidecarCamera_s> cameras;
	std::vector<sidecarPlaced_s> restarts;
	std::vector<sidecarPickup_s> pickups;
	std::vector<sidecarEnemy_s> enemies;
	std::vector<sidecarArea_s> areas;
	std::vector<sidecarVar_s> vars;
	std::vector<sidecarMod_s> mods;
	std::vector<sidecarWhen_s> whens;
	std::vector<sidecarMessage_s> messages;
	std::vector<sidecarScenery_s> scenery;
	std::vector<sidecarLight_s> lights;
	std::vector<sidecarTeleporter_s> teleporters;
	std::vector<sidecarGoal_s> goals;
	std::vector<sidecarForce_s> forces;
	std::vector<sidecarWater_s> waters;
	std::vector<sidecarSpotFX_s> spotEffects;
};

// One line of the entities and logic into out; false when the keyword is
// none of theirs (the caller reports it). words: the line's raw words,
// comment removed, quotes kept whole.
bool ParseSidecarEntity(const std::string& keyword, const std::vector<sidecarWord_s>& words,
	const std::vector<std::string>& rawWords, int line, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics);
// The line's words split on white space only ("#" ends it), so that
// operators such as "+=" stay whole.
std::vector<std::string> RawSidecarWords(const std::string& line);
// The verb's event type, or -1.
int SidecarEventType(const std::string& verb);

// False (with diagnostics) when a line is damaged.
bool ParseSidecar(const std::string& text, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics);

}
