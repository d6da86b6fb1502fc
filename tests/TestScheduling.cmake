# What ctest needs to know to run the tests side by side. Read by ctest (the
# tests folder's TEST_INCLUDE_FILES) after the test programs' tests are
# listed; a name no longer listed is passed over.
#
# The slowest tests and about how many seconds each takes on two cores (a
# cold clone's run, four tests side by side). ctest starts the costliest
# tests first, but a fresh build has no timings of its own yet: without
# these its long program tests may start last and leave the other cores idle
# at the end of the run. A build that has run its tests once uses its own
# timings instead.
set(zox_test_costs
  NetworkRoundsProgram.ALobbyStaysConnectedThroughThreeTimedRoundsWithIdleMinutesBetween 430
  SinglePlayerWalk.ANewPlayerWalksFromTheSignInThroughDeepshaftToTheCredits 107
  WindowSizes/CampaignToCreditsProgram.EachIntermissionContinuedByReturnLeadsOnToTheCredits/1280x720 95
  WindowSizes/CampaignToCreditsProgram.EachIntermissionContinuedByReturnLeadsOnToTheCredits/640x480 94
  SinglePlayerWalk.TheDeepshaftDemoPlaysBackToTheSameHashesTwice 89
  Layers.EachFileCompilesOnItsOwn.tools/levelbuild 84
  TeamModesProgram.TheBountyHeldTwentySecondsIsTwoPointsAndTheLimitInBothBountyGames 72
  AttractDemosProgram.TheAttractDemosPlayOneAfterTheOtherIntoTheCreditsWithoutAWarning 69
  InputExchangeProgram.AClientFlyingAMinuteThroughALossyRelayIsWhereTheServerSeesItWithoutAnInputFault 68
  Layers.EachFileCompilesOnItsOwn.game/level 67
  DamagedDemoProgram.TheQuitKeyAndTheSignalEndTheProgramAfterADamagedDemo 66
  Layers.EachFileCompilesOnItsOwn.renderer 59
  Layers.EachFileCompilesOnItsOwn.game/framework 58
  Layers.EachFileCompilesOnItsOwn.game/menu 54
  Layers.EachFileCompilesOnItsOwn.game/hud 48
  Layers.EachFileCompilesOnItsOwn.core 44
  TitlePointerProgram.PointingAtALabelLightsAndChoosesItsOwnDisc 41
  TitleStepsProgram.EscapeOnAScreenOpenedFromASubMenuStepsBackOnce 40
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/floodgate 38
  MorvanethProgram.SIGTERMAnywhereInStartUpEndsTheProgramPromptlyAndInOrder 37
  Layers.EachFileCompilesOnItsOwn.game/player 37
  Layers.EachFileCompilesOnItsOwn.game/enemy 37
  TitlePlayerProgram.TheTitleNamesThePlayerAndShowsAPictureOfThem 36
  LobbyScreenProgram.TheHostsSettingsLevelAndStartReachTheClientsLobby 36
  LobbyBrowserProgram.TheBountyFilterListsTheTwoBountyLobbiesByNameAndChoosingOneJoinsItsGame 34
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/reactor 33
  MorvanethProgram.TheGameRunsAndEndsCleanlyWithTheDefaultServiceTheOfflineOneAndNone 33
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/crystalvault 33
  Layers.EachFileCompilesOnItsOwn.game/scene 32
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/cinderhold 31
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/deepshaft 31
  FrontEndProgram.SignInPromptsThenTheTitleTheCreditsAndAMissingCollisionFileLeadBackToTheTitle 30
  AchievementsProgram.GoldBarsRaiseTheStoredGoldOneByOneAndTheLevelsAchievementIsRecordedOnce 29
  DataPack.DataLintReportsEveryMistakeWithItsFileAndLine 29
  Layers.EachFileCompilesOnItsOwn.game/effects/particles 29
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/ironworks 28
  CampaignMenusProgram.TheLevelSelectStartsTheLevelItsEndShowsTheIntermissionAndACodeUnlocksItsCheat 28
  MorvanethProgram.TheIntroMoviesPlayAtStartAndDamagedOnesAreSkippedWithAWarning 28
  RideSound.ARideThroughAlphaIsHeardFromHoverToEveryShot 28
  Layers.EachFileCompilesOnItsOwn.game/entities 28
  RideProgram.ADemoRidesThroughAlphaAndEachStopShowsWhatTheTableExpects 27
  NetworkRoundsProgram.AGameHostedFromTheMenusIsJoinedByItsAddress 27
  MorvanethProgram.AGameSavedInAlphaIsLoadedBackByTheNextRunFromTheTitleScreen 27
  MorvanethProgram.ADemoRecordedInOneRunPlaysBackInTheNext 26
  MorvanethProgram.AnEndAskedFromOutsideSavesTheSettingsAndEndsInOrder 26
  BikerSelectionProgram.TheBikeTurnsInsideItsViewportAndCyclingTheRiderChangesTheSetting 25
  MorvanethProgram.AnEmptyOrRefusedConfigurationStartsFromTheDefaultBindings 24
  Layers.EachFileCompilesOnItsOwn.network 24
  MasterServerProgram.AHostIsRecordedAndListedBesideTheAnsweringFakeAfterThreeChallengesOfTheSilentOne 23
  Build.TheContinuousIntegrationBuildTakesWarningsForErrors 23
  Layers.EachFileCompilesOnItsOwn.game/gameState 23
  MorvanethProgram.AScreenshotShowsTheStatisticsOverlayTurnedOnByAScript 22
  MorvanethProgram.TheDesktopPlayersProfileIsReadAtStartAndWrittenAtTheEnd 22
  MorvanethProgram.ABindingMadeInOneRunIsWrittenBeforeTheSettingsAndReadBackInTheNext 22
  Layers.EachFileCompilesOnItsOwn.social/online 22
  MasterServerProgram.AListingFromASilentMasterEndsWithoutAnAnswer 21
  MorvanethProgram.TheTitleScreenShowsItsDiscsAndTakesStartGameSinglePlayerNormal 21
  Layers.EachFileCompilesOnItsOwn.game/effects 21
  MorvanethProgram.InALevelTheHudShowsTheReticleAndTheShieldAndHullGauges 20
  Layers.EachFileCompilesOnItsOwn.game/model 20
  MorvanethProgram.TheSubviewStatisticsShowOverTheSampleLevelInPlay 19
  MorvanethProgram.TheBikePutIntoTheFixtureAreaSetsItsVariableAndTheTeleporterMovesIt 19
  MorvanethProgram.TheMissionCommandsPrintThePackLevelsTextsInPlay 18
  MorvanethProgram.AMapFromTheStartUpScriptStillReadsAndWritesTheProfile 18
  MorvanethProgram.TheSampleLevelsDoorOpensWithItsMessageAndReachingTheExitEndsTheLevel 14
  PostProcessGL.BlockPassesDrawTheSameWithEmulatedUniformBlocks 13
  MorvanethProgram.HoldingPrimarySelectInALevelOpensTheWeaponWheel 12
  MorvanethProgram.InAlphaTheBSPCommandsPrintTheirNodesAndTheAutomapShowsTheRooms 12
  RideProgram.ANewUserHoldingTheForwardKeyFliesDownTheHall 11
  DataPack.DataPackIsByteIdenticalAcrossBuilds 10
  MorvanethProgram.FloatCamTogglesTheBikesFloatCameraInALevel 10
  MovieSoundTest.SoundWithoutPicturesPlaysToItsEndEveryTime 9
  zoxLevelBuilderTest.TheProgramsExitStatusSaysWhatWentWrong 9
  PlatformThreadTest.DetachAndFinishRacesReleaseEveryRecordOnce 9
  MorvanethProgram.InTheSampleLevelTheSceneShowsTheHallFromTheBikesSeat 9
  MorvanethProgram.MapAlphaPutsTheBikeOnTheLevelsFirstStart 8
  MorvanethProgram.ListParticlesNamesEveryParticleFileOfThePackWithItsTypeID 8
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
