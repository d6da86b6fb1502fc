# What ctest needs to know to run the tests side by side. Read by ctest (the
# tests folder's TEST_INCLUDE_FILES) after the test programs' tests are
# listed; a name no longer listed is passed over.
#
# The slowest tests and about how many seconds each takes on two loaded
# cores. ctest starts the costliest tests first, but a fresh build has no
# timings of its own yet: without these its long program tests may start
# last and leave the other cores idle at the end of the run. A build that
# has run its tests once uses its own timings instead.
set(zox_test_costs
  Layers.EachSourceCompilesOnItsOwn.zox_game_level 136
  Layers.EachSourceCompilesOnItsOwn.zox_game_hud 109
  Layers.EachSourceCompilesOnItsOwn.zox_game_framework 102
  Layers.EachSourceCompilesOnItsOwn.zox_game_scene 89
  Build.TheContinuousIntegrationBuildTakesWarningsForErrors 69
  RideProgram.ADemoRidesThroughAlphaAndEachStopShowsWhatTheTableExpects 39
  MorvanethProgram.SIGTERMAnywhereInStartUpEndsTheProgramPromptlyAndInOrder 37
  DataPack.DataLintReportsEveryMistakeWithItsFileAndLine 29
  RideSound.ARideThroughAlphaIsHeardFromHoverToEveryShot 28
  MorvanethProgram.AGameSavedInAlphaIsLoadedBackByTheNextRunFromTheTitleScreen 27
  MorvanethProgram.ADemoRecordedInOneRunPlaysBackInTheNext 26
  MorvanethProgram.AnEndAskedFromOutsideSavesTheSettingsAndEndsInOrder 26
  MorvanethProgram.InALevelTheHudShowsTheReticleAndTheShieldAndHullGauges 20
  MorvanethProgram.TheSubviewStatisticsShowOverTheSampleLevelInPlay 19
  MorvanethProgram.TheBikePutIntoTheFixtureAreaSetsItsVariableAndTheTeleporterMovesIt 19
  MorvanethProgram.TheMissionCommandsPrintThePackLevelsTextsInPlay 18
  MorvanethProgram.AMapFromTheStartUpScriptStillReadsAndWritesTheProfile 18
  MorvanethProgram.TheSampleLevelsDoorOpensWithItsMessageAndReachingTheExitEndsTheLevel 14
  MorvanethProgram.TheIntroMoviesPlayAtStartAndDamagedOnesAreSkippedWithAWarning 14
  PostProcessGL.BlockPassesDrawTheSameWithEmulatedUniformBlocks 13
  MorvanethProgram.HoldingPrimarySelectInALevelOpensTheWeaponWheel 12
  MorvanethProgram.InAlphaTheBSPCommandsPrintTheirNodesAndTheAutomapShowsTheRooms 12
  RideProgram.ANewUserHoldingTheForwardKeyFliesDownTheHall 11
  MorvanethProgram.AScreenshotShowsTheStatisticsOverlayTurnedOnByAScript 10
  DataPack.DataPackIsByteIdenticalAcrossBuilds 10
  MorvanethProgram.FloatCamTogglesTheBikesFloatCameraInALevel 10
  MovieSoundTest.SoundWithoutPicturesPlaysToItsEndEveryTime 9
  zoxLevelBuilderTest.TheProgramsExitStatusSaysWhatWentWrong 9
  PlatformThreadTest.DetachAndFinishRacesReleaseEveryRecordOnce 9
  MorvanethProgram.TheDesktopPlayersProfileIsReadAtStartAndWrittenAtTheEnd 9
  MorvanethProgram.InTheSampleLevelTheSceneShowsTheHallFromTheBikesSeat 9
  MorvanethProgram.MapAlphaPutsTheBikeOnTheLevelsFirstStart 8
  MorvanethProgram.ListParticlesNamesEveryParticleFileOfThePackWithItsTypeID 8
  MorvanethProgram.ABindingMadeInOneRunIsWrittenBeforeTheSettingsAndReadBackInTheNext 8
  MorvanethProgram.StatRHIDrawsUnderTheConsolesPanel 8
  MorvanethProgram.AWriteTheBaseFolderCannotTakeSaysWhichFileAndWhy 8
)
while(zox_test_costs)
  list(POP_FRONT zox_test_costs name cost)
  set_tests_properties(${name} PROPERTIES COST ${cost})
endwhile()

# The program tests that have the program write a bug report (beside the
# program, as a player's would be) take the game's folder for a moment: the
# check that the folder holds the program's own files only runs apart from them.
set_tests_properties(Build.MakeRunBuildsAndRunsTheGameOnly
  MorvanethProgram.TheBikePutIntoTheFixtureAreaSetsItsVariableAndTheTeleporterMovesIt
  MorvanethProgram.MapAlphaPutsTheBikeOnTheLevelsFirstStart
  MorvanethProgram.AGameSavedInAlphaIsLoadedBackByTheNextRunFromTheTitleScreen
  PROPERTIES RESOURCE_LOCK game_folder)


# The network rounds aim each shoot-out from where the server saw both
# riders; with other tests loading the machine the client's updates can
# reach the server after the shot. They run with no other test beside them.
set_tests_properties(NetworkRoundsProgram.EachRuleSetsRoundFromTheMenusEndsWithTheSameScoresOnBothSides
  PROPERTIES RUN_SERIAL TRUE)
