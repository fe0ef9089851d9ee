// The address book: the pane's pages, filter, order, mail links and export,
// the view's add, and the card dialog, group editor and column chooser.
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "../bench/AddressCards.h"
#include "PlogTestKit.h"
#include "data/QueryCondition.h"
#include "data/AddressBook.h"
#include "ui/ShellHooks.h"
#include "ui/ImageRgnButton.h"
#include "support/ExclusiveHold.h"
#include "support/TestSupport.h"
#include "ui/ItemData.h"
#include "ui/PageButton.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"
#include "views/planning/AddressDialogs.h"
#include "views/planning/AddressView.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/ResultListUtil.h"
#include "views/planning/UnitfySearchListCtrl.h"

using namespace plogtest;

namespace {

// Records the addresses handed to the desktop.
class CUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // The encoded form of each link handed to the desktop, in order.
    QStringList urls;
public slots:
    // Named by string in setUrlHandler; toEncoded keeps the percent escapes as they were sent.
    void Open(const QUrl& url) { urls << QString::fromLatin1(url.toEncoded()); }
};

// Each test starts from the default columns and widths, and mailto links land in m_urls instead of
// reaching the desktop.
class AddressTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        // The settings store outlives a test: each starts from the default
        // columns (name first) and widths.
        m_doc->SetRegString(QStringLiteral("AddressSelectFieldList"), QString());
        m_doc->SetRegString(QStringLiteral("AddressSelectFieldWidth"), QString());
        // Unset in TearDown so the handler does not outlive m_urls.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_urls, "Open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // A test's export hook may capture its locals, so it must not outlive the test.
        ShellHooks().addressExport = nullptr;
        // The view goes before the base fixture's teardown.
        m_view.reset();
        PlogFixture::TearDown();
    }
    // Makes the list exactly rows rows tall at 25 pixels a row: for 10 rows and a viewport of 400
    // at height 600, the window becomes 600 + 250 - 400 = 450, giving a 250-pixel viewport. A
    // second call replaces the earlier view.
    CAddressWnd* Open(int rows = 10)
    {
        m_view = std::make_unique<CAddressView>(nullptr);
        m_view->resize(900, 600);
        m_view->show();
        m_view->OnInitialUpdate();
        // Lets the layout run so the viewport height read next is current.
        QCoreApplication::processEvents();
        CAddressWnd* pane = m_view->Pane();
        const int viewport = pane->List()->viewport()->height();
        m_view->resize(900, 600 + rows * 25 - viewport);
        QCoreApplication::processEvents();
        // Guards the arithmetic above: a different row height or layout shows up here.
        EXPECT_EQ(pane->List()->viewport()->height() / 25, rows);
        // Forced, so the read uses the new row count.
        pane->Refresh(TRUE);
        return pane;
    }
    // The card is stored at once and kept in m_cards, so a test can change fields and UpdateData
    // it later; an empty group becomes 기타.
    CAddressBook* AddCard(const QString& name, const QString& email = QString(), const QString& group = QString())
    {
        auto* card = new CAddressBook;
        card->Name = name;
        card->Email = email;
        card->Group.Content = group.isEmpty() ? QStringLiteral("기타") : group;
        EXPECT_EQ(m_doc->NewData(card), 0);
        m_cards.emplace_back(card);
        return card;
    }
    QStringList Column(int column = 0) const
    {
        QStringList texts;
        CUnitfySearchListCtrl* list = m_view->Pane()->List();
        for (int row = 0; row < list->GetRowCount(); ++row)
            texts << list->CellText(row, column);
        return texts;
    }
    // The first column of the first row as a number, or -1 when the query fails or returns
    // nothing.
    int Count(const QString& sql)
    {
        CQDRecordsetPtr rows = m_doc->GetGeneralDatabase().Select(sql);
        return rows && !rows->IsEOF() ? rows->GetValueAt(0).ToString().toInt() : -1;
    }
    // A real click 10 pixels into the column's section, so the header's own handling reports it.
    void ClickHeader(int column)
    {
        QHeaderView* header = m_view->Pane()->List()->Header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, 5));
    }
    // Empty when the setting is not stored.
    QString Reg(const QString& name)
    {
        QString value;
        m_doc->GetRegString(name, value);
        return value;
    }

    CUrlRecorder m_urls;
    std::unique_ptr<CAddressView> m_view;
    std::vector<std::unique_ptr<CAddressBook>> m_cards;
};

} // namespace

// Addresses are trimmed, empty ones dropped and the rest joined with commas; ?, =, &, CR LF,
// colon, space and % are percent-escaped so they stay inside the address, non-ASCII goes as UTF-8
// escapes, + is kept, and no address gives a bare mailto:.
TEST(AddressMail, LinksCarryOnlyAddresses)
{
    const struct {
        QStringList emails;
        QString link;
    } cases[] = {
        {{"a@x.kr", "b@y.kr"}, "mailto:a@x.kr,b@y.kr"},
        {{"", "  ", " c@x.kr "}, "mailto:c@x.kr"},
        {{"e@x.kr?bcc=z@y.kr&body=hi"}, "mailto:e@x.kr%3Fbcc%3Dz@y.kr%26body%3Dhi"},
        {{"김@x.kr"}, "mailto:%EA%B9%80@x.kr"},
        {{"a@x.kr\r\nCc: z@y.kr"}, "mailto:a@x.kr%0D%0ACc%3A%20z@y.kr"},
        {{"a+b@x.kr", "50%@x.kr"}, "mailto:a+b@x.kr,50%25@x.kr"},
        {{}, "mailto:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildMailLink(c.emails), c.link) << c.emails.join(u'|').toStdString();
}

// Numbers outside the accepted fields (16 to 18, 21 and -1 here) and non-numbers are dropped,
// later duplicates too (the second 20), blanks around a number are trimmed, and a list with
// nothing left gives the default 0;1;2;9;4.
TEST(AddressFields, StoredFieldListsAreChecked)
{
    const struct {
        const char* text;
        QList<int> fields;
    } cases[] = {
        {"0;1;2;9;4;", {0, 1, 2, 9, 4}},
        {"", {0, 1, 2, 9, 4}},
        {"x;16;17;18;21;-1;", {0, 1, 2, 9, 4}},
        {"20;19;15;20;a;3", {20, 19, 15, 3}},
        {" 5 ;6", {5, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAddressFields(QString::fromUtf8(c.text)), c.fields) << c.text;
}

// The card without an address adds nothing; both addresses go in one link, the second with its ?
// and = escaped.
TEST_F(AddressTest, MailGoesToTheSelectedCards)
{
    AddCard(QStringLiteral("가"), QStringLiteral("a@x.kr"));
    AddCard(QStringLiteral("나"), QStringLiteral("b@y.kr?body=x"));
    AddCard(QStringLiteral("다"));
    CAddressWnd* pane = Open();
    pane->List()->selectAll();
    SendMessage(pane, WM_COMMAND, ID_SEARCH_SEND_MAIL);
    ASSERT_EQ(m_urls.urls.size(), 1);
    EXPECT_TRUE(m_urls.urls[0].startsWith(QStringLiteral("mailto:"))) << m_urls.urls[0].toStdString();
    EXPECT_TRUE(m_urls.urls[0].contains(QStringLiteral("a@x.kr"))) << m_urls.urls[0].toStdString();
    EXPECT_TRUE(m_urls.urls[0].contains(QStringLiteral("b@y.kr%3Fbody%3Dx"))) << m_urls.urls[0].toStdString();
}

TEST_F(AddressTest, CardsSortByTheClickedColumnsField)
{
    auto card = [this](const char* name, const char* company, const char* companyPhone, const char* homePhone) {
        CAddressBook* c = AddCard(QString::fromUtf8(name));
        c->Company = QString::fromUtf8(company);
        c->CompanyPhone = QString::fromUtf8(companyPhone);
        c->HomePhone = QString::fromUtf8(homePhone);
        // The fields were set after AddCard stored the card, hence UpdateData.
        EXPECT_EQ(m_doc->UpdateData(c), 0);
    };
    card("a", "Zeta", "02-2", "9");
    card("b", "Alpha", "02-3", "1");
    card("c", "Mid", "02-1", "5");
    // Column 0 shows the name, column 1 field 6 and column 2 field 9.
    m_doc->SetRegString(QStringLiteral("AddressSelectFieldList"), QStringLiteral("0;6;9;"));
    Open();
    // The list shows the read order reversed: the first click (flag 1)
    // shows ascending.
    ClickHeader(1); // 직장명
    // Companies Zeta, Alpha and Mid for a, b and c: ascending gives b, c, a.
    EXPECT_EQ(Column(0), (QStringList{"b", "c", "a"}));
    ClickHeader(2); // 직장전화, not the home phone
    // Company phones 02-2, 02-3 and 02-1 give c, a, b; the home phones 9, 1 and 5 would give b, c,
    // a, so the column's own field is used.
    EXPECT_EQ(Column(0), (QStringList{"c", "a", "b"}));
    // A second click on the same column reverses the order.
    ClickHeader(2);
    EXPECT_EQ(Column(0), (QStringList{"b", "a", "c"}));

    // Every field as a column: the last one (memo) sorts too.
    m_doc->SetRegString(QStringLiteral("AddressSelectFieldList"),
                        QStringLiteral("0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;19;20;"));
    Open();
    ASSERT_EQ(m_view->Pane()->List()->model()->columnCount(), 18);
    // The last of 18 columns holds field 20; GetSortFlag is indexed by field, not by column.
    SendMessage(m_view->Pane(), UM_LIST_SORT, 17); // as the header reports a click
    EXPECT_EQ(m_view->Pane()->GetSortFlag(20), 1);
    EXPECT_EQ(Column(0).size(), 3);
}

// Without an export hook the button is hidden and its command shows nothing; with one, Initialise
// shows the button and a hook result of 0 is reported with IDS_10071.
TEST_F(AddressTest, ExportShowsOnlyWithAnExportAndReportsFailure)
{
    CAddressWnd* pane = Open();
    EXPECT_TRUE(pane->Button(IDC_ADDRESS_EXPORT)->isHidden());
    EXPECT_FALSE(pane->Button(IDC_ADDRESS_ADD)->isHidden());
    SendMessage(pane, WM_COMMAND, IDC_ADDRESS_EXPORT);
    EXPECT_TRUE(Messages().isEmpty());

    int calls = 0;
    ShellHooks().addressExport = [&](QWidget*) {
        ++calls;
        return 0;
    };
    // Visibility is decided here, so a hook installed after the first open needs this call.
    pane->Initialise();
    EXPECT_FALSE(pane->Button(IDC_ADDRESS_EXPORT)->isHidden());
    Answer(IDS_10071);
    SendMessage(pane, WM_COMMAND, IDC_ADDRESS_EXPORT);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Messages(), QList<int>{IDS_10071});
}

// 26 cards at 10 rows a page give 3 pages, the last with 26 - 20 = 6; the 25 matches for 김 still
// need 3.
TEST_F(AddressTest, TheFilterPagesAndRefreshes)
{
    for (int i = 0; i < 25; ++i)
        AddCard(QStringLiteral("김%1").arg(i, 2, 10, QLatin1Char('0')));
    AddCard(QStringLiteral("이순신"));
    CAddressWnd* pane = Open(10);
    EXPECT_EQ(pane->GetPageCount(), 3);
    pane->GoToPage(3);
    EXPECT_EQ(pane->List()->GetRowCount(), 6);

    // Typing returns to page 1.
    m_view->SearchBox()->Edit()->setText(QStringLiteral("김"));
    EXPECT_EQ(pane->GetCurrentPage(), 1);
    EXPECT_EQ(pane->GetPageCount(), 3);
    // No match: one empty page, no pager.
    m_view->SearchBox()->Edit()->setText(QStringLiteral("zzzz"));
    EXPECT_EQ(pane->List()->GetRowCount(), 0);
    EXPECT_EQ(pane->GetPageCount(), 1);
    for (CPageButton* b : pane->PageButtons())
        EXPECT_TRUE(b->isHidden());

    // More rows fit: the poll re-reads without being forced.
    m_view->SearchBox()->Edit()->setText(QString());
    // 10 here: page 1 of the unfiltered book.
    const int before = pane->List()->GetRowCount();
    m_view->resize(m_view->width(), m_view->height() + 5 * 25);
    QCoreApplication::processEvents();
    // Not forced: the pane re-reads because more rows now fit, giving 15.
    pane->Refresh(FALSE);
    EXPECT_EQ(pane->List()->GetRowCount(), before + 5);
}

// A restore holding the data file exclusively must not make the pane's polls wait; the rows that
// now fit are read once the hold ends.
TEST_F(AddressTest, APollWhileARestoreHoldsTheFilesWaitsForItsEnd)
{
    for (int i = 0; i < 25; ++i)
        AddCard(QStringLiteral("김%1").arg(i, 2, 10, QLatin1Char('0')));
    CAddressWnd* pane = Open(10);
    ASSERT_EQ(pane->List()->GetRowCount(), 10);
    const QStringList shown = Column();

    // A restore's transaction holds the general file; the window grows.
    testsupport::CExclusiveHold other(m_doc->GetPaths().dataFilePath);
    ASSERT_TRUE(other.IsHeld());
    {
        // Scoped document work that ends before the last poll; CBusyWaits counts the waits on the
        // general database's connection.
        const CTrellaneDoc::CHoldingWork holding(*m_doc);
        const testsupport::CBusyWaits waits({m_doc->GetGeneralDatabase().GetConnection()});
        m_view->resize(m_view->width(), m_view->height() + 5 * 25);
        QCoreApplication::processEvents();
        // Fake time for three poll intervals, so polls fall due while the file is held.
        m_clock->Advance(3 * CAddressWnd::kPollMs);
        // The polls answered at once and kept what the list showed.
        EXPECT_EQ(waits.Count(), 0) << "a poll waited for the held file";
        EXPECT_EQ(Column(), shown);
        // Released inside the scope, so the file hold ends before CHoldingWork does.
        other.Release();
    }
    // The first poll after the work reads the rows that now fit.
    QCoreApplication::processEvents();
    m_clock->Advance(CAddressWnd::kPollMs);
    // The 10 rows plus the 5 the window grew by.
    EXPECT_EQ(pane->List()->GetRowCount(), 15);
}

// 12 cards at 10 a page: page 2 holds 2. Deleting both leaves 10, one page, so the pane moves back
// to page 1.
TEST_F(AddressTest, DeletingTheLastPageMovesToTheNewLastPage)
{
    for (int i = 0; i < 12; ++i)
        AddCard(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')));
    CAddressWnd* pane = Open(10);
    pane->GoToPage(2);
    ASSERT_EQ(pane->List()->GetRowCount(), 2);
    pane->List()->selectAll();
    // The delete's confirmation, answered OK.
    Answer(IDS_10048);
    SendMessage(pane, WM_COMMAND, IDC_ADDRESS_DELETE);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AddressBook Where IsDelete = 0")), 10);
    EXPECT_EQ(pane->GetCurrentPage(), 1);
    EXPECT_EQ(pane->List()->GetRowCount(), 10);
}

TEST_F(AddressTest, AnAddedCardShowsOnTopUntilTheNextRefresh)
{
    AddCard(QStringLiteral("김철수"));
    AddCard(QStringLiteral("이영희"));
    CAddressWnd* pane = Open();
    m_view->SearchBox()->Edit()->setText(QStringLiteral("이"));
    ASSERT_EQ(Column(), QStringList{QStringLiteral("이영희")});
    // SendMessage below runs the modal dialog and returns only when it closes, so the dialog is
    // filled and accepted from a timer that fires inside its loop.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CAddressAddDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        static_cast<QLineEdit*>(dlg->Control(IDC_CARD_NAME))->setText(QStringLiteral("박새로"));
        SendMessage(dlg, WM_COMMAND, IDOK);
    });
    SendMessage(pane, WM_COMMAND, IDC_ADDRESS_ADD);
    // The new card is shown on top even though it does not match the filter 이.
    EXPECT_EQ(Column(), (QStringList{QStringLiteral("박새로"), QStringLiteral("이영희")}));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AddressBook Where Name = '박새로'")), 1);
    // A forced refresh applies the filter again and drops the new card.
    pane->Refresh(TRUE);
    EXPECT_EQ(Column(), QStringList{QStringLiteral("이영희")});

    // Switching away hides the pane; back, it keeps its page and selection.
    pane->List()->selectRow(0);
    // 0 hides the pane and 1 shows it again without a refresh, so the page and selection are kept.
    m_view->ShowAddressWnd(0);
    EXPECT_TRUE(pane->isHidden());
    m_view->ShowAddressWnd(1);
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->List()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(Column(), QStringList{QStringLiteral("이영희")});
}

// Year 1990 with day 5, an empty year with day " 5 ", and year -3 save; year +5 or 5x is refused
// with IDS_10601, as is the case of day 05 with an empty group; group " 전체 " gives IDS_10219, no
// name IDS_10220 and a blank group IDS_10214.
TEST_F(AddressTest, TheCardDialogChecksItsFields)
{
    const struct {
        const char* name;
        const char* year;
        const char* day;
        const char* group;
        int message; // 0: saved
    } cases[] = {
        {"가", "1990", "05", "", IDS_10601}, {"가", "1990", "5", "친구", 0}, {"가", "", " 5 ", "친구", 0},
        {"가", "-3", "", "친구", 0},         {"가", "+5", "", "친구", IDS_10601}, {"가", "5x", "", "친구", IDS_10601},
        {"가", "", "", " 전체 ", IDS_10219}, {"", "", "", "친구", IDS_10220},    {"가", "", "", "  ", IDS_10214},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "/" + c.day + "/" + c.group);
        // Reset per case, so Messages() covers this case alone.
        Prompt().Reset();
        CAddressBook card;
        CAddressAddDlg dlg(nullptr);
        dlg.SetSecondMember(&card);
        dlg.SetNewFlag(TRUE);
        dlg.show();
        static_cast<QLineEdit*>(dlg.Control(IDC_CARD_NAME))->setText(QString::fromUtf8(c.name));
        static_cast<QLineEdit*>(dlg.Control(IDC_CARD_BIRTH_YEAR))->setText(QString::fromUtf8(c.year));
        static_cast<QLineEdit*>(dlg.Control(IDC_CARD_BIRTH_DAY))->setText(QString::fromUtf8(c.day));
        dlg.GroupCombo()->setEditText(QString::fromUtf8(c.group));
        if (c.message)
            Answer(c.message);
        // OK runs the checks; a refusal leaves the dialog open and the card untouched.
        SendMessage(&dlg, WM_COMMAND, IDOK);
        if (c.message) {
            EXPECT_EQ(Messages(), QList<int>{c.message});
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(card.Name.isEmpty());
        } else {
            EXPECT_TRUE(Messages().isEmpty());
            EXPECT_EQ(card.Name, QString::fromUtf8(c.name));
            EXPECT_EQ(card.Group.Content, QStringLiteral("친구"));
            // Every saved case ends with group 친구 and Solar 1, whatever the birthday fields held.
            EXPECT_EQ(card.Solar, 1);
        }
        if (c.message == IDS_10214) {
            // A blank group is also replaced with 기타 in the combo.
            EXPECT_EQ(dlg.GroupCombo()->currentText(), QStringLiteral("기타"));
        }
    }
}

// The places in shown (the memo box's text) of the breaks that are not in
// memo (the text the box was given, its CR LF as one break).
std::vector<int> PieceBreaks(const QString& shown, const QString& memo)
{
    // Walks both texts: a character of shown that equals the next one of memo advances memo, any
    // other is a break. E.g. memo abcd shown as ab, a break, cd gives {2}.
    std::vector<int> breaks;
    for (qsizetype at = 0, in = 0; at < shown.size(); ++at) {
        if (in < memo.size() && shown.at(at) == memo.at(in))
            ++in;
        else
            breaks.push_back(int(at));
    }
    return breaks;
}

// The card dialog opened on a card, and its memo box.
struct COpenCard
{
    // FALSE opens the card as an existing one; box stays null if the memo control is not a
    // QPlainTextEdit.
    explicit COpenCard(CAddressBook& card)
    {
        dlg.SetSecondMember(&card);
        dlg.SetNewFlag(FALSE);
        dlg.show();
        box = qobject_cast<QPlainTextEdit*>(dlg.Control(IDC_CARD_MEMO));
    }
    // Declared before box, so the dialog exists before the constructor body looks the box up.
    CAddressAddDlg dlg{nullptr};
    QPlainTextEdit* box = nullptr;
};

// A memo with a line of tens of thousands of characters (blanks, pairs of
// surrogates, lines before and after it, CR LF and LF breaks): the card
// dialog opens it at once, copies it as the box shows it and saves it as
// it was; a line broken with Enter keeps its new break, in the memo's own
// form.
TEST_F(AddressTest, TheCardDialogKeepsALongMemoWhole)
{
    // At least 30000 characters: every seventh piece is an emoji, a surrogate pair, the rest are
    // 메모N, and each piece ends in a blank.
    QString line;
    for (int i = 0; line.size() < 30000; ++i)
        line += i % 7 == 0 ? QStringLiteral("\U0001F600 ") : QStringLiteral("메모%1 ").arg(i);
    // CR LF after the first line, LF after the long line, a 20000-character run without blanks, CR
    // LF, then 끝.
    const QString memo = QStringLiteral("첫 줄\r\n") + line + u'\n' + QString(20000, u'가') + QStringLiteral("\r\n끝");
    QPlainTextEdit plain;
    plain.setPlainText(memo);
    // The memo as an unbroken plain text box gives it back; the dialog's copy must match this.
    const QString expected = plain.toPlainText();

    CAddressBook card;
    card.Name = QStringLiteral("가");
    card.Group.Content = QStringLiteral("기타");
    card.Memo = memo;
    // position: where Enter is pressed, -1 for none.
    const auto open = [&](int enterAt) {
        // Reset each run, since the OK below writes its result into card.
        card.Memo = memo;
        COpenCard open(card);
        QPlainTextEdit* box = open.box;
        EXPECT_NE(box, nullptr);
        if (!box)
            return QString();
        // More than 20 blocks for 4 lines: the long lines are shown in pieces.
        EXPECT_GT(box->document()->blockCount(), 20); // the long lines in pieces
        box->selectAll();
        box->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
        if (enterAt >= 0) {
            QTextCursor cursor(box->document());
            cursor.setPosition(enterAt);
            box->setTextCursor(cursor);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
        }
        SendMessage(&open.dlg, WM_COMMAND, IDOK);
        return card.Memo;
    };
    // Unedited, the memo is saved unchanged, CR LF and LF as they were.
    EXPECT_EQ(open(-1), memo);

    // Enter three characters into the fifth piece of the long line.
    QPlainTextEdit probe;
    int position = -1;
    int joined = 0;
    {
        card.Memo = memo;
        COpenCard open(card);
        ASSERT_NE(open.box, nullptr);
        const std::vector<int> breaks = PieceBreaks(open.box->toPlainText(), expected);
        ASSERT_GT(breaks.size(), 5u);
        // The five box breaks before position, none of which is in the memo.
        joined = 5;
        // Three characters past the fifth break.
        position = breaks[4] + 1 + 3;
    }
    ASSERT_GT(position, 0);
    // In the memo the line starts after the first line's CR LF.
    QString broken = memo;
    // Back to the memo: minus the 5 breaks, plus 1 for the first line's CR LF, which the box
    // counts as one character. E.g. breaks[4] = 1000 gives position 1004 and memo index 1000. The
    // new break goes in as CR LF.
    broken.insert(position - joined + 1, QStringLiteral("\r\n"));
    EXPECT_EQ(open(position), broken);
}

// Editing a long line in the memo box does to the memo what it does in a
// box holding the line unbroken: keys at the piece breaks reach the
// characters beyond them, an undo brings back the text as it was, and a
// break the user makes (Enter, a pasted line) stays a break.
TEST_F(AddressTest, TheCardMemoEditsALongLineAsOneLine)
{
    QString line;
    for (int i = 0; line.size() < 30000; ++i)
        line += QStringLiteral("메모%1 ").arg(i);
    const QString memo = QStringLiteral("첫 줄\n") + line + QStringLiteral("\n끝");
    // A line without blanks is cut in the middle of its one word.
    const QString word = QStringLiteral("첫 줄\n") + QString(30000, u'가') + QStringLiteral("\n끝");
    // Undo, redo and paste go in as key presses, the way a user gives them.
    const auto undo = [](QWidget* box) { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [](QWidget* box) { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](QWidget* box) { QTest::keyClick(box, k, m); };
    };
    const auto paste = [](QWidget* box) {
        QGuiApplication::clipboard()->setText(QStringLiteral("가\r\n나"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
    // from counts from the piece's start, so -1 is the end of the piece before; a length of -1
    // selects the whole piece.
    struct Case
    {
        const char* label;
        int piece;            // the piece (from 1) the cursor goes into
        int from, length;     // where in it, and how far the selection runs
        std::vector<std::function<void(QWidget*)>> keys;
        bool oneWord = false; // the line without blanks
    };
    const Case cases[] = {
        {"Backspace at a piece's start", 5, 0, 0, {key(Qt::Key_Backspace)}},
        {"Backspace there, then undo", 5, 0, 0, {key(Qt::Key_Backspace), undo}},
        {"Delete at the end of the piece before", 5, -1, 0, {key(Qt::Key_Delete)}},
        {"Delete there, then undo", 5, -1, 0, {key(Qt::Key_Delete), undo}},
        {"a selection over three breaks deleted, then undone", 3, 10, 3 * 2048, {key(Qt::Key_Delete), undo}},
        {"a selection over a break cut, undone, redone", 3, 10, 2048, {[](QWidget* box) {
             QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
         }, undo, redo}},
        {"a piece emptied, then Backspace", 5, 0, -1, {key(Qt::Key_Delete), key(Qt::Key_Backspace)}},
        {"Enter in a piece", 5, 4, 0, {key(Qt::Key_Return)}},
        {"Enter at a piece's start", 5, 0, 0, {key(Qt::Key_Return)}},
        {"Enter, undo, redo", 5, 4, 0, {key(Qt::Key_Return), undo, redo}},
        {"Enter over a selection across a break", 5, -10, 20, {key(Qt::Key_Return)}},
        {"two lines pasted into a piece", 5, 4, 0, {paste}},
        {"two lines pasted, then undone", 5, 4, 0, {paste, undo}},
        {"Ctrl+Backspace at a piece's start", 5, 0, 0, {key(Qt::Key_Backspace, Qt::ControlModifier)}},
        {"Ctrl+Delete at the end of the piece before", 5, -1, 0, {key(Qt::Key_Delete, Qt::ControlModifier)}},
        {"Ctrl+Backspace, then undo", 5, 0, 0, {key(Qt::Key_Backspace, Qt::ControlModifier), undo}},
        {"Ctrl+Backspace one character into a piece of one word", 5, 1, 0,
         {key(Qt::Key_Backspace, Qt::ControlModifier)}, true},
        {"Ctrl+Delete one character before a piece's end in one word", 5, -2, 0,
         {key(Qt::Key_Delete, Qt::ControlModifier)}, true},
    };
    CAddressBook card;
    card.Name = QStringLiteral("가");
    card.Group.Content = QStringLiteral("기타");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString& text = c.oneWord ? word : memo;
        QPlainTextEdit unbroken;
        unbroken.setPlainText(text);
        // The text as an unbroken box holds it, the frame the breaks are measured against.
        const QString original = unbroken.toPlainText();
        card.Memo = text;
        COpenCard open(card);
        QPlainTextEdit* box = open.box;
        ASSERT_NE(box, nullptr);
        const std::vector<int> breaks = PieceBreaks(box->toPlainText(), original);
        // The case needs breaks up to the one after its piece, with room to spare.
        ASSERT_GT(breaks.size(), size_t(c.piece + 3));
        // The piece's start, in the box and in the unbroken line.
        const int start = breaks[size_t(c.piece - 2)] + 1;
        // Piece p starts after breaks[p - 2]: piece 2 starts right after the first break.
        const int at = start + c.from;
        // -1 means the whole piece, up to the next break.
        const int length = c.length >= 0 ? c.length : breaks[size_t(c.piece - 1)] - start;
        // Maps a box position to the unbroken text by subtracting the breaks before it: with
        // breaks {10, 20}, 15 maps to 14 and 25 to 23.
        const auto inLine = [&breaks](int position) {
            return position - int(std::count_if(breaks.begin(), breaks.end(), [position](int b) { return b < position; }));
        };
        QTextCursor cursor(box->document());
        cursor.setPosition(at);
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        QPlainTextEdit plain;
        // A reference box holding the same text unbroken gets the same selection and, below, the
        // same keys.
        plain.setPlainText(text);
        QTextCursor plainCursor(plain.document());
        plainCursor.setPosition(inLine(at));
        plainCursor.setPosition(inLine(at + length), QTextCursor::KeepAnchor);
        plain.setTextCursor(plainCursor);
        for (const auto& press : c.keys) {
            press(&plain);
            press(box);
        }
        SendMessage(&open.dlg, WM_COMMAND, IDOK);
        // What the dialog saves must equal what the unbroken box ends with.
        EXPECT_EQ(card.Memo, plain.toPlainText());
    }
}

// Groups 친구 and 회사 come from the cards; 기타 is not listed.
TEST_F(AddressTest, TheGroupEditorKeepsItsListTrue)
{
    AddCard(QStringLiteral("가"), QString(), QStringLiteral("친구"));
    AddCard(QStringLiteral("나"), QString(), QStringLiteral("회사"));
    CAddressGroupEditDlg dlg(nullptr);
    dlg.show();
    QListWidget* list = dlg.GroupList();
    auto names = [list] {
        QStringList n;
        for (int i = 0; i < list->count(); ++i)
            n << list->item(i)->text();
        return n;
    };
    const QStringList listed = names();
    ASSERT_TRUE(listed.contains(QStringLiteral("친구")));
    ASSERT_TRUE(listed.contains(QStringLiteral("회사")));
    ASSERT_FALSE(listed.contains(QStringLiteral("기타")));
    auto select = [list](const QString& name) {
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    };

    // Queued in the order of the four actions below.
    for (int id : {IDS_10216, IDS_10211, IDS_10219, IDS_10211})
        Answer(id);
    select(QStringLiteral("친구"));
    // The name is unchanged, so this rename is refused with the first message.
    dlg.Rename(); // the edit holds the selected name
    dlg.NameEdit()->setText(QStringLiteral("기타"));
    dlg.Add();
    dlg.NameEdit()->setText(QStringLiteral("전체"));
    dlg.Add();
    dlg.NameEdit()->setText(QStringLiteral(" 회사 "));
    // 기타 and the trimmed " 회사 " both give IDS_10211; 전체 gives IDS_10219.
    dlg.Add();
    EXPECT_EQ(Messages(), (QList<int>{IDS_10216, IDS_10211, IDS_10219, IDS_10211}));

    // A rename the store refuses leaves the list and the edit alone.
    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral(
        "Create Trigger block_group Before Insert On AddressGroup Begin Select RAISE(ABORT, 'no'); End")));
    select(QStringLiteral("친구"));
    dlg.NameEdit()->setText(QStringLiteral("동창"));
    Answer(IDS_10187); // the store's own message
    // The insert into AddressGroup is blocked, so the rename fails.
    dlg.Rename();
    EXPECT_EQ(names(), listed);
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("동창"));
    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral("Drop Trigger block_group")));

    // Deleting a group moves its cards to "기타".
    select(QStringLiteral("회사"));
    Answer(IDS_10218);
    // Confirmed with IDS_10218; the card 나 must now join to 기타.
    dlg.Delete();
    QStringList left = listed;
    left.removeAll(QStringLiteral("회사"));
    EXPECT_EQ(names(), left);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AddressBook a Join AddressGroup g On a.GroupGUID = "
                                   "g.GUIDKey Where a.Name = '나' And g.Content = '기타'")),
              1);
}

TEST_F(AddressTest, TheColumnChooserStoresFieldsAndResetsWidthsOnlyWhenTheirNumberChanges)
{
    // Opens the chooser, acts, presses OK; true means the dialog stayed open, so OK was refused.
    auto run = [this](const std::function<void(CAddressViewFieldSelectDlg&)>& act) {
        CAddressViewFieldSelectDlg dlg(nullptr);
        dlg.show();
        act(dlg);
        SendMessage(&dlg, WM_COMMAND, IDOK);
        return dlg.isVisible();
    };
    auto click = [](CAddressViewFieldSelectDlg& dlg, UINT id) {
        // Buttons are found by an object name equal to their numeric id.
        dlg.findChild<QPushButton*>(QString::number(id))->click();
    };
    m_doc->SetRegString(QStringLiteral("AddressSelectFieldList"), QString());
    // Four widths stored; only a change in the number of fields clears them.
    m_doc->SetRegString(QStringLiteral("AddressSelectFieldWidth"), QStringLiteral("0.30f;0.20f;0.20f;0.10f;"));

    // Removing every field is refused.
    Answer(IDS_10225);
    // Refused with IDS_10225, so the dialog stays open.
    EXPECT_TRUE(run([&](CAddressViewFieldSelectDlg& dlg) { click(dlg, IDC_FIELDSEL_REMOVE_ALL); }));
    EXPECT_EQ(Messages(), QList<int>{IDS_10225});

    // Reordering keeps the widths.
    EXPECT_FALSE(run([&](CAddressViewFieldSelectDlg& dlg) {
        dlg.ShownTree()->setCurrentItem(dlg.ShownTree()->topLevelItem(1));
        click(dlg, IDC_FIELDSEL_UP);
    }));
    // Moving the second field up swaps the first two.
    EXPECT_EQ(Reg(QStringLiteral("AddressSelectFieldList")), QStringLiteral("1;0;2;9;4;"));
    EXPECT_EQ(Reg(QStringLiteral("AddressSelectFieldWidth")), QStringLiteral("0.30f;0.20f;0.20f;0.10f;"));

    // Adding one resets them; the others offer no birthday parts.
    EXPECT_FALSE(run([&](CAddressViewFieldSelectDlg& dlg) {
        const QList<int> others = CAddressViewFieldSelectDlg::Fields(dlg.OtherTree());
        // Neither the shown fields nor 16 to 18 are offered.
        EXPECT_EQ(others, (QList<int>{3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 19, 20}));
        dlg.OtherTree()->setCurrentItem(dlg.OtherTree()->topLevelItem(0));
        click(dlg, IDC_FIELDSEL_ADD);
    }));
    EXPECT_EQ(Reg(QStringLiteral("AddressSelectFieldList")), QStringLiteral("1;0;2;9;4;3;"));
    // Field 3 is appended at the end; the field count changed, so the widths are cleared.
    EXPECT_EQ(Reg(QStringLiteral("AddressSelectFieldWidth")), QString());
}

// As the frame does it: the view is laid out and set up while hidden, then
// shown. With no stored widths the columns share the list's width.
TEST_F(AddressTest, TheFirstOpenSharesTheWidthAmongTheColumns)
{
    AddCard(QStringLiteral("가"));
    m_view = std::make_unique<CAddressView>(nullptr);
    m_view->resize(872, 600);
    m_view->OnInitialUpdate();
    m_view->show();
    QCoreApplication::processEvents();
    CUnitfySearchListCtrl* list = m_view->Pane()->List();
    const int columns = list->model()->columnCount();
    ASSERT_GE(columns, 5);
    const int client = list->viewport()->width();
    ASSERT_GT(client, 500);
    int total = 0;
    for (int i = 0; i < columns; ++i) {
        // Each column within 2 pixels of an even share, and together within one pixel per column
        // of the client width.
        EXPECT_NEAR(list->columnWidth(i), client / columns, 2) << i;
        total += list->columnWidth(i);
    }
    EXPECT_NEAR(total, client, columns);
    EXPECT_EQ(Column().value(0), QStringLiteral("가"));
}

// Delete and Ctrl+A act wherever the focus is in the view, but Delete in the
// search text edits the text.
TEST_F(AddressTest, DeleteAndSelectAllWorkAnywhereButDeleteInTheSearchText)
{
    AddCard(QStringLiteral("가"));
    AddCard(QStringLiteral("나"));
    CAddressWnd* pane = Open();
    m_view->activateWindow();
    QApplication::setActiveWindow(m_view.get());
    QLineEdit* search = m_view->SearchBox()->Edit();
    // Focus needs the event loop before the key goes in, and the key's effects need it after.
    auto keyOn = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        w->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(w, key, mods);
        QCoreApplication::processEvents();
    };
    // Ctrl+A in the view itself and in the search text.
    for (QWidget* w : {static_cast<QWidget*>(m_view.get()), static_cast<QWidget*>(search)}) {
        pane->List()->clearSelection();
        // Ctrl+A in the search text selects every card, not the search text.
        keyOn(w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(pane->List()->selectionModel()->selectedRows().size(), 2) << w->metaObject()->className();
    }
    // Delete in the search text deletes a character, no card.
    search->setText(QStringLiteral("ab"));
    search->setCursorPosition(0);
    // With the cursor at 0, Delete takes the a; no card goes.
    keyOn(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), QStringLiteral("b"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AddressBook Where IsDelete = 0")), 2);
    search->clear();
    // Delete with the focus on the view deletes the selected cards.
    pane->List()->selectAll();
    Answer(IDS_10048);
    // Focus on the view itself: the selected cards are deleted after the confirmation.
    keyOn(m_view.get(), Qt::Key_Delete);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From AddressBook Where IsDelete = 0")), 0);
}

TEST_F(AddressTest, Shots)
{
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    const char* const family[] = {"김", "이", "박", "최", "정"};
    for (int i = 0; i < 40; ++i) {
        CAddressBook* card = AddCard(QString::fromUtf8(family[i % 5]) + QStringLiteral("민서%1").arg(i),
                                     QStringLiteral("user%1@example.com").arg(i), QStringLiteral("친구"));
        card->MobilePhone = QStringLiteral("010-1234-%1").arg(1000 + i);
        card->CompanyPhone = QStringLiteral("02-555-%1").arg(2000 + i);
        EXPECT_EQ(m_doc->UpdateData(card), 0);
    }
    // 40 cards at 25 rows a page: 2 pages.
    Open(25);
    EXPECT_EQ(m_view->Pane()->GetPageCount(), 2);
    testsupport::SaveShot(m_view.get(), QStringLiteral("address-view"));

    // A copy, so the dialog does not touch the stored card.
    CAddressBook card = *m_cards.front();
    CAddressAddDlg add(nullptr);
    add.SetSecondMember(&card);
    add.SetNewFlag(FALSE);
    add.show();
    testsupport::SaveShot(&add, QStringLiteral("address-card-dialog"));
    CAddressGroupEditDlg groups(nullptr);
    groups.show();
    testsupport::SaveShot(&groups, QStringLiteral("address-group-editor"));
    CAddressViewFieldSelectDlg fields(nullptr);
    fields.show();
    testsupport::SaveShot(&fields, QStringLiteral("address-column-chooser"));
}

TEST(AddressShellCheck, ThePanesCountIsTheShellsCount)
{
    // No fixture: the pane is built alone on a temporary document with 2000 generated cards.
    QTemporaryDir dir;
    const QString data = doctest::CopyTemplate("KVEData.vdb", dir.path());
    const QString file = doctest::CopyTemplate("KVEFile.vdb", dir.path());
    ASSERT_FALSE(data.isEmpty());
    addresscards::Generate(data, 2000);
    CTrellaneDoc doc(data, file);
    CDocServicesImpl services;
    IDocServices::Install(&services);
    CAddressWnd pane(nullptr);
    pane.SetSearchTextSource([] { return QStringLiteral("김"); });
    pane.resize(800, 600);
    std::vector<addresscards::CStatementTrace::Statement> counts;
    {
        // Only statements run by this forced refresh are traced.
        addresscards::CStatementTrace trace(doc.GetGeneralDatabase().GetConnection());
        pane.Refresh(TRUE);
        for (const auto& s : trace.Statements())
            if (s.sql.startsWith(QStringLiteral("Select Count("), Qt::CaseInsensitive))
                counts.push_back(s);
    }
    // Uninstalled before the asserts, so a failed assert cannot leave the services installed.
    IDocServices::Install(nullptr);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].parameters, 20);
    // The traced count, replayed through a shell on the same file with the escaped keyword, must
    // give the pane's card count.
    const QString output = addresscards::RunShell(
        data, addresscards::ShellScript(counts, CQueryCondition::EscapeSearchText(QStringLiteral("김")), false));
    ASSERT_FALSE(output.startsWith(u'!')) << output.toStdString();
    EXPECT_GT(pane.GetCardCount(), 100);
    EXPECT_EQ(output.trimmed().toInt(), pane.GetCardCount()) << output.toStdString();
}

// Every page of the book, for a keyword and without, in the name order and
// in an order with many ties (the group): the pages together are the whole
// read in the same order, each card once, each page its own rows.
TEST(AddressPages, ThePagesAreTheWholeReadInOrder)
{
    QTemporaryDir dir;
    const QString data = doctest::CopyTemplate("KVEData.vdb", dir.path());
    const QString file = doctest::CopyTemplate("KVEFile.vdb", dir.path());
    ASSERT_FALSE(data.isEmpty());
    // 700 cards, so both the whole book and the 김 matches span more than five pages.
    addresscards::Generate(data, 700, 11);
    CTrellaneDoc doc(data, file);
    // The settings store outlives the test: the default columns come back.
    doc.SetRegString(QStringLiteral("AddressSelectFieldList"), QStringLiteral("0;4;6;"));
    const auto defaults =
        qScopeGuard([&doc] { doc.SetRegString(QStringLiteral("AddressSelectFieldList"), QString()); });
    CDocServicesImpl services;
    IDocServices::Install(&services);
    QString keyword;
    const std::unique_ptr<CAddressWnd> shown = addresscards::OpenPane([&keyword] { return keyword; });
    CAddressWnd& pane = *shown;
    const auto keyOf = [](CItemData* item) { return item && item->Record ? item->Record->GetGUIDKey() : QString(); };
    // -1 keeps the pane's own order; the sort message sent for 1 stays in force for both keywords
    // until 0 is sent.
    for (const int sortColumn : {-1, 1, 0}) {
        if (sortColumn >= 0)
            SendMessage(&pane, UM_LIST_SORT, WPARAM(sortColumn));
        for (const QString& text : {QString(), QStringLiteral("김")}) {
            SCOPED_TRACE(QStringLiteral("column %1, keyword \"%2\"").arg(sortColumn).arg(text).toStdString());
            keyword = text;
            pane.Refresh(TRUE);
            const int rows = pane.GetRowsPerPage();
            ASSERT_GT(rows, 5);
            ASSERT_GT(pane.GetPageCount(), 5);
            // The whole read, as the pane asks for it, in one page.
            doc.SetSearchMode();
            // The pane's query rebuilt by hand, with one page as large as the whole count.
            doc.SetSearchText(text);
            doc.SetQueryPage(1);
            doc.SetQueryPageSize(pane.GetCardCount());
            const QList<int> fields = pane.List()->GetAddressFields();
            // Column to field: fields.value(1) is field 4; with no click the field is 0.
            doc.SetTaskSort(sortColumn >= 0 ? fields.value(sortColumn) : 0, 0);
            int flags[CQueryCondition::kAddressFieldCount];
            for (int f = 0; f < CQueryCondition::kAddressFieldCount; ++f)
                flags[f] = pane.GetSortFlag(f);
            doc.SetAddressSortOrder(flags);
            CRecordPtrList all;
            ASSERT_EQ(doc.GetData(DT_ADDRESSBOOK, all), 0);
            // The conditions set above stay on the document until reset, and the pane's own reads
            // come next.
            doc.ResetQueryCondition();
            ASSERT_EQ(int(all.GetCount()), pane.GetCardCount());
            QStringList whole;
            for (CBaseData* card : all)
                whole << card->GetGUIDKey();
            all.RemoveAll(TRUE);
            // Each card appears once in the whole read.
            ASSERT_EQ(int(QSet<QString>(whole.begin(), whole.end()).size()), whole.size());
            // Pages out of turn: the last, the first, one in the middle, then all.
            const int pages = pane.GetPageCount();
            // Last, first, middle, then every page in turn, so no page depends on the one before.
            QList<int> order{pages, 1, pages / 2};
            for (int p = 1; p <= pages; ++p)
                order << p;
            for (const int p : order) {
                pane.GoToPage(p);
                ASSERT_EQ(pane.GetCurrentPage(), p);
                QStringList shown; // the list shows a page's rows bottom up
                for (int row = pane.List()->GetRowCount() - 1; row >= 0; --row)
                    shown << keyOf(pane.List()->GetItemData(row));
                // Page p is rows keys from whole[(p - 1) * rows] on; e.g. with rows 20, page 3 is
                // keys 40 to 59, and the last page may be shorter.
                EXPECT_EQ(shown, whole.mid((p - 1) * rows, rows)) << "page " << p;
            }
        }
    }
    IDocServices::Install(nullptr);
}

#include "AddressBookTest.moc"
