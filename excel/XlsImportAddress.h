#pragma once
// The address-book import: contact cards from the first sheet of an Excel
// 97-2003 workbook. The first row holds the column titles, recognised by
// Korean title words (the user corrects the match in CFieldMappingDlg when
// something is missing); every further row becomes a card, and the cards
// the planner does not hold yet are stored, all in one transaction.
//
// Constructing the importer runs the whole import.
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_set>
#include <vector>

class CAddressBook;
class CRecordPtrList;
class QWidget;

namespace YExcel {
class ExcelBook;
class ExcelCell;
class ExcelSheet;
}

class CXlsImportAddress
{
public:
    // The planner fields, in the order their columns are looked for.
    enum Field {
        GivenName, Surname, MiddleName, TitleEnglish, TitleKorean, NickName, Group, Company, Department,
        Position, Email, HomePhone, CompanyPhone, MobilePhone, Fax, HomePostalCode, HomeAddress,
        CompanyPostalCode, CompanyAddress, Birthday, Solar, Homepage, Memo, FieldCount
    };

    // Runs the import (Run).
    explicit CXlsImportAddress(QWidget* parent = nullptr);
    // A second constructor for tests that call the steps one by one.
    struct NoRun {};
    CXlsImportAddress(NoRun, QWidget* parent = nullptr);
    ~CXlsImportAddress();
    CXlsImportAddress(const CXlsImportAddress&) = delete;
    CXlsImportAddress& operator=(const CXlsImportAddress&) = delete;

    void Run();
    // Asks for the file, loads it and reads the titles of sheet 0. 1 or 0.
    int SelectFile();
    // Finds each field's column, asking the user when something is missing.
    // 1 to go on, 0 to stop.
    int MatchColumns();
    // The column whose lower-cased title contains word, the leftmost one.
    int FindColumn(const QString& word, int& column) const;
    int ShowFieldMapping();
    int LoadExistingAddresses();
    void ReadRows();
    void SaveRecords();

    static QString GetCellText(const YExcel::ExcelCell* cell);
    // Sets the card's birth year, month and day from a cell text, or leaves
    // all three empty when the text holds no valid date.
    static void ParseBirthday(const QString& text, CAddressBook& card);
    // 1 solar, 0 lunar.
    static int IsSolarText(const QString& text);
    int IsDuplicate(const CAddressBook& card) const;

    const QStringList& Titles() const { return m_titles; }
    int* Columns() { return m_columns; }
    int ColumnCount() const { return m_columnCount; }
    int CardCount() const { return int(m_cards.size()); }

private:
    // Cards compared by every field the import reads (all but the group's
    // key and the dates of the record), so that a stored card and a row
    // match exactly when they are equal field by field.
    struct SameCard {
        std::size_t operator()(const CAddressBook* card) const;
        bool operator()(const CAddressBook* a, const CAddressBook* b) const;
    };
    QString Text(YExcel::ExcelSheet* sheet, int row, Field field) const;

    QWidget* m_parent;
    std::vector<std::unique_ptr<CAddressBook>> m_cards;
    std::unique_ptr<YExcel::ExcelBook> m_book;
    QStringList m_titles;
    int m_columnCount = 0;
    // The cards stored before the import, and an index of them.
    std::unique_ptr<CRecordPtrList> m_stored;
    std::unordered_set<const CAddressBook*, SameCard, SameCard> m_existing;
    int m_columns[FieldCount];
};
