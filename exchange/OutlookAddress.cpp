#include "exchange/OutlookAddress.h"

#include "data/AddressBook.h"

int COutlookAddress::CopyToAddressBook(CBaseData* target) const
{
    auto* entry = dynamic_cast<CAddressBook*>(target);
    if (!entry)
        return 0;
    entry->SetCreateTime(CreationTime);
    entry->SetModifyTime(LastModificationTime);
    entry->Name = FullName;
    entry->NickName = NickName;
    entry->Email = Email;
    entry->Group.Content = Category;
    entry->Company = CompanyName;
    entry->Department = Department;
    entry->Position = JobTitle;
    entry->HomePostalCode = HomePostalCode;
    entry->HomeAddress = HomeAddress;
    entry->CompanyPostalCode = BusinessPostalCode;
    entry->CompanyAddress = BusinessAddress;
    entry->Solar = Solar;
    entry->BirthYear = BirthYear;
    entry->BirthMonth = BirthMonth;
    entry->BirthDay = BirthDay;
    entry->Homepage = WebPage;
    entry->Memo = Body;
    entry->MobilePhone = MobilePhone;
    entry->CompanyPhone = BusinessPhone;
    entry->HomePhone = HomePhone;
    entry->Fax = Fax;
    return 1;
}
