#pragma once
// The address book's dialogs: the card dialog, the group editor, the column
// chooser and the search box above the card list.
#include <QDialog>
#include <QPointer>

#include "data/AddressBook.h"
#include "dialogs/TextRecordDlg.h"
#include "ui/QDDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;
class CImageRgnButton;
class CAddressView;
class CLongTextEdit;

// The group name rules of the dialogs: trimmed, and equal as the store
// compares them (Latin letters without case).
bool SameGroupName(const QString& a, const QString& b);

// Adds or changes one card. The card is written only on OK.
class CAddressAddDlg : public CTextRecordDlg
{
    Q_OBJECT
public:
    explicit CAddressAddDlg(QWidget* parent = nullptr);
    ~CAddressAddDlg() override;

    void SetSecondMember(CAddressBook* card) { m_card = card; }
    // Stores the new-card flag and sets the title.
    void SetNewFlag(BOOL isNew);

    // The control of a card field (edit, combo or memo), by control id.
    QWidget* Control(UINT id) const;
    QComboBox* GroupCombo() const { return m_group; }

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;

private:
    QLineEdit* Edit(UINT id) const;
    void FillGroups();

    CAddressBook* m_card = nullptr;
    BOOL m_new = FALSE;
    QList<CAddressGroup> m_groups; // in combo order
    QComboBox* m_group = nullptr;
    CLongTextEdit* m_memo = nullptr;
    QRadioButton* m_solar = nullptr;
    QRadioButton* m_lunar = nullptr;
};

// Adds, renames and deletes the address groups ("기타" is not listed).
class CAddressGroupEditDlg : public CQDDialog
{
    Q_OBJECT
public:
    CAddressGroupEditDlg(QWidget* parent, BOOL newFlag = FALSE);

    QListWidget* GroupList() const { return m_list; }
    QLineEdit* NameEdit() const { return m_name; }
    void Add();
    void Rename();
    void Delete();

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Listed(const QString& name) const;
    void NotifyReload();

    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    CImageRgnButton* m_add = nullptr;
    CImageRgnButton* m_rename = nullptr;
    CImageRgnButton* m_delete = nullptr;
};

// Chooses the card fields the address list shows, in order.
class CAddressViewFieldSelectDlg : public CQDDialog
{
    Q_OBJECT
public:
    explicit CAddressViewFieldSelectDlg(QWidget* parent = nullptr);

    QTreeWidget* ShownTree() const { return m_shown; }
    QTreeWidget* OtherTree() const { return m_others; }
    // The field indexes of a tree, in order.
    static QList<int> Fields(const QTreeWidget* tree);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    void OnOK() override;

private:
    void Move(QTreeWidget* from, QTreeWidget* to, bool all);
    void Step(int delta);
    void UpdateButtons();

    QTreeWidget* m_shown = nullptr;
    QTreeWidget* m_others = nullptr;
    QList<int> m_initial;
};

// The filter text of the address list. Every change asks the view for a
// refresh without force.
class CAddressSearchDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CAddressSearchDlg(QWidget* parent);
    void SetView(CAddressView* view) { m_view = view; }
    QLineEdit* Edit() const { return m_edit; }
    QString Text() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    CAddressView* m_view = nullptr; // the view owns the box
};
