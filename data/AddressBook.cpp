/*
 * Address book contact record that exposes its text fields by number and gives each field's
 * caption. GetString and the column-word table share the numbering 0..20. In that numbering,
 * 15..18 are the birthday parts and the solar flag, which have no plain text pointer.
 */
#include "data/AddressBook.h"

#include "platform/StringTable.h"

CAddressBook::CAddressBook() : CBaseData(DT_ADDRESSBOOK)
{
}

QString* CAddressBook::GetString(int index)
{
    switch (index) {
    // Number 4 gives the group's name, held in the embedded group record rather than in a text of
    // the contact.
    case 0: return &Name;
    case 1: return &Email;
    case 2: return &MobilePhone;
    case 3: return &HomePhone;
    case 4: return &Group.Content;
    case 5: return &NickName;
    case 6: return &Company;
    case 7: return &Department;
    case 8: return &Position;
    case 9: return &CompanyPhone;
    case 10: return &Fax;
    case 11: return &HomeAddress;
    case 12: return &HomePostalCode;
    case 13: return &CompanyAddress;
    case 14: return &CompanyPostalCode;
    case 19: return &Homepage;
    case 20: return &Memo;
    default: return nullptr;
    }
}

void CAddressBook::GetFieldCaption(QString& caption, int source, int index)
{
    static const char* const kColumns[FieldCount] = {
        "Name", "Email", "MobilePhone", "HomePhone", "Content", "NickName", "Company",
        "Department", "Position", "CompanyPhone", "Fax", "HomeAddress", "HomePostalCode",
        "CompanyAddress", "CompanyPostalCode", "BirthYear", "BirthMonth", "BirthDay", "Solar",
        "Homepage", "Memo"};

    caption.clear();
    // Any number outside 0..20 leaves the caption empty.
    if (index < 0 || index >= FieldCount)
        return;
    if (source == 0) {
        // The captions 10369..10372 cover birthday, calendar flag, Homepage
        // and Memo; numbers 19 and 20 share the last two.
        caption = StringTableText(IDS_10354 + (index > 18 ? index - 2 : index));
    } else if (source == 1) {
        caption = QString::fromLatin1(kColumns[index]);
    }
}
