# Packs small data folders that each hold one content mistake and requires
# the data lint to fail with a message naming the source file, line and
# mistake; a clean folder must pass.
#
# cmake -DZPFPACK=... -DLINT=... -DWORK=... -P DataLintRejects.cmake
foreach(variable ZPFPACK LINT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "DataLintRejects.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(failures "")

# Packs ${dir}/data into ${dir}/pack.zpf and lints it; sets result and errors in the caller.
# Further arguments go to the lint.
function(pack_and_lint dir)
  execute_process(COMMAND ${ZPFPACK} --output ${dir}/pack.zpf --root ${dir}/data
    RESULT_VARIABLE packed OUTPUT_QUIET ERROR_VARIABLE packErrors)
  if(NOT packed EQUAL 0)
    set(result "pack failed" PARENT_SCOPE)
    set(errors "${packErrors}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${LINT} ${dir}/pack.zpf --source-root ${dir}/data ${ARGN}
    RESULT_VARIABLE linted OUTPUT_QUIET ERROR_VARIABLE lintErrors)
  set(result "${linted}" PARENT_SCOPE)
  set(errors "${lintErrors}" PARENT_SCOPE)
endfunction()

# A good script beside the bad file, so that only the mistake can fail.
function(expect_rejected label file content expected)
  set(dir ${WORK}/${label})
  file(MAKE_DIRECTORY ${dir}/data)
  file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
  file(WRITE ${dir}/data/${file} "${content}")
  pack_and_lint(${dir})
  if(result EQUAL 0)
    set(failures "${failures}\n${label}: the lint accepted it" PARENT_SCOPE)
  elseif(NOT errors MATCHES "${expected}")
    set(failures "${failures}\n${label}: expected /${expected}/ in:\n${errors}" PARENT_SCOPE)
  endif()
endfunction()

string(REPEAT "a" 1100 longWord)
string(ASCII 255 notUtf8)

expect_rejected(SlashComment default.cfg "// the defaults\nexec defaultBinds.cfg\n"
  "data/default.cfg:1: error: console scripts have no comment syntax")
expect_rejected(HashComment gpu_low.cfg "seta r_antialiasing 0\n  # low end\n"
  "data/gpu_low.cfg:2: error: console scripts have no comment syntax")
expect_rejected(OpenQuote defaultBinds.cfg "bind w forward\nbind s \"backward\n"
  "data/defaultBinds.cfg:2: error: Command contains incomplete quote")
expect_rejected(OverLongCommand gpu_high.cfg "seta x ${longWord}\n"
  "data/gpu_high.cfg:1: error: Command string is too long")
expect_rejected(AutoexecOverrides autoexec.cfg "\nseta r_antialiasing 0\n"
  "data/autoexec.cfg:2: error: autoexec.cfg runs after the \"\\+\" command-line settings")
expect_rejected(EmptyScript gpu_safemode.cfg ""
  "data/gpu_safemode.cfg: error: empty script")
expect_rejected(TabInScript defaultBinds.cfg "bind\tw forward\n"
  "data/defaultBinds.cfg:1: error: tabs, control bytes and non-ASCII bytes")
expect_rejected(NotASample sounds/bad.wav "RIFXjunkWAVEfmt "
  "data/sounds/bad.wav: error: zoxAudioWaveOAL::Allocate: RIFF header not found in sounds/bad.wav")
expect_rejected(NoExtension README "notes"
  "data/README: error: the name has no extension")
expect_rejected(HiddenName .hidden.cfg "exec defaultBinds.cfg\n"
  "data/.hidden.cfg: error: names beginning with")
expect_rejected(CaseTwin Default.cfg "exec defaultBinds.cfg\n"
  "differs only in case from")
expect_rejected(NotUtf8 notes.txt "caf${notUtf8}\n"
  "data/notes.txt:1: error: not UTF-8 text")
expect_rejected(ControllerGuid gameControllerDB.txt "# comment\n0300abc,Pad,a:b0,platform:Linux,\n"
  "data/gameControllerDB.txt:2: error: a mapping begins with a GUID")
expect_rejected(ControllerPlatform gameControllerDB.txt "030000005e0400008e02000014010000,Pad,a:b0,\n"
  "data/gameControllerDB.txt:1: error: the mapping names no platform")
expect_rejected(ControllerField gameControllerDB.txt "030000005e0400008e02000014010000,Pad,a,platform:Linux,\n"
  "data/gameControllerDB.txt:1: error: field \"a\" is not key:value")
expect_rejected(DamagedPicture gfx/broken.png "not a picture at all"
  "data/gfx/broken.png: error: ")
expect_rejected(BrokenStyleSheet gui/menus.css "AG_Window {\n  color: #102030;\n  background-color: nonsense;\n}\n"
  "data/gui/menus.css:3: error: stylesheet: ")
expect_rejected(GuiRefusesPicture gfx/ui/panel.bmp "BMnot a picture either"
  "data/gfx/ui/panel.bmp: error: the GUI's picture reader refuses it")
expect_rejected(NotScenery levels/l1/l1.bgo "QMLE of something else"
  "data/levels/l1/l1.bgo: error: not a BGO file of version 3")
expect_rejected(NotADemo demos/attract.demo "ZDMOv2 of something else"
  "data/demos/attract.demo: error: not a demo file of version 1, 2 or 3")
expect_rejected(ShaderBadCount sounds/shaders/bad.zsnd "sounds [ -3 ] = { }\n"
  "data/sounds/shaders/bad.zsnd(:[0-9]+)?: error: .*ParseShader: bad entry count -3")
expect_rejected(ShaderNotSounds sounds/shaders/bad.zsnd "sound [ 1 ] = { }\n"
  "data/sounds/shaders/bad.zsnd(:[0-9]+)?: error: .*ParseShader: Expected 'sound', found sound")
expect_rejected(ShaderOpenEntry sounds/shaders/bad.zsnd "sounds [1] = {\n type = 4\n { priority = 60\n"
  "data/sounds/shaders/bad.zsnd(:[0-9]+)?: error: .*Expected")
expect_rejected(ShaderMissingWave sounds/shaders/bad.zsnd
  "sounds [1] = { type = 2 { wavefile = \"sounds/waves/none.wav\" } }\n"
  "data/sounds/shaders/bad.zsnd: error: entry 1: wave file \"sounds/waves/none.wav\" is not in the pack")
expect_rejected(ShaderWithoutType sounds/shaders/bad.zsnd "sounds [1] = { type = -2 { priority = 1 } }\n"
  "data/sounds/shaders/bad.zsnd:1: error: sounds/shaders/bad.zsnd : ParseShader: type -2 out of range")

# The game's pack must hold a shader of every number the game plays.
set(refs ${WORK}/SoundRefs)
file(MAKE_DIRECTORY ${refs}/data/sounds/shaders)
file(WRITE ${refs}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${refs}/data/sounds/shaders/one.zsnd "sounds [0] = { }\n")
execute_process(COMMAND ${ZPFPACK} --output ${refs}/pack.zpf --root ${refs}/data OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${LINT} ${refs}/pack.zpf --source-root ${refs}/data --require-sound-refs
  RESULT_VARIABLE linted OUTPUT_QUIET ERROR_VARIABLE lintErrors)
if(linted EQUAL 0 OR NOT lintErrors MATCHES "no sound shader of type 61 \\(SOUND_CHECKPOINT\\)")
  set(failures "${failures}\nSoundRefs: expected the missing type 61 in:\n${lintErrors}")
endif()

# The game's pack must hold what the GUI opens by name.
set(gui ${WORK}/GuiFiles)
file(MAKE_DIRECTORY ${gui}/data/fonts ${gui}/data/progs)
file(WRITE ${gui}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${gui}/data/fonts/Vera.ttf "not read here")
file(WRITE ${gui}/data/progs/colorPicker.shader "// field\n")
execute_process(COMMAND ${ZPFPACK} --output ${gui}/pack.zpf --root ${gui}/data OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${LINT} ${gui}/pack.zpf --source-root ${gui}/data --require-gui-files
  RESULT_VARIABLE linted OUTPUT_QUIET ERROR_VARIABLE lintErrors)
if(linted EQUAL 0 OR NOT lintErrors MATCHES "gfx/cursor.png: error: missing: the GUI asks for it by name"
    OR NOT lintErrors MATCHES "gfx/check.png: error: missing"
    OR lintErrors MATCHES "Vera" OR lintErrors MATCHES "colorPicker.shader: error")
  set(failures "${failures}\nGuiFiles: expected only the missing cursor and check mark in:\n${lintErrors}")
endif()

# The five language files, each holding the English text given, or other
# text for the languages after English.
function(write_languages dir englishText otherText)
  foreach(language english french german italian spanish)
    if(language STREQUAL "english")
      file(WRITE ${dir}/data/localization/loc_${language}.txt "${englishText}")
    else()
      file(WRITE ${dir}/data/localization/loc_${language}.txt "${otherText}")
    endif()
  endforeach()
endfunction()

# Text and definitions: the mistake sits in a pack whose other text is whole.
function(expect_text_rejected label englishText otherText defs sources expected)
  set(dir ${WORK}/${label})
  file(MAKE_DIRECTORY ${dir}/data ${dir}/src)
  file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
  write_languages(${dir} "${englishText}" "${otherText}")
  if(defs)
    file(WRITE ${dir}/data/defs/enemies.txt "${defs}")
  endif()
  file(WRITE ${dir}/src/menu.cpp "${sources}")
  pack_and_lint(${dir} --source-keys ${dir}/src)
  if(result EQUAL 0)
    set(failures "${failures}\n${label}: the lint accepted it" PARENT_SCOPE)
  elseif(NOT errors MATCHES "${expected}")
    set(failures "${failures}\n${label}: expected /${expected}/ in:\n${errors}" PARENT_SCOPE)
  endif()
endfunction()

set(twoKeys "title = \"Morvaneth\"\nquit = \"Quit\"\n")
expect_text_rejected(MalformedLanguage "title = \"Morvaneth\"\nquit \"Quit\"\n" "${twoKeys}" "" ""
  "data/localization/loc_english.txt:2: error: localization/loc_english.txt : Malformed string identifier assignment")
expect_text_rejected(LanguageLacksAKey "${twoKeys}" "title = \"Morvaneth\"\n" "" ""
  "data/localization/loc_french.txt: error: the key \"quit\" of the English file has no text here")
expect_text_rejected(LanguageRenumbers "${twoKeys}" "\"extra\"\ntitle = \"Morvaneth\"\nquit = \"Quitter\"\n" "" ""
  "data/localization/loc_german.txt: error: the key \"title\" has another number")
expect_text_rejected(EnemyNumberMissing "${twoKeys}" "${twoKeys}" "Enemy wasp { radius 4 }\n" ""
  "data/defs/enemies.txt:1: error: defs/enemies.txt : wasp is not a number")
expect_text_rejected(DefinitionKeyWithoutText "${twoKeys}" "${twoKeys}" "Enemy 1 { displayName \"$enemy_nobody\" }\n" ""
  "data/defs/enemies.txt: error: the text key \"\\$enemy_nobody\" has no entry in localization/loc_english.txt")
expect_text_rejected(SourceKeyWithoutText "${twoKeys}" "${twoKeys}" ""
  "// \"$in_a_comment\"\nconst char* quit = \"$quit\";\nconst char* help = \"$help\";\n"
  "src/menu.cpp:3: error: the text key \"\\$help\" has no entry")

# A value mistyped as a number run into letters is left out by the game,
# which read "12abc" as 12 and a name before; an exponent is part of its number.
expect_rejected(NumberRunIntoLetters defs/primaryWeaponInfo.txt "laser {\n fireDelay_level1 12abc\n}\n"
  "data/defs/primaryWeaponInfo.txt:2: error: fireDelay_level1 12abc: a number runs into letters, so it is not read")
expect_rejected(NumberedNumberRunIntoLetters defs/enemies.txt "Enemy 4 {\n\n radius 4x }\n"
  "data/defs/enemies.txt:3: error: radius 4x: a number runs into letters")
expect_rejected(ExponentBeyondTheRange defs/primaryWeaponInfo.txt "laser { fireDelay_level1 1e9 }\n"
  "data/defs/primaryWeaponInfo.txt: error: block \"laser\": fireDelay_level1 1e9 is not within 0 to 8.64e\\+06")
expect_rejected(SignedExponentBeyondTheRange defs/primaryWeaponInfo.txt "laser { fireDelay_level1 2.5e+7 }\n"
  "block \"laser\": fireDelay_level1 2.5e\\+7 is not within")

# A key a named file does not know is a warning naming the nearest known
# key; the lint passes, as the game reads on.
set(dir ${WORK}/MisspeltKey)
file(MAKE_DIRECTORY ${dir}/data/defs)
file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/data/defs/primaryWeaponInfo.txt "laser {\n fireDelay_level1 3\n fireDelay_levl2 3\n}\n")
pack_and_lint(${dir})
if(NOT result EQUAL 0 OR NOT errors MATCHES
    "data/defs/primaryWeaponInfo.txt:3: warning: fireDelay_levl2 is not a key of defs/primaryWeaponInfo.txt, so it is not read; the nearest known key is fireDelay_level2")
  set(failures "${failures}\nMisspeltKey: expected a warning and success (${result}) in:\n${errors}")
endif()
if(errors MATCHES "fireDelay_level1 is not a key")
  set(failures "${failures}\nMisspeltKey: a known key was warned about:\n${errors}")
endif()

# The game finds "levels/twin/" for a level named "Twin": so does the lint.
set(dir ${WORK}/LevelInOtherCase)
file(MAKE_DIRECTORY ${dir}/data/defs ${dir}/data/levels/twin)
file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/data/defs/levels.txt "SP_Level 0 { filename Twin bUnlocked 1 }\n")
file(WRITE ${dir}/data/levels/twin/twin.mxv "level")
pack_and_lint(${dir})
if(NOT result EQUAL 0)
  set(failures "${failures}\nLevelInOtherCase: the lint refused a level the game finds:\n${errors}")
endif()

expect_rejected(GunWithoutWeapon defs/enemyGuns.txt "turret { primaryWeaponDef laserOfOld }\n"
  "data/defs/enemyGuns.txt: error: block \"turret\": primaryWeaponDef \"laserOfOld\" names no primary weapon")
# A number the game's reader would refuse, one file each.
expect_rejected(GunTurnNotANumber defs/enemyGuns.txt "turret { maxSpeed.turn nan }\n"
  "data/defs/enemyGuns.txt: error: block \"turret\": maxSpeed.turn nan is not within 0 to 100000")
expect_rejected(AmmoPerShotOverflows defs/primaryWeaponInfo.txt "laser { ammoCount_level1 -2147483648 }\n"
  "data/defs/primaryWeaponInfo.txt: error: block \"laser\": ammoCount_level1 -2147483648 is not within 0 to 1e\\+06")
expect_rejected(SecondaryDamageHuge defs/secondaryWeaponInfo.txt "mine { damage \"1e30\" }\n"
  "data/defs/secondaryWeaponInfo.txt: error: block \"mine\": damage 1e30 is not within")
expect_rejected(AmmoPoolNegative defs/primaryAmmoInfo.txt "cells { perPod -1 }\n"
  "data/defs/primaryAmmoInfo.txt: error: block \"cells\": perPod -1 is not within")
expect_rejected(FirePositionNotANumber defs/firePos.txt "nose { pos_1 \"nan 0 0\" dir_1 \"0 0 1\" }\n"
  "data/defs/firePos.txt: error: block \"nose\": pos_1 nan 0 0 is not within")
expect_rejected(HandlingFactorHuge defs/bikeMods.txt "bike_default { maxSpeed.move \"1e30\" }\n"
  "data/defs/bikeMods.txt: error: block \"bike_default\": maxSpeed.move 1e30 is not within 0 to 1000")
expect_rejected(SkinStatNegative defs/playerSkins.txt "Skin_Didizorid { statID -2147483648 }\n"
  "data/defs/playerSkins.txt: error: block \"Skin_Didizorid\": statID -2147483648 is not within -1 to 65535")
expect_rejected(SequenceTimeNotANumber defs/animSeq.txt "walk { startTime_1 nan endTime_1 1 }\n"
  "data/defs/animSeq.txt: error: block \"walk\": startTime_1 nan is not within 0 to 86400")
expect_rejected(SplashRotationHuge defs/splashInfo.txt "attract { fixedRotation \"1e30 0 0 1\" }\n"
  "data/defs/splashInfo.txt: error: block \"attract\": fixedRotation 1e30 0 0 1 is not within")
expect_rejected(EnemyWithoutGun defs/enemies.txt "Enemy 4 { gun_1 nowhere }\n"
  "data/defs/enemies.txt: error: block 4: gun \"nowhere\" names no enemy gun")
# A brain that cannot be made, or a first mode its class lacks (letter case counts).
expect_rejected(BrainClassUnknown defs/enemies.txt "Enemy 4 { brainClass zoxMorvaneAIBrainWander initialMode MODE_Idle }\n"
  "data/defs/enemies.txt: error: block 4: brainClass \"zoxMorvaneAIBrainWander\" is not a registered AI brain class")
expect_rejected(BrainClassNotABrain defs/enemies.txt "Enemy 4 { brainClass zoxMorvaneEnemy initialMode MODE_Idle }\n"
  "data/defs/enemies.txt: error: block 4: brainClass \"zoxMorvaneEnemy\" is not a registered AI brain class")
expect_rejected(InitialModeInOtherCase defs/enemies.txt "Enemy 4 { brainClass zoxMorvaneAIBrainFly initialMode MODE_idle }\n"
  "data/defs/enemies.txt: error: block 4: initialMode \"MODE_idle\" is not a mode of zoxMorvaneAIBrainFly")
# Dampings the brains' rates run away with, and a primary weapon that would fire every tick.
expect_rejected(TurnDampingAboveHalf defs/enemies.txt "Enemy 4 { deacceleration.turn 1.4 }\n"
  "data/defs/enemies.txt: error: block 4: deacceleration.turn 1.4 is outside 0..0.5")
expect_rejected(MoveDampingOfOne defs/enemies.txt "Enemy 4 { deacceleration.move 1 }\n"
  "data/defs/enemies.txt: error: block 4: deacceleration.move 1 is outside 0 up to below 1")
expect_rejected(PrimaryWithoutFireRate defs/enemies.txt "Enemy 4 { primaryWeaponDef pulse }\n"
  "data/defs/enemies.txt: error: block 4: a primary weapon needs a primaryFireRate above 0")
# A brain waiting on a sequence its set lacks is stuck: the pop-up boss
# never leaves its hiding place without its fifth, a turret never opens, a
# hopper never lands. Each row: label, brain, its first mode, the set's
# sequence count, the expected error ("-" when the set suffices).
expect_rejected(BrainSequencesWithoutSet defs/enemies.txt
  "Enemy 9 { brainClass zoxMorvaneAIBrainVorerede initialMode MODE_Idle }\n"
  "data/defs/enemies.txt: error: block 9: zoxMorvaneAIBrainVorerede plays 5 animation sequences, but no animSeqDefinition is given")
foreach(row "PopUpSetOfFour|zoxMorvaneAIBrainVorerede|MODE_Idle|4|block 9: animSeqDefinition \"boss\" has 4 sequences, but zoxMorvaneAIBrainVorerede plays 5"
    "PopUpSetOfFive|zoxMorvaneAIBrainVorerede|MODE_Idle|5|-"
    "TurretSetOfFour|zoxMorvaneAIBrainTurret|MODE_Scan|4|block 9: animSeqDefinition \"boss\" has 4 sequences, but zoxMorvaneAIBrainTurret plays 5"
    "TurretSetOfFive|zoxMorvaneAIBrainTurret|MODE_Scan|5|-"
    "HopperSetOfTwo|zoxMorvaneAIBrainJump|MODE_FollowPath|2|block 9: animSeqDefinition \"boss\" has 2 sequences, but zoxMorvaneAIBrainJump plays 5"
    "HopperSetOfFive|zoxMorvaneAIBrainJump|MODE_FollowPath|5|-")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 label)
  list(GET row 1 brain)
  list(GET row 2 mode)
  list(GET row 3 count)
  list(GET row 4 expected)
  set(dir ${WORK}/${label})
  file(MAKE_DIRECTORY ${dir}/data/defs)
  file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
  file(WRITE ${dir}/data/defs/enemies.txt
    "Enemy 9 { brainClass ${brain} initialMode ${mode} animSeqDefinition boss }\n")
  set(times "")
  foreach(i RANGE 1 ${count})
    string(APPEND times "startTime_${i} 0 endTime_${i} 1 ")
  endforeach()
  file(WRITE ${dir}/data/defs/animSeq.txt "boss { ${times}}\n")
  pack_and_lint(${dir})
  if(expected STREQUAL "-" AND NOT result EQUAL 0)
    set(failures "${failures}\n${label}: the lint rejected a set with every sequence:\n${errors}")
  elseif(NOT expected STREQUAL "-" AND result EQUAL 0)
    set(failures "${failures}\n${label}: the lint accepted it")
  elseif(NOT expected STREQUAL "-" AND NOT errors MATCHES "data/defs/enemies.txt: error: ${expected}")
    set(failures "${failures}\n${label}: expected /${expected}/ in:\n${errors}")
  endif()
endforeach()
expect_rejected(LevelNotInThePack defs/levels.txt "SP_Level 0 { filename atlantis }\n"
  "data/defs/levels.txt: error: block 0 names \"levels/atlantis/atlantis.mxv\", which is neither in the pack nor listed")
expect_rejected(PickupModelNotInThePack defs/pickups.txt "Pickup 1 { model \"models/pickups/none.mx\" }\n"
  "data/defs/pickups.txt: error: block 1 names \"models/pickups/none.mx\", which is neither in the pack nor listed")
expect_rejected(ForeignModel models/props/crate.mx "QMLD0000"
  "data/models/props/crate.mx: error: not an MX file of version 2")
expect_rejected(NumberGivenTwice defs/enemies.txt "Enemy 4 { radius 1 }\nEnemy 4 { radius 2 }\n"
  "data/defs/enemies.txt: error: Enemy 4 is defined again")

# Every line a voice definition implies: the announcer's codes in each language
# it was recorded in, a rider's nine speech lines.
expect_rejected(AnnouncerLineMissing defs/bikeComputerVoices.txt "onboard { prefix BRE bEnglish 1 }\n"
  "data/defs/bikeComputerVoices.txt: error: block \"onboard\": announcer line \"sounds/bikecomp/BRE_AM.wav\" is not in the pack")
expect_rejected(AnnouncerFrenchLineMissing defs/bikeComputerVoices.txt "onboard { prefix BRE bFrench 1 }\n"
  "announcer line \"localized/fr/sounds/bikecomp/BRE_TX.wav\" is not in the pack")
expect_rejected(SkinLineMissing defs/playerSkins.txt "kestrel { voicePrefix kestrel }\n"
  "data/defs/playerSkins.txt: error: block \"kestrel\": rider line \"sounds/biker/kestrel_DT.wav\" is not in the pack")
expect_rejected(EnemyLineMissing defs/enemies.txt "Enemy 4 { voicePrefix warden }\n"
  "data/defs/enemies.txt: error: block 4: rider line \"sounds/biker/warden_EX.wav\" is not in the pack")

expect_rejected(SpriteValue sprites/clock_sprite.txt "texture \"gfx/a.png\"\nsprite 0 1 wide 3 4\n"
  "data/sprites/clock_sprite.txt:2: error: wide is not a number")
expect_rejected(SpriteTexture sprites/clock_sprite.txt "texture \"gfx/missing.png\"\nsprite 0 0 0 4 4\n"
  "data/sprites/clock_sprite.txt: error: its texture \"gfx/missing.png\" is not in the pack")
# A splash demo the definitions name must be in the pack: none is left on the arriving-later list.
expect_rejected(SplashDemoMissing defs/splashInfo.txt "attractMines\n{\n\tdemoFile \"demos/attract_mines.demo\"\n}\n"
  "data/defs/splashInfo.txt: error: block \"attractMines\" names \"demos/attract_mines.demo\", which is neither in the pack")
# A level's music track is found in the music folder by its two-digit number, as the game finds it.
set(dir ${WORK}/MusicTrack)
file(MAKE_DIRECTORY ${dir}/data/defs ${dir}/music)
file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/data/defs/levels.txt "SP_Level 0 { musictrack 2 }\nMP_Level 200 { musictrack 12 }\n")
file(WRITE ${dir}/music/12_arena.ogg "")
file(WRITE ${dir}/music/2_short.ogg "")
file(WRITE ${dir}/music/02_track.txt "")
pack_and_lint(${dir} --music ${dir}/music)
if(result EQUAL 0)
  set(failures "${failures}\nMusicTrack: the lint accepted a level without its track")
elseif(NOT errors MATCHES "data/defs/levels.txt: error: block 0: musictrack 2 has no track 02_\\*.ogg in ")
  set(failures "${failures}\nMusicTrack: the missing track was not named:\n${errors}")
elseif(errors MATCHES "musictrack 12")
  set(failures "${failures}\nMusicTrack: the level whose track is there was reported:\n${errors}")
endif()
file(WRITE ${dir}/music/02_track.ogg "")
pack_and_lint(${dir} --music ${dir}/music)
if(NOT result EQUAL 0)
  set(failures "${failures}\nMusicTrack: the lint rejected levels with their tracks:\n${errors}")
endif()

# Particle files: read by the game's own reader, cross-checked with the pack.
expect_rejected(ParticleUnknownKey particles/a.prt "fx [ 1 ] = { typeID = 0\n{ probability = 100\n  colour = 3 }\n}\n"
  "data/particles/a.prt:3: error: zoxParticleManager::Load: Unknown token: colour")
expect_rejected(ParticleMissingSprite particles/a.prt "fx [ 1 ] = { typeID = 0\n{\n sprite = \"sprites/none\" }\n}\n"
  "data/particles/a.prt:3: error: the sprite sheet \"sprites/none_sprite.txt\" is not in the pack")
expect_rejected(ParticleMissingChild particles/a.prt
  "fx [ 1 ] = { typeID = 0\n{ onImpact {\n [ 0 ] { particle = \"particles/b.prt\" } } }\n}\n"
  "data/particles/a.prt:3: error: the particle file \"particles/b.prt\" is not in the pack")
expect_rejected(ParticleSlotOutside particles/a.prt "fx [ 1 ] = { typeID = 0\n{ onImpact {\n [ 14 ] { } } }\n}\n"
  "data/particles/a.prt:3: error: .*Impact slot 14 is outside 0-13")
set(dir ${WORK}/ParticleTypeIDTwice)
file(MAKE_DIRECTORY ${dir}/data/particles)
file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/data/particles/a.prt "// first\nfx [ 0 ] = { typeID = 3 }\n")
file(WRITE ${dir}/data/particles/b.prt "fx [ 0 ] = { typeID = 3 }\n")
pack_and_lint(${dir})
if(result EQUAL 0)
  set(failures "${failures}\nParticleTypeIDTwice: the lint accepted it")
elseif(NOT errors MATCHES "data/particles/b.prt:1: error: typeID 3 is claimed here and by particles/a.prt:2")
  set(failures "${failures}\nParticleTypeIDTwice: expected both files named in:\n${errors}")
endif()

# Sounds the data plays by number: a shader of the type, an announcer line or
# a rider's answer must be there, or the game plays nothing without a word.
expect_rejected(ParticleSpawnSoundWithoutShader particles/a.prt
  "fx [ 1 ] = { typeID = 0\n{ spawnSound = 171 }\n}\n"
  "data/particles/a.prt: error: entry 1: spawnSound plays sound 171, which no sound shader has as its type")
expect_rejected(ParticleImpactSoundWithoutShader particles/a.prt
  "fx [ 1 ] = { typeID = 0\n{ onImpact {\n [ 6 ] { soundSfx = 180 } } }\n}\n"
  "data/particles/a.prt: error: entry 1: impact slot 6 soundSfx plays sound 180, which no sound shader has")
expect_rejected(PickupSoundWithoutShader defs/pickups.txt "Pickup 1 { generalSfx 9 }\n"
  "data/defs/pickups.txt: error: block 1: generalSfx plays sound 9, which no sound shader has")
expect_rejected(PickupMessageNeitherLineNorShader defs/pickups.txt "Pickup 1 { messageSfx 3 }\n"
  "data/defs/pickups.txt: error: block 1: messageSfx plays sound 3, which no sound shader has")
expect_rejected(PickupTriggerNoRiderAnswer defs/pickups.txt "Pickup 11 { triggerSfx 12 }\n"
  "data/defs/pickups.txt: error: block 11: triggerSfx 12 is no rider's answer \\(149 to 157\\)")
expect_rejected(SpotLoopWithoutShader defs/effects.txt "SpotFX 2 { loopingSfx 21 bDoneOnce 1 }\n"
  "data/defs/effects.txt: error: block 2: loopingSfx plays sound 21, which no sound shader has")
expect_rejected(SpotLoopRestartedEveryTick defs/effects.txt "SpotFX 2 { loopingSfx 21 bTickIfVisible 1 }\n"
  "data/defs/effects.txt: error: block 2: loopingSfx without bDoneOnce starts its loop over on every tick")
expect_rejected(ChargeWithoutShader defs/primaryWeaponInfo.txt "fusionLance\n{\n\tcharge_sfx 14\n}\n"
  "data/defs/primaryWeaponInfo.txt: error: block \"fusionLance\": charge_sfx plays sound 14, which no sound shader")
# A word a pickup or weapon hands the announcer needs its line in each voice.
set(dir ${WORK}/AnnouncerWordMissing)
file(MAKE_DIRECTORY ${dir}/data/defs)
file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/data/defs/bikeComputerVoices.txt "onboard { prefix BRE bEnglish 1 }\n")
file(WRITE ${dir}/data/defs/pickups.txt "Pickup 0 { messageCompPrefix shield }\n")
pack_and_lint(${dir})
if(result EQUAL 0)
  set(failures "${failures}\nAnnouncerWordMissing: the lint accepted it")
elseif(NOT errors MATCHES "data/defs/pickups.txt: error: block 0: messageCompPrefix \"shield\" has no announcer line \"sounds/bikecomp/BRE_shield.wav\" \\(voice \"onboard\"\\)")
  set(failures "${failures}\nAnnouncerWordMissing: expected the missing line in:\n${errors}")
endif()

# Sounds that are there pass: a shader of the type, an announcer line's
# number, a rider's answer.
set(dir ${WORK}/SoundsThere)
file(MAKE_DIRECTORY ${dir}/data/defs)
file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/data/sounds/waves/a.pcm "not read here")
file(WRITE ${dir}/data/sounds/shaders/a.zsnd "sounds [1] = { type = 5 { wavefile = \"sounds/waves/a.pcm\" } }\n")
file(WRITE ${dir}/data/particles/a.prt "fx [ 1 ] = { typeID = 0\n{ spawnSound = 5 onImpact {\n [ 0 ] { soundSfx = 5 } } }\n}\n")
file(WRITE ${dir}/data/defs/pickups.txt "Pickup 1 { messageSfx 123 rejectSfx 5 generalSfx 5 triggerSfx 155 }\n")
pack_and_lint(${dir})
if(NOT result EQUAL 0)
  set(failures "${failures}\nSoundsThere: the lint rejected sounds that are there:\n${errors}")
endif()

# A mod is checked over the pack it is a mod of: the base's levels its copy
# of the level list names resolve there, and its own level without a
# picture is said but does not fail.
set(dir ${WORK}/ModOverBase)
file(WRITE ${dir}/base/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/base/defs/levels.txt "SP_Level 0 { filename a bUnlocked 1 }\n")
file(WRITE ${dir}/base/levels/a/a.mxv "geometry")
file(WRITE ${dir}/data/defs/levels.txt "SP_Level 0 { filename a bUnlocked 1 }\nSP_Level 1 { filename b bUnlocked 1 }\n")
file(WRITE ${dir}/data/levels/b/b.mxv "geometry")
execute_process(COMMAND ${ZPFPACK} --output ${dir}/base.zpf --root ${dir}/base OUTPUT_QUIET)
pack_and_lint(${dir})
if(result EQUAL 0 OR NOT errors MATCHES "names \"levels/a/a.mxv\", which is neither in the pack")
  set(failures "${failures}\nModAlone: a mod linted alone should miss the base's level:\n${errors}")
endif()
pack_and_lint(${dir} --base ${dir}/base.zpf)
if(NOT result EQUAL 0)
  set(failures "${failures}\nModOverBase: the lint rejected a mod whose names resolve in its base:\n${errors}")
elseif(NOT errors MATCHES "warning: block 1: the level has no picture levels/b/b.png")
  set(failures "${failures}\nModOverBase: the level without a picture was not said:\n${errors}")
endif()

# Archives zipped by hand, as a modder would: the zip tool writes an entry
# for every folder ("sub/"), which the game skips and the lint must too; a
# pack zipped inside a folder of its own is said to change nothing.
# Zips ${dir}/${top} (from ${dir}) into ${dir}/pack.zpf and lints it.
function(zip_and_lint dir top)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${dir}/pack.zpf --format=zip ${top}
    WORKING_DIRECTORY ${dir} RESULT_VARIABLE zipped ERROR_VARIABLE zipErrors)
  if(NOT zipped EQUAL 0)
    set(result "zip failed" PARENT_SCOPE)
    set(errors "${zipErrors}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${LINT} ${dir}/pack.zpf RESULT_VARIABLE linted OUTPUT_QUIET ERROR_VARIABLE lintErrors)
  set(result "${linted}" PARENT_SCOPE)
  set(errors "${lintErrors}" PARENT_SCOPE)
endfunction()
set(dir ${WORK}/FolderEntries)
file(MAKE_DIRECTORY ${dir}/defs ${dir}/sub/deeper)
file(WRITE ${dir}/default.cfg "exec defaultBinds.cfg\n")
file(WRITE ${dir}/sub/deeper/notes.txt "any text\n")
zip_and_lint(${dir} "default.cfg;defs;sub")
if(NOT result EQUAL 0 OR errors MATCHES "no extension" OR errors MATCHES "warning")
  set(failures "${failures}\nFolderEntries: the lint reported a zip's folder entries (${result}):\n${errors}")
endif()
set(dir ${WORK}/WrappedMod)
file(MAKE_DIRECTORY ${dir}/mymod/defs)
file(WRITE ${dir}/mymod/defs/notes.txt "any text\n")
zip_and_lint(${dir} mymod)
if(NOT errors MATCHES "pack.zpf: warning: no file is under a folder the game reads data from .*\\(\"mymod/\"\\)")
  set(failures "${failures}\nWrappedMod: expected the warning naming mymod/ in:\n${errors}")
endif()
# Checked over its base, as the walk for modders says, the mod is still
# one zipped inside its folder: the base's files lie where they should.
execute_process(COMMAND ${LINT} ${dir}/pack.zpf --base ${WORK}/ModOverBase/base.zpf
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT errors MATCHES "pack.zpf: warning: no file is under a folder the game reads data from .*\\(\"mymod/\"\\)")
  set(failures "${failures}\nWrappedModOverBase: expected the warning naming mymod/ with --base in:\n${errors}")
endif()

# Asked for its usage, the lint gives it and succeeds.
execute_process(COMMAND ${LINT} --help RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT said MATCHES "usage: zoxdatalint PACK")
  set(failures "${failures}\nHelp: --help gave ${result}:\n${said}${errors}")
endif()

# Clean data passes.
set(clean ${WORK}/Clean)
file(MAKE_DIRECTORY ${clean}/data/sub)
file(WRITE ${clean}/data/default.cfg "exec defaultBinds.cfg\nbind enter \"*menu_select\"; bind w forward\n")
file(WRITE ${clean}/data/autoexec.cfg "\n")
file(WRITE ${clean}/data/sub/notes.txt "any text, café\n")
write_languages(${clean} "${twoKeys}" "title = \"Morvaneth\"\nquit = \"Quitter\"\n")
file(WRITE ${clean}/data/defs/enemies.txt "// kinds\nEnemy 1 { displayName \"$title\" radius 4 }\n")
file(MAKE_DIRECTORY ${clean}/src)
file(WRITE ${clean}/src/menu.cpp "const char* title = \"$title\"; // \"$not_a_key\"\n")
pack_and_lint(${clean} --source-keys ${clean}/src)
file(WRITE ${clean}/data/sounds/shaders/empty.zsnd "// nothing yet\nsounds [0] = { }\n")
pack_and_lint(${clean})
if(NOT result EQUAL 0)
  set(failures "${failures}\nClean: the lint rejected clean data:\n${errors}")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "data lint:${failures}")
endif()
message(STATUS "every mistake was reported")
