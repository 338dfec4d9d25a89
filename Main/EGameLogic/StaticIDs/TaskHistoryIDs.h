/*
 * Declares named numbers for several separate vocabularies, each with its own class and so its own
 * ID manager; the same number means different things in different groups. The names are objects
 * built at start-up, not compile-time constants, so they can't serve as case labels, and
 * initializers of statics in other source files may run before them. As they belong to the fixed
 * family, they carry their numbers from construction, and resolving only makes the names known to
 * the manager. The numbers in the trailing comments and the counts at the end are kept by hand and
 * have to match the definitions.
 */
#pragma once
// The fixed vocabularies of the settlers' reports: log types of the task
// time logger, history task types, task failures, flee and idle reasons,
// and the placement states of buildings.  Each entry enters its ID manager
// with its own number when the game logic makes the fixed managers.

#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {

// CStaticLoggerTaskID
extern CStaticLoggerTaskID LogTypeInvalid;  // 0
// Numbering starts at 0 with LogTypeInvalid above, so a field left at zero compares equal to it.
extern CStaticLoggerTaskID LogTypeUnknown;  // 1
// The distance from a fetch entry to its wait entry varies: nutrition has 2 and 4, clothing 3 and
// 5, but hygiene 6 and 7. Don't compute one from the other.
extern CStaticLoggerTaskID LogTypeNutritionFetch;  // 2
extern CStaticLoggerTaskID LogTypeClothingFetch;  // 3
extern CStaticLoggerTaskID LogTypeNutritionWait;  // 4
extern CStaticLoggerTaskID LogTypeClothingWait;  // 5
extern CStaticLoggerTaskID LogTypeHygieneFetch;  // 6
extern CStaticLoggerTaskID LogTypeHygieneWait;  // 7
extern CStaticLoggerTaskID LogTypeMedicineFetch;  // 8
extern CStaticLoggerTaskID LogTypeMedicineWait;  // 9
extern CStaticLoggerTaskID LogTypeEntertainmentFetch;  // 10
extern CStaticLoggerTaskID LogTypeEntertainmentWait;  // 11
extern CStaticLoggerTaskID LogTypeWork;  // 12
extern CStaticLoggerTaskID LogTypeDeliver;  // 13
extern CStaticLoggerTaskID LogTypeFetchResource;  // 14
// The highest number is 15, one below kLoggerTaskIDCount, so an array indexed directly by log type
// needs exactly that many slots.
extern CStaticLoggerTaskID LogTypeWaitForSpace;  // 15

// CStaticHistoryTaskTypeID
extern CStaticHistoryTaskTypeID TaskTypeInvalid;  // 1
// This vocabulary starts at 1, with TaskTypeInvalid, so a value of 0 matches no task type, not
// even the invalid one.
extern CStaticHistoryTaskTypeID TaskTypeArrive;  // 2
extern CStaticHistoryTaskTypeID TaskTypeCarryMedicineHome;  // 3
extern CStaticHistoryTaskTypeID TaskTypeCleaning;  // 4
// Clothing, hygiene, nutrition and wealth each have four neighbouring entries, while entertainment
// and medicine lack BringHome and have three. Offsets within a group therefore differ: Failed is
// the second entry for clothing (6 after 5) but the first for entertainment (16).
extern CStaticHistoryTaskTypeID TaskTypeClothingBringHome;  // 5
extern CStaticHistoryTaskTypeID TaskTypeClothingFailed;  // 6
extern CStaticHistoryTaskTypeID TaskTypeClothingGoToProvider;  // 7
extern CStaticHistoryTaskTypeID TaskTypeClothingSucceeded;  // 8
extern CStaticHistoryTaskTypeID TaskTypeConstruct;  // 9
extern CStaticHistoryTaskTypeID TaskTypeDancingWithCompany;  // 10
extern CStaticHistoryTaskTypeID TaskTypeDeliveringCollect;  // 11
extern CStaticHistoryTaskTypeID TaskTypeDeliveringWealthGood;  // 12
extern CStaticHistoryTaskTypeID TaskTypeDeliverResource;  // 13
extern CStaticHistoryTaskTypeID TaskTypeDeliverWeapon;  // 14
extern CStaticHistoryTaskTypeID TaskTypeEnjoyingFestival;  // 15
extern CStaticHistoryTaskTypeID TaskTypeEntertainmentFailed;  // 16
extern CStaticHistoryTaskTypeID TaskTypeEntertainmentGoToProvider;  // 17
extern CStaticHistoryTaskTypeID TaskTypeEntertainmentSucceeded;  // 18
extern CStaticHistoryTaskTypeID TaskTypeExtinguishFire;  // 19
extern CStaticHistoryTaskTypeID TaskTypeFlee;  // 20
extern CStaticHistoryTaskTypeID TaskTypeFullSermon;  // 21
extern CStaticHistoryTaskTypeID TaskTypeGather;  // 22
extern CStaticHistoryTaskTypeID TaskTypeGetResource;  // 23
extern CStaticHistoryTaskTypeID TaskTypeGoingToFestival;  // 24
extern CStaticHistoryTaskTypeID TaskTypeGoToSermon;  // 25
extern CStaticHistoryTaskTypeID TaskTypeHoldingSermon;  // 26
extern CStaticHistoryTaskTypeID TaskTypeHunt;  // 27
extern CStaticHistoryTaskTypeID TaskTypeHygieneBringHome;  // 28
extern CStaticHistoryTaskTypeID TaskTypeHygieneFailed;  // 29
extern CStaticHistoryTaskTypeID TaskTypeHygieneGoToProvider;  // 30
extern CStaticHistoryTaskTypeID TaskTypeHygieneSucceeded;  // 31
// The three idle entries are separate numbers, so a comparison with this one doesn't cover 33 and
// 34.
extern CStaticHistoryTaskTypeID TaskTypeIdle;  // 32
extern CStaticHistoryTaskTypeID TaskTypeIdlePriest;  // 33
extern CStaticHistoryTaskTypeID TaskTypeIdleSpouse;  // 34
extern CStaticHistoryTaskTypeID TaskTypeInSermon;  // 35
extern CStaticHistoryTaskTypeID TaskTypeKnockDown;  // 36
extern CStaticHistoryTaskTypeID TaskTypeLeave;  // 37
extern CStaticHistoryTaskTypeID TaskTypeMedicineFailed;  // 38
extern CStaticHistoryTaskTypeID TaskTypeMedicineGoToProvider;  // 39
extern CStaticHistoryTaskTypeID TaskTypeMedicineSucceeded;  // 40
extern CStaticHistoryTaskTypeID TaskTypeNutritionBringHome;  // 41
extern CStaticHistoryTaskTypeID TaskTypeNutritionFailed;  // 42
extern CStaticHistoryTaskTypeID TaskTypeNutritionGoToProvider;  // 43
extern CStaticHistoryTaskTypeID TaskTypeNutritionSucceeded;  // 44
extern CStaticHistoryTaskTypeID TaskTypePayCollect;  // 45
extern CStaticHistoryTaskTypeID TaskTypeProduce;  // 46
extern CStaticHistoryTaskTypeID TaskTypeRepair;  // 47
extern CStaticHistoryTaskTypeID TaskTypeRepairAlarm;  // 48
extern CStaticHistoryTaskTypeID TaskTypeReturnConstructionMaterial;  // 49
extern CStaticHistoryTaskTypeID TaskTypeTalkingToCompany;  // 50
extern CStaticHistoryTaskTypeID TaskTypeTaxCollectorCollectedTax;  // 51
extern CStaticHistoryTaskTypeID TaskTypeTaxCollectorOnWayToTaxableBuilding;  // 52
extern CStaticHistoryTaskTypeID TaskTypeTaxCollectorReturningToTreasury;  // 53
extern CStaticHistoryTaskTypeID TaskTypeUpgrade;  // 54
extern CStaticHistoryTaskTypeID TaskTypeWaitForTreasurySpace;  // 55
extern CStaticHistoryTaskTypeID TaskTypeWaitingForCompany;  // 56
extern CStaticHistoryTaskTypeID TaskTypeWealthBringHome;  // 57
extern CStaticHistoryTaskTypeID TaskTypeWealthFailed;  // 58
extern CStaticHistoryTaskTypeID TaskTypeWealthGoToProvider;  // 59
extern CStaticHistoryTaskTypeID TaskTypeWealthSucceeded;  // 60
// Ignoring case, the names from 2 to 60 are in alphabetical order; 61 to 63 are not. New names
// belong at the end in the same way, because inserting one in its alphabetical place would shift
// the numbers after it and change the meaning of any number already stored.
extern CStaticHistoryTaskTypeID TaskTypeFetchingMedicineForFarmAnimal;  // 61
extern CStaticHistoryTaskTypeID TaskTypeFetchingWaterForFarmAnimal;  // 62
extern CStaticHistoryTaskTypeID TaskTypeGeologistRefillObject;  // 63

// CStaticHistoryTaskFailureID
extern CStaticHistoryTaskFailureID TaskFailureNone;  // 1
// As TaskFailureNone is 1, a field left at 0 doesn't compare equal to "no failure"; it has to be
// set explicitly.
extern CStaticHistoryTaskFailureID TaskFailureNoPath;  // 2

// CStaticHistoryFleeReasonID
extern CStaticHistoryFleeReasonID FleeReasonNone;  // 1
// Here too the None entry is 1, so testing a flee reason against zero doesn't tell whether there
// is one.
extern CStaticHistoryFleeReasonID FleeReasonAttack;  // 2
extern CStaticHistoryFleeReasonID FleeReasonBees;  // 3

// CStaticHistoryIdleReasonID
extern CStaticHistoryIdleReasonID IdleReasonNone;  // 1
// IdleReasonNone counts as one of the 16 entries, which leaves 15 actual reasons, numbered 2 to
// 16.
extern CStaticHistoryIdleReasonID IdleReasonNoResource;  // 2
extern CStaticHistoryIdleReasonID IdleReasonOutstockFull;  // 3
extern CStaticHistoryIdleReasonID IdleReasonBuildingStopped;  // 4
extern CStaticHistoryIdleReasonID IdleReasonBuildingDamaged;  // 5
extern CStaticHistoryIdleReasonID IdleReasonStarving;  // 6
extern CStaticHistoryIdleReasonID IdleReasonNoClothing;  // 7
extern CStaticHistoryIdleReasonID IdleReasonIll;  // 8
extern CStaticHistoryIdleReasonID IdleReasonNoHygiene;  // 9
extern CStaticHistoryIdleReasonID IdleReasonBored;  // 10
extern CStaticHistoryIdleReasonID IdleReasonPoor;  // 11
extern CStaticHistoryIdleReasonID IdleReasonNoTargetBuilding;  // 12
extern CStaticHistoryIdleReasonID IdleReasonNoStoreHouse;  // 13
extern CStaticHistoryIdleReasonID IdleReasonNoMedicineForFarmAnimals;  // 14
extern CStaticHistoryIdleReasonID IdleReasonNoWaterForFarmAnimals;  // 15
extern CStaticHistoryIdleReasonID IdleReasonNoSpaceInStoreHouse;  // 16

// CStaticPlacementStateID
extern CStaticPlacementStateID PlacementStateOK;  // 0
// PlacementStateOK above reads as 0 in code, but requesting 0 lets the manager choose its number.
// Compare states with the object; looking its name up in the manager need not give 0.
extern CStaticPlacementStateID PlacementStateBlocked;  // 1
extern CStaticPlacementStateID PlacementStateWrongTerrain;  // 2
extern CStaticPlacementStateID PlacementStateWrongCityLevel;  // 3
extern CStaticPlacementStateID PlacementStateWrongBuildingBase;  // 4
extern CStaticPlacementStateID PlacementStateBuildingBaseOccupied;  // 5
extern CStaticPlacementStateID PlacementStateFogOfWar;  // 6
extern CStaticPlacementStateID PlacementStateUnreachable;  // 7
extern CStaticPlacementStateID PlacementStateWrongTerritory;  // 8
extern CStaticPlacementStateID PlacementStateTooSteep;  // 9
extern CStaticPlacementStateID PlacementStateTurretTypeMismatch;  // 10
extern CStaticPlacementStateID PlacementStateUnreachableFromKeep;  // 11
// This is not the end of the range: specific states follow up to 19, so it can't serve as an upper
// bound.
extern CStaticPlacementStateID PlacementStateUnknownProblem;  // 12
extern CStaticPlacementStateID PlacementStateDirectLinkExists;  // 13
extern CStaticPlacementStateID PlacementStateTurretsTooClose;  // 14
extern CStaticPlacementStateID PlacementStateCostCheckFailed;  // 15
extern CStaticPlacementStateID PlacementStateRoadTooShort;  // 16
extern CStaticPlacementStateID PlacementStateOtherRoad;  // 17
extern CStaticPlacementStateID PlacementStateInfertile;  // 18
extern CStaticPlacementStateID PlacementStateMiddleTurretInvalid;  // 19

// Number of entries of each vocabulary.
constexpr uint32_t kLoggerTaskIDCount = 16;
// Numbers start at 1, so the count is also the highest number. A loop has to run from 1 to 63
// inclusive; stopping below the count would miss TaskTypeGeologistRefillObject.
constexpr uint32_t kHistoryTaskTypeIDCount = 63;
constexpr uint32_t kHistoryTaskFailureIDCount = 2;
constexpr uint32_t kHistoryFleeReasonIDCount = 3;
// Equal to kLoggerTaskIDCount, but the ranges differ: 1 to 16 here, 0 to 15 there.
constexpr uint32_t kHistoryIdleReasonIDCount = 16;
// Numbers start at 0 as for the logger, so the highest is 19 and the count itself is no valid
// state.
constexpr uint32_t kPlacementStateIDCount = 20;

}  // namespace EGL
