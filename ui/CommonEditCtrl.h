#pragma once
// The planner's single-line edit: white, a grey cue while empty and
// unfocused, an input-method hint on focus, and optionally a hide-on-leave
// mode for in-place editing that reports Enter and focus loss to its owner.
#include <QLineEdit>

#include "platform/WinTypes.h"

class CCommonEditCtrl : public QLineEdit
{
    Q_OBJECT
public:
    explicit CCommonEditCtrl(QWidget* parent = nullptr);

    // Kept for the callers that create the edit and then initialise it.
    void InitControl() {}

    // The grey cue shown while the edit is empty and unfocused. It is a
    // placeholder, never the edit's value: text() stays "".
    void SetCueText(const QString& cue);
    QString GetCueText() const { return CueText; }

    // TRUE: Latin input preferred while focused (default); FALSE: no hint,
    // the Hangul mode the input method keeps. Linux input methods cannot be
    // switched by the program, only hinted.
    void SetAlphaNumericIme(BOOL alphaNumeric) { AlphaNumericIme = alphaNumeric; }
    void SetImeMode(BOOL alphaNumeric);

    // Hide-on-leave: Enter reports a changed text by UM_EDIT_RETURN and hides
    // the edit; losing the focus hides it too.
    void SetHideOnLeave(BOOL hide) { HideOnLeave = hide; }
    BOOL GetHideOnLeave() const { return HideOnLeave; }

    // Receives UM_EDIT_RETURN; without an owner the parent does.
    void SetOwner(QObject* owner) { Owner = owner; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BOOL CueEnabled = FALSE;
    QString CueText;
    BOOL AlphaNumericIme = TRUE;
    BOOL HideOnLeave = FALSE;
    QString SavedText;
    QObject* Owner = nullptr;
};
