#pragma once
// A splitter with flat handles that remembers its layout: after every
// layout (a resize or a drag of a handle) it writes the size of each pane
// as text ("%d") into the settings key under the names the owning view gave
// with AddSaveKey, in order, so the view can restore them next time.
// Vertical splitters store row heights, horizontal ones column widths. Nothing is
// written without a document or while the splitter is under 20 pixels wide.
#include <QSplitter>
#include <QStringList>

#include "platform/WinTypes.h"

class CMySplitterWnd : public QSplitter
{
    Q_OBJECT
public:
    explicit CMySplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit CMySplitterWnd(QWidget* parent = nullptr);
    ~CMySplitterWnd() override;

    // Appends a value name; key i stores pane i.
    void AddSaveKey(const QString& name);
    QStringList GetSaveKeys() const { return m_saveKeys; }

    // Writes the pane sizes under the keys (see above).
    void RecalcLayout();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList m_saveKeys;
};
