#pragma once
// The updater's message box: a text from the string table, sized to the
// text, with OK, OK and Cancel, or Cancel alone (layout 4, which closes
// itself as OK after 2000 ms on the timer set, so tests use the fake clock).
// A detail (why something failed) stands in a paragraph of its own below.
#include <QLabel>

#include "platform/MessageTarget.h"
#include "updater/QDDialog.h"

namespace uplevant {

class CImageRgnButton;

class CMessageDlg : public CQDDialog, public CMessageTarget
{
    Q_OBJECT
public:
    enum Layout { LayoutOk = 0, LayoutOkCancel = 1, LayoutCancelAuto = 4 };
    static constexpr UINT kAutoCloseTimer = 1;
    static constexpr int kAutoCloseMs = 2000;

    CMessageDlg(int stringId, int layout, QWidget* parent = nullptr, const QString& detail = QString());

    QLabel* Text() const { return m_text; }
    CImageRgnButton* OkButton() const { return m_ok; }
    CImageRgnButton* CancelButton() const { return m_cancel; }
    int ButtonRowTop() const { return m_rowTop; }

    // The text area for a text in the font: width 100 to 800, height the
    // tallest line times the lines (a line wider than 800 counts twice).
    static QSize MeasureText(const QString& text, const QFont& font);

protected:
    void showEvent(QShowEvent* event) override;
    void OnTimer(UINT id) override;

private:
    QLabel* m_text = nullptr;
    CImageRgnButton* m_ok = nullptr;
    CImageRgnButton* m_cancel = nullptr;
    int m_rowTop = 0;
    bool m_autoClose = false;
    bool m_timerArmed = false;
};

} // namespace uplevant
