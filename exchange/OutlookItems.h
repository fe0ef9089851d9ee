#pragma once
// Outlook-shaped items as the import reads them: the properties of Outlook's
// appointment, task, note and contact items, already in the planner's types
// (local date-times, automation booleans -1/0). The reader layer fills them
// from exported files; the import reads nothing else.
#include <QString>

#include <variant>

#include "platform/OleDateTime.h"

// Outlook's item types, as a folder's DefaultItemType and an item's kind.
enum OutlookItemType : int {
    olAppointmentItem = 1,
    olContactItem = 2,
    olTaskItem = 3,
    olNoteItem = 5,
    olDistributionListItem = 7,
};

// Outlook's default folders.
enum OutlookDefaultFolder : int {
    olFolderCalendar = 9,
    olFolderContacts = 10,
    olFolderNotes = 12,
    olFolderTasks = 13,
};

// An appointment's recurrence pattern.
struct OutlookRecurrencePattern {
    int RecurrenceType = 0; // 0 daily, 1 weekly, 2 monthly, 3 month-nth, 5 yearly, 6 year-nth
    int Interval = 1;       // months for the two yearly types
    int NoEndDate = -1;     // automation boolean
    COleDateTime PatternStartDate;
    COleDateTime PatternEndDate;
    int DayOfWeekMask = 0;  // bit 0 Sunday ... bit 6 Saturday
    int Instance = 0;       // 1-4, 5 = last (month-nth and year-nth)
};

struct OutlookAppointmentItem {
    QString Subject;
    QString Body;
    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    int AllDayEvent = 0; // automation boolean
    int Duration = 0;    // minutes
    COleDateTime Start;
    COleDateTime End;
    int ReminderSet = 0; // automation boolean
    int ReminderMinutesBeforeStart = 0;
    int IsRecurring = 0; // automation boolean
    OutlookRecurrencePattern Pattern;
};

struct OutlookTaskItem {
    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    QString Subject;
    QString Body;
};

struct OutlookNoteItem {
    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    QString Body;
};

struct OutlookContactItem {
    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    QString FullName;
    QString NickName;
    QString Email1Address;
    QString Email2Address;
    QString Email3Address;
    QString Categories;
    QString CompanyName;
    QString Department;
    QString JobTitle;
    QString HomeAddressPostalCode;
    QString HomeAddressStreet;
    QString HomeAddressCity;
    QString HomeAddressState;
    QString HomeAddressCountry;
    QString BusinessAddressPostalCode;
    QString BusinessAddressStreet;
    QString BusinessAddressCity;
    QString BusinessAddressState;
    QString BusinessAddressCountry;
    // 4501-01-01 when the contact has none, as Outlook gives it.
    COleDateTime Birthday = COleDateTime(4501, 1, 1, 0, 0, 0);
    QString WebPage;
    QString Body;
    QString MobileTelephoneNumber;
    QString BusinessTelephoneNumber;
    QString HomeTelephoneNumber;
    QString BusinessFaxNumber;
    QString HomeFaxNumber;
};

// One item of a folder walk with its kind. An item of another kind (a
// contact group) carries no properties.
struct OutlookItem {
    int kind = 0;
    std::variant<std::monostate, OutlookAppointmentItem, OutlookTaskItem, OutlookNoteItem, OutlookContactItem> data;
};
