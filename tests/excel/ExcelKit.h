#pragma once
// Helpers of the list export and address-import tests: the live document on
// blank files, a fake category choice, scripted pickers and a reader of the
// workbooks written.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>

#include "data/AddressBook.h"
#include "data/DocKit.h"
#include "excel/XlsExport.h"
#include "excel/workbook/ExcelBook.h"
#include "ui/ShellHooks.h"

namespace exceltest {

using namespace doctest;

inline std::filesystem::path Fs(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// A workbook read back: sheet names and cell texts ("" for an empty cell).
class Book
{
public:
    explicit Book(const QString& path) { m_ok = m_book.Load(Fs(path)); }
    bool Ok() const { return m_ok; }
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; m_book.GetWorksheet(i); ++i)
            names << Q(m_book.SheetName(i));
        return names;
    }
    QString At(int sheet, int row, int column)
    {
        YExcel::ExcelSheet* s = m_book.GetWorksheet(sheet);
        if (!s || row >= s->GetTotalRows() || column >= s->GetTotalCols())
            return QString();
        const char16_t* text = s->Cell(row, column)->GetWideText();
        return text ? QString::fromUtf16(text) : QString();
    }
    // The texts of one row, up to its last filled cell.
    QStringList Row(int sheet, int row)
    {
        QStringList cells;
        YExcel::ExcelSheet* s = m_book.GetWorksheet(sheet);
        for (int c = 0; s && c < s->GetTotalCols(); ++c)
            cells << At(sheet, row, c);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells;
    }
    int Rows(int sheet)
    {
        YExcel::ExcelSheet* s = m_book.GetWorksheet(sheet);
        return s ? s->GetTotalRows() : -1;
    }
    YExcel::ExcelBook& Raw() { return m_book; }

private:
    YExcel::ExcelBook m_book;
    bool m_ok = false;
};

// What the fake category choice answers, and how often it was asked.
struct Choice {
    bool accept = true;
    int mask = 0;
    int firstDay = 0;
    int lastDay = 0;
    int calls = 0;
};

class ExcelFixture : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        m_saved = ShellHooks();
        ShellHooks().runExcelCategoryChoice = [this](QWidget*, int& mask, int& first, int& last) {
            ++m_choice.calls;
            mask = m_choice.mask;
            first = m_choice.firstDay;
            last = m_choice.lastDay;
            return m_choice.accept;
        };
        m_target = m_dir.path() + QStringLiteral("/out/list.xls");
        QDir().mkpath(m_dir.path() + QStringLiteral("/out"));
    }
    void TearDown() override
    {
        CXlsExport::SetReader(nullptr);
        CXlsExport::SetBeforeSave(nullptr);
        ShellHooks() = m_saved;
        KitFixture::TearDown();
    }

    // Runs the list export of mask into m_target.
    int Export(int mask, int firstDay = 0, int lastDay = 0)
    {
        m_choice.mask = mask;
        m_choice.firstDay = firstDay;
        m_choice.lastDay = lastDay;
        testsupport::Prompt().QueuePath(m_target);
        CXlsExport exporter;
        return exporter.XlsExport();
    }
    // Hands records in without the database: each kind's list is made anew
    // by make at every read.
    static void Feed(std::function<void(int dataType, CRecordPtrList& out)> make)
    {
        CXlsExport::SetReader([make](int dataType, CRecordPtrList& out, const CQueryCondition&) {
            make(dataType, out);
            return 0;
        });
    }
    static int Pickers()
    {
        int n = 0;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            n += call.kind != CScriptedPrompt::Kind::Message;
        return n;
    }
    // Stores a card; fields as named.
    CAddressBook* Card(const QString& name)
    {
        auto* card = new CAddressBook;
        card->Name = name;
        m_cards.emplace_back(card);
        return card;
    }
    void Store(CAddressBook* card) { ASSERT_EQ(m_doc->NewData(card), 0); }

    CShellHooks m_saved;
    Choice m_choice;
    QString m_target;
    std::vector<std::unique_ptr<CAddressBook>> m_cards;
};

} // namespace exceltest
