#pragma once
// The common part of the recurrence sub-panes (daily, weekly, monthly,
// yearly): the record and its kind, the default day, the rows of choices
// with their own focus chains, and the interval boxes. Enter saves; Tab past
// a row's last input goes to the dialog's OK button, Shift+Tab before its
// radio back to the recurrence pane.
#include "dialogs/CfgPane.h"
#include "dialogs/RepeatFirstOccurrence.h"
#include "dialogs/RepeatRecord.h"

class QLineEdit;
class QRadioButton;
class QComboBox;

class CCfgRepeatSubPane : public CCfgPane
{
    Q_OBJECT
public:
    explicit CCfgRepeatSubPane(QWidget* parent = nullptr);

    void SetRecord(CBaseData* record) { m_record = CRepeatRecord(record); }
    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    void SetDataType(int dataType) { m_dataType = dataType; }
    void SetDefaultDay(const COleDateTime& day) { m_defaultDay = day; }

    // Enables or disables every control of the sub-pane.
    virtual void SetEnabled(bool enabled);
    // The kind of the chosen row, read from the controls.
    virtual int GetKind() const = 0;
    // Validates, then writes the rule into the record.
    virtual bool Save() = 0;

    EnterKey EnterAction() const override { return EnterKey::Ok; }
    void TabKey(bool backward, QWidget* control) override;
    void FocusFirst() override;
    void FocusLast() override;

    // The number in an interval or day box; an empty box reads 0.
    static int NumberOf(const QLineEdit* box);

protected:
    // The focus chain of each row, in control ids; the chosen row's index.
    virtual QList<QList<int>> RowChains() const = 0;
    virtual int CheckedRow() const = 0;
    // The radio of each row enables its own inputs only; the sub-pane's
    // other controls follow SetEnabled.
    void FollowRows(const QList<QRadioButton*>& radios, const QList<QList<QWidget*>>& inputs);

    QObject* TabNavTarget(bool backward) const override;

    // A line edit that takes digits only.
    QLineEdit* AddNumberBox(int id, const QRect& geometry);
    // Checks an interval box: 1-99, else the message, the box reset (to 99
    // above 99 when resetHigh, else to 1) and focused; false then.
    bool CheckInterval(QLineEdit* box, int messageId, bool resetHigh);
    // The chosen row's interval checked (message on failure), then written
    // with the kind into the record; the interval, or 0 when refused.
    int SaveKindAndInterval(QLineEdit* box, int messageId, int kind);
    // Shows a message through the program's message interface.
    void Tell(int messageId);
    // The first-occurrence search for the record and the rule; shows 10087
    // or 10068 and answers false when there is none.
    bool PlaceFirstOccurrence(RepeatRuleInput rule);
    // Fills week order, weekday and month combos.
    static void FillOrderCombo(QComboBox* combo);
    static void FillWeekdayCombo(QComboBox* combo);
    static void FillMonthCombo(QComboBox* combo);
    static void SetComboIndex(QComboBox* combo, int index);

    COleDateTime DefaultDay() const;
    bool IsEdit() const { return !m_newRecord && !m_record.IsNull(); }

    CRepeatRecord m_record;
    int m_newRecord = 1;
    int m_dataType = 5010;
    COleDateTime m_defaultDay;
    bool m_enabled = true;
    QList<QRadioButton*> m_rowRadios;
    QList<QList<QWidget*>> m_rowInputs;
};
