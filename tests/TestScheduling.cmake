# What ctest needs to know to run the tests side by side, read twice: by
# ctest (the tests folder's TEST_INCLUDE_FILES) once the test programs have
# listed their tests, and by tests/CMakeLists.txt once this folder's own
# tests are added (ZOX_SCHEDULING_OWN_TESTS). ctest reads a folder's own
# tests after its include files and passes over a property set on a test
# not yet listed: read by ctest alone, the compile-alone checks had no cost
# and started in no order, the longest of them last. A name no longer
# listed is passed over either way.
macro(zox_schedule_test name)
  if(NOT ZOX_SCHEDULING_OWN_TESTS)
    set_tests_properties(${name} PROPERTIES ${ARGN})
  elseif(TEST ${name})
    set_tests_properties(${name} PROPERTIES ${ARGN})
  endif()
endmacro()

# The slowest tests and about how many seconds each takes on two cores (a
# cold clone's run, four tests side by side, the machine loaded). ctest
# starts the costliest tests first, but a fresh build has no timings of its
# own yet: without these its long program tests may start last and leave
# the other cores idle at the end of the run. A build that has run its tests
# once uses its own timings instead.
set(zox_test_costs
  SinglePlayerWalk.TheDeepshaftDemoPlaysBackToTheSameHashesTwice 507
  SinglePlayerWalk.ANewPlayerWalksFromTheSignInThroughDeepshaftToTheCredits 433
  NetworkRoundsProgram.ALobbyStaysConnectedThroughThreeTimedRoundsWithIdleMinutesBetween 417
  NetworkRoundsProgram.EachRuleSetsRoundFromTheMenusEndsWithTheSameScoresOnBothSides 221
  WindowSizes/CampaignToCreditsProgram.EachIntermissionContinuedByReturnLeadsOnToTheCredits/1280x720 190
  WindowSizes/CampaignToCreditsProgram.EachIntermissionContinuedByReturnLeadsOnToTheCredits/640x480 190
  HeavyLoss/InputExchangeLine.AFlyingRiderIsSeenByTheServerCloseBehindAndNeverHeldOverASecond/half 100
  HeavyLoss/InputExchangeLine.AFlyingRiderIsSeenByTheServerCloseBehindAndNeverHeldOverASecond/fifth 95
  Layers.EachFileCompilesOnItsOwn.game/level 101
  Layers.EachFileCompilesOnItsOwn.game/framework 88
  Layers.EachFileCompilesOnItsOwn.tools/levelbuild 87
  Layers.EachFileCompilesOnItsOwn.game/hud 73
  Layers.EachFileCompilesOnItsOwn.game/menu 71
  TeamModesProgram.TheBountyHeldTwentySecondsIsTwoPointsAndTheLimitInBothBountyGames 71
  InputExchangeProgram.AClientFlyingAMinuteThroughALossyRelayIsWhereTheServerSeesItWithoutAnInputFault 67
  Layers.EachFileCompilesOnItsOwn.renderer 66
  Layers.EachFileCompilesOnItsOwn.game/enemy 61
  Layers.EachFileCompilesOnItsOwn.game/scene 59
  Layers.EachFileCompilesOnItsOwn.game/player 58
  AttractDemosProgram.TheAttractDemosPlayOneAfterTheOtherIntoTheCreditsWithoutAWarning 50
  Layers.EachFileCompilesOnItsOwn.game/effects/particles 47
  Layers.EachFileCompilesOnItsOwn.game/entities 44
  Layers.EachFileCompilesOnItsOwn.core 42
  AchievementsProgram.TheCampaignsEndingKeepsTheAchievementsOnForTheCrystalVault 39
  TitlePlayerProgram.TheTitleNamesThePlayerAndShowsAPictureOfThem 32
  TitleStepsProgram.EscapeOnAScreenOpenedFromASubMenuStepsBackOnce 32
  Layers.EachFileCompilesOnItsOwn.game/effects 30
  Layers.EachFileCompilesOnItsOwn.game/gameState 29
  DamagedDemoProgram.TheQuitKeyAndTheSignalEndTheProgramAfterADamagedDemo 29
  Build.TheContinuousIntegrationBuildTakesWarningsForErrors 28
  MasterServerProgram.AHostIsRecordedAndListedBesideTheAnsweringFakeAfterThreeChallengesOfTheSilentOne 27
  RideProgram.ADemoRidesThroughAlphaAndEachStopShowsWhatTheTableExpects 27
  TitlePointerProgram.PointingAtALabelLightsAndChoosesItsOwnDisc 26
  Layers.EachFileCompilesOnItsOwn.social/online 25
  Layers.EachFileCompilesOnItsOwn.game/model 24
  HostileNetworkProgram.AServerTakesTheHostileTableAndARealPlayerJoinsDuringAConnectFlood 23
  Layers.EachFileCompilesOnItsOwn.network 23
  LobbyScreenProgram.TheHostsSettingsLevelAndStartReachTheClientsLobby 22
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/cinderhold 22
  Layers.EachFileCompilesOnItsOwn.game/gameMode 22
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/crystalvault 22
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/reactor 22
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/deepshaft 21
  MasterServerProgram.AListingFromASilentMasterEndsWithoutAnAnswer 21
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/floodgate 20
  Campaign/CampaignRideProgram.ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel/ironworks 20
  FreeForAllProgram.ASplitScreenRoundEndsWhenItsFiveSecondsAreUpAndFadesBackToTheTitle 20
  AchievementsProgram.GoldBarsRaiseTheStoredGoldOneByOneAndTheLevelsAchievementIsRecordedOnce 19
  CampaignMenusProgram.TheLevelSelectStartsTheLevelItsEndShowsTheIntermissionAndACodeUnlocksItsCheat 18
  test_movie_theora 18
  Layers.EachFileCompilesOnItsOwn.ui/toolkit 17
  BikerSelectionProgram.TheBikeTurnsInsideItsViewportAndCyclingTheRiderChangesTheSetting 17
  Bench.IdleFrameLoopAfterOverlayFrames 17
  TitleScreenProgram.ScreensOverTheDiscsAndTheEndingShowNoTitleWordsBehindThem 17
  LobbyBrowserProgram.TheBountyFilterListsTheTwoBountyLobbiesByNameAndChoosingOneJoinsItsGame 17
  Layers.EachFileCompilesOnItsOwn.game/scenery 16
  RideSound.ARideThroughAlphaIsHeardFromHoverToEveryShot 16
  NetworkRoundsProgram.AGameHostedFromTheMenusIsJoinedByItsAddress 15
  MorvanethProgram.AnEndAskedFromOutsideSavesTheSettingsAndEndsInOrder 15
  test_tools_levelbuild 15
  FrontEndProgram.TheSignInPictureFillsTheWindowWhateverItsShape 15
  MorvanethProgram.InAlphaTheBSPCommandsPrintTheirNodesAndTheAutomapShowsTheRooms 15
  MorvanethProgram.SIGTERMAnywhereInStartUpEndsTheProgramPromptlyAndInOrder 14
  MorvanethProgram.TheTitleScreenShowsItsDiscsAndTakesStartGameSinglePlayerNormal 14
  MorvanethProgram.InALevelTheHudShowsTheReticleAndTheShieldAndHullGauges 14
  NetworkSessionProgram.ClientsJoinLeaveAndAreRefusedOrSentBackWhenTheServerLeaves 13
  NetworkRoundsProgram.ARiderWhoLeavesMidRoundIsNamedInTheOthersHud 13
  MorvanethProgram.ANamedPipeInTheUserFolderIsRefusedAndTheGameStillEndsOnSIGTERM 13
  Layers.EachFileCompilesOnItsOwn.platform 13
  Layers.EachFileCompilesOnItsOwn.platform/sdl 12
  DataPack.DataLintReportsEveryMistakeWithItsFileAndLine 12
  MorvanethProgram.ADemoRecordedInOneRunPlaysBackInTheNext 12
  TeamModesProgram.InFlagChaseEachCaptureAddsOne 12
  test_renderer 12
  Layers.EachFileCompilesOnItsOwn.game/effects/trails 12
  WindowSizes/LevelBriefingProgram.EveryLevelsBriefingIsShownWhole/1280x1024 12
  ParkedPointerProgram.ThePointerParkedInTheMiddleHidesNoChoiceUntilTheMouseMoves 12
  Layers.EachFileCompilesOnItsOwn.framework 12
  Layers.EachFileCompilesOnItsOwn.game/net 12
  Layers.EachFileCompilesOnItsOwn.social 11
  Bench.BenchmarksLeaveTheProcessAsTheyFoundIt 11
  DataPack.DataPackIsByteIdenticalAcrossBuilds 11
  TeamModesProgram.InTeamDeathmatchATeamMateCannotKillAndAKillOfTheOtherTeamScoresAndEndsTheRound 11
  Layers.EachFileCompilesOnItsOwn.ui 10
  Layers.EachFileCompilesOnItsOwn.core/engine 10
  FreeForAllProgram.TheSecondRidersKillIsOneFragAndAPointLimitOfOneEndsTheRoundOnIt 10
  test_game_menu 10
  TeamModesProgram.InCaptureTheFlagACaptureOfTwoFlagsAddsTwoAndReachesTheLimit 10
  TitleScreenProgram.LabelsReadThePointerLightsAndChoosesDiscsAndKeysTypedInAFlightWaitForIt 10
  FreeForAllProgram.TheServerAndItsClientAgreeOnTheScoresOfTheRoundAndBothLeaveIt 10
  InputExchangeProgram.TheClientHasTheServersRiderWhereTheServerPutsIt 10
  test_framework 10
  WindowSizes/LevelBriefingProgram.EveryLevelsBriefingIsShownWhole/1280x720 9
  FrontEndProgram.SignInPromptsThenTheTitleTheCreditsAndAMissingCollisionFileLeadBackToTheTitle 9
  MorvanethProgram.TheIntroMoviesPlayAtStartAndDamagedOnesAreSkippedWithAWarning 9
  Layers.EachFileCompilesOnItsOwn.rhi/opengl 9
  MenuStackProgram.PromptsOverAScreenAnswerByKeysAndTheBindingPromptBindsOrTimesOut 9
  WindowSizes/LevelBriefingProgram.EveryLevelsBriefingIsShownWhole/1024x640 9
  InputExchangeProgram.AClientsJumpOntoAPickupIsRefusedByTheServerAndTheClientFollowsItsFlight 9
  NetworkSessionProgram.AClientWhoseHostLeavesMidRoundReadsWhyOverTheTitleAndOKLeadsToMultiplayer 9
  SaveLoadMenuProgram.ASaveInSlotThreeShowsItsDateLevelAndTimeLoadsBackDeletesAndFailsInAReadOnlyFolder 9
  test_social 8
  WindowSizes/LevelBriefingProgram.EveryLevelsBriefingIsShownWhole/640x480 8
  TestNames.NoTwoFilesOfATestProgramShareATypeName 8
  Layers.EachFileCompilesOnItsOwn.audio/openal 8
  NetworkSessionProgram.APlayersOwnUnknownSkinJoinsOnTheDefaultRider 8
  test_core 8
)
while(zox_test_costs)
  list(POP_FRONT zox_test_costs name cost)
  zox_schedule_test(${name} COST ${cost})
endwhile()

# The program tests that have the program write a bug report (beside the
# program, as a player's would be) take the game's folder for a moment: the
# check that the folder holds the program's own files only runs apart from them.
foreach(name Build.MakeRunBuildsAndRunsTheGameOnly
    MorvanethProgram.TheBikePutIntoTheFixtureAreaSetsItsVariableAndTheTeleporterMovesIt
    MorvanethProgram.MapAlphaPutsTheBikeOnTheLevelsFirstStart
    MorvanethProgram.AGameSavedInAlphaIsLoadedBackByTheNextRunFromTheTitleScreen)
  zox_schedule_test(${name} RESOURCE_LOCK game_folder)
endforeach()

