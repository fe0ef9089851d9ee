#pragma once
// How the goal, mission and main-task views run their record dialogs. Each
// call runs one dialog modally on the record (or text) it is handed and
// answers IDOK or IDCANCEL; on IDOK the record holds what was entered. Tests
// install a scripted factory instead of the real dialogs.
#include <QString>

#include "platform/OleDateTime.h"

class CGoalSet;
class CMission;
class CPrimaryTask;
class CSchedule;
class QWidget;

class IPlanningDialogFactory
{
public:
    virtual ~IPlanningDialogFactory();

    virtual int RunMission(QWidget* parent, int newRecord, CMission* mission) = 0;
    virtual int RunGoalSet(QWidget* parent, int newRecord, CGoalSet* goal) = 0;
    // text goes in as the row's text and comes back as entered.
    virtual int RunMainTask(QWidget* parent, int newRecord, QString& text) = 0;
    virtual int RunAddToSchedule(QWidget* parent, const QString& content, const COleDateTime& date,
                                 CSchedule* schedule) = 0;
    virtual int RunAddToPrimaryTask(QWidget* parent, const QString& content, const COleDateTime& date,
                                    CPrimaryTask* task) = 0;

    // The installed factory, or the real dialogs when none is.
    static IPlanningDialogFactory& Current();
    // Installs a factory (null: back to the real dialogs); not owned.
    static void Install(IPlanningDialogFactory* factory);
};
