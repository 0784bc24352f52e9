# The end-to-end tests that take longest, each with its seconds on two cores in the sanitizer
# build. CTest starts the costliest first, so that on a fresh build directory, which has no
# timings of its own yet, no long test is left to run alone at the end. A name missing here
# only runs in its place in the order.
set(kdx_long_e2e_tests
  AddRemove.AMoveThatStopsAfterItsFirstDriveIsFinished 42
  RepeatedReads.EveryShowFormReadsWhatThePlainListingReads 37
  UnreadPresentation.AnUnansweredProbeLeavesThePresentationStateOut 40
  ModifyControllerSettings.EachSettingChangedIsShownByTheNextListing 21
  AddRemove.ASpareWhoseIdentifyFailedIsNeitherAskedAboutNorDropped 16
  FaultedWrites.AWriteThatPicksFromTheDrivesFoundWritesNothingWhenDiscoveryCouldNotReadEveryDrive 14
  ModifySsp.AnAccessListReadThatFailsMasksNothingAndSaysSo 12
  ModifySsp.OnTheLabArrayEveryMaskAndUnmaskIsSeenByTheNextListing 12
  ModifySsp.ASwitchOnWhoseListReadFailsWritesNothingAndSaysSo 11
  ModifyControllerSettings.EveryRefusedParameterIsReportedAndNothingIsWritten 10
  ModifyLogicalDrive.OnlyYesAnswersExtendTheDrive 10
  ModifyLogicalDrive.EverySelectedDriveTakesTheStripeSizeAsTyped 9
  ModifySetting.EachConfigurationModeIsSavedAsTheNumberGiven 9
  ModifyControllerSettings.AWriteTheControllerRefusesIsReportedAndTheSettingStays 8
  RenumberLogicalDrive.TwoDrivesExchangeTheirNumbers 8
  ModifySsp.SwitchingOffAsksNothingAndSwitchingOnAsksUnlessForced 7
  Delete.AnyAnswerButYesDeletesNothing 7
  ModifySsp.ParameterChecksAndTheirMessages 7
  AddRemove.ARefusedExpandLeavesNothingForTheNextInTheConsole 7
  AddRemove.AMoveWhoseSparesFailSaysTheMoveWasDone 7
  BoxArray.SparesAndExpansionFindTheBoxsDrives 7
  AddRemove.ExpandingLaysTheLogicalDrivesOverTheNewDrive 7
  FaultedDiscovery.AFailedFirstRecordReadOfALargeControllerLeavesNoLogicalDriveOut 7
  ModifyLogicalDrive.ANewStripeSizeIsCarriedOutOverTheFollowingReads 7
  ModifyLogicalDrive.ANewRaidLevelTakesThatLevelsDefaultStripeSize 7
  FaultedWrites.TwoConcurrentCreatesOnTheSameDrivesMakeNoDriveElsewhere 7
)
while(kdx_long_e2e_tests)
  list(POP_FRONT kdx_long_e2e_tests test seconds)
  set_tests_properties(${test} PROPERTIES COST ${seconds})
endwhile()
