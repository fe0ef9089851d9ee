#pragma once
// The modeless "please wait" notice: a plain light-grey box with one line.
#include <QDialog>

class QLabel;

class CWaitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CWaitDlg(QWidget* parent = nullptr);

    QLabel* GetTextLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};
