#pragma once
// Record kinds. Every document operation, the print callbacks and the merge
// code name a kind of record by one of these codes; each code maps to one
// table (see GetTableName).

enum DataTypeCode : int {
    DT_PRIMARYTASK = 5000,       // CPrimaryTask, "Primarytask"
    DT_SCHEDULE = 5010,          // CSchedule, "Schedule"
    DT_PLOG = 5020,              // CPlog, "Plog"
    DT_WEEKLYVELLICOR = 5030,    // CWeeklyVellicor, "WeeklyVellicor"
    DT_WLLINK = 5033,            // CWLLink, "WLLink"
    DT_WLROLE = 5034,            // CWLRole, "WLRole"
    DT_WLGOAL = 5035,            // CWLGoal, "WLGoal"
    DT_MAINTASK = 5040,          // CMainTask, "MainTask"
    DT_GOAL = 5050,              // CGoalSet, "Goal"
    DT_GOALMIDDLESTEP = 5055,    // CMiddleStep, "GoalMiddleStep"
    DT_MISSION = 5060,           // CMission, "Mission"
    DT_PLOGFILE = 5070,          // CPlogFile, "PlogFile" (file-data database)
    DT_ADDRESSGROUP = 5080,      // CAddressGroup, "AddressGroup"
    DT_PLOGGROUP = 5110,         // CPlogGroup, "PlogGroup"
    DT_ADDRESSBOOK = 5120,       // CAddressBook, "AddressBook"
    DT_MASK = 5130,              // CMask, "Mask": any exception row
    DT_MASK_TASK = 5131,         // CMask: exception rows of primary tasks (Mask kind 1)
    DT_MASK_SCHEDULE = 5132,     // CMask: exception rows of appointments (Mask kind 2)
    DT_MASK_COUNT_REPEAT = 5140, // query kind only: Mask rows by RepeatFK from a date
    DT_MASK_COUNT_CHILD = 5150,  // query kind only: Mask rows by ChildFK
    DT_GOOGLEINFO = 5160,        // CGoogleInfo, "GoogleInfo"
    DT_GOOGLESCHEDULE = 5161,    // CGoogleSchedule, "GoogleSchedule"
    DT_GOOGLEALARM = 5162,       // CGoogleAlarm, "GoogleAlarm"
    DT_QDCALENDER = 5170,        // CQDCalender, "QDCalender"
};

// Kind of the repeating record that a Mask row belongs to (its DataType column).
enum MaskRecordType : int {
    MASK_PRIMARYTASK = 1,
    MASK_SCHEDULE = 2,
    MASK_GOOGLESCHEDULE = 3,
};
