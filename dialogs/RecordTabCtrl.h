#pragma once
// The tab control of the record dialogs: the kit's 20-pixel tab strip on top
// and the option panes below it, each placed at the pane offset ((2, 21) in
// the schedule dialog). Its focus is the strip's; the widget carries the
// control id.
#include <QWidget>

class CCommonTabCtrl;

class CRecordTabCtrl : public QWidget
{
    Q_OBJECT
public:
    CRecordTabCtrl(QWidget* parent, int id);

    CCommonTabCtrl* Strip() const { return m_strip; }
    int AddTab(const QString& caption);
    int Count() const;
    int CurrentIndex() const;
    // Selects the tab without a currentChanged signal.
    void SetCurrentIndexSilently(int index);
    // Selects the tab; currentChanged follows.
    void SetCurrentIndex(int index);
    // Places a pane as a child at offset with the given size.
    void AddPane(QWidget* pane, const QPoint& offset, const QSize& size);

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CCommonTabCtrl* m_strip = nullptr;
};
