/*
 * Each constant is a single bit, so flags combine with | and are tested with &. These bits are not
 * the cheat_e indices of zoxCheatManager: god is bit 1 here but cheat 0 there, and the two
 * numberings agree only from bit 4 on.
 */
#pragma once
// The game's active cheat flags (zoxGameLocal::GetCheatFlags), one bit each.
#include <cstdint>

constexpr uint32_t CHEAT_INFINITEAMMO = 0x1;
constexpr uint32_t CHEAT_GOD = 0x2;
constexpr uint32_t CHEAT_INFINITELIVES = 0x4;
constexpr uint32_t CHEAT_DEMIGOD = 0x8;
constexpr uint32_t CHEAT_GOURAUD = 0x10;
constexpr uint32_t CHEAT_CHEAT5 = 0x20;
constexpr uint32_t CHEAT_CHEAT6 = 0x40;
constexpr uint32_t CHEAT_CHEAT7 = 0x80;
constexpr uint32_t CHEAT_ALTMODELS = 0x100;
constexpr uint32_t CHEAT_INFINITENITRO = 0x200;
constexpr uint32_t CHEAT_ALLMAP = 0x400;
constexpr uint32_t CHEAT_PSYCHEDELIC = 0x800;
constexpr uint32_t CHEAT_GORE = 0x1000;
constexpr uint32_t CHEAT_ULTRADAMAGE = 0x2000;
constexpr uint32_t CHEAT_WIREFRAME = 0x4000;
constexpr uint32_t CHEAT_FREEZEENEMIES = 0x8000;
constexpr uint32_t CHEAT_STEALTH = 0x10000;
constexpr uint32_t CHEAT_GOLDENPOWERCELL = 0x20000;
