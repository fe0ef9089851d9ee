#pragma once
// A contact as the Outlook import keeps it: one e-mail address, the first
// category, the two addresses as one text each and the birthday as texts.
#include <QString>

#include "platform/OleDateTime.h"

class CBaseData;

class COutlookAddress
{
public:
    virtual ~COutlookAddress() = default;

    // Fills the address-book entry target from this record; the group is
    // carried by its name. 1; 0 when target is null or no entry.
    int CopyToAddressBook(CBaseData* target) const;

    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    QString FullName;
    QString NickName;
    QString Email;
    QString Category;
    QString CompanyName;
    QString Department;
    QString JobTitle;
    QString HomePostalCode;
    QString HomeAddress;
    QString BusinessPostalCode;
    QString BusinessAddress;
    int Solar = 1;
    QString BirthYear;
    QString BirthMonth;
    QString BirthDay;
    QString WebPage;
    QString Body;
    QString MobilePhone;
    QString BusinessPhone;
    QString HomePhone;
    QString Fax;
};
