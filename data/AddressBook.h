#pragma once
// A contact of the address book.
#include "data/AddressGroup.h"
#include "data/BaseData.h"

class CAddressBook : public CBaseData
{
public:
    // Number of the address book's fields (text numbers 0..20), shared by the
    // address view's column choice and by import and export.
    static constexpr int FieldCount = 21;

    CAddressBook();
    CAddressBook(const CAddressBook& other) = default;
    CAddressBook& operator=(const CAddressBook& other) = default;
    ~CAddressBook() override = default;

    // The field of that number in the address book's numbering; null for
    // 15..18 (birthday and calendar flag are not plain texts) and for numbers
    // outside 0..20.
    QString* GetString(int index) override;
    int GetStringCount() const override { return FieldCount; }

    // The caption of field `index`: source 0 the on-screen caption from the
    // string table, source 1 the table's column word; "" otherwise.
    static void GetFieldCaption(QString& caption, int source, int index);

    QString Name;
    QString Email;
    QString MobilePhone;
    QString HomePhone;
    // The contact's group: its key is the stored GroupGUID, its Content the
    // group's name.
    CAddressGroup Group;
    QString CompanyPhone;
    QString Fax;
    QString NickName;
    QString Company;
    QString Department;
    QString Position;
    QString HomePostalCode;
    QString HomeAddress;
    QString CompanyPostalCode;
    QString CompanyAddress;
    int Solar = 1;  // 1 the birthday is a solar date, 0 lunar
    QString BirthYear;
    QString BirthMonth;
    QString BirthDay;
    QString Homepage;
    QString Memo;
};
