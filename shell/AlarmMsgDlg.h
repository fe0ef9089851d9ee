#pragma once
// The pop-up of a due alarm: a small window of its own with the
// appointment's text. It starts minimised and not activated, flashes in the
// task bar until the user looks at it (at most about five minutes), moves
// when dragged anywhere and closes with one click on its close glyph, Esc or
// Enter. Closing deletes it; nothing is written back.
#include <QDialog>

#include "platform/MessageTarget.h"

class QLabel;

class CAlarmMsgDlg : public QDialog, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kMaxFlashTicks = 300;

    explicit CAlarmMsgDlg(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    QString GetMessage() const { return m_message; }

    // Makes a pop-up for text and shows it minimised without activating it.
    static CAlarmMsgDlg* ShowAlarm(const QString& text);

    bool IsFlashing() const { return m_flashing; }
    int FlashTicks() const { return m_flashTicks; }
    // The close glyph's rectangle in client coordinates.
    QRect CloseRect() const;
    void Close();

protected:
    void OnTimer(UINT id) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_message;
    QLabel* m_text = nullptr;
    bool m_flashing = true;
    int m_flashTicks = 0;
    QFont m_captionFont;
    QFont m_textFont;
};
