#pragma once
// The manual in a window of the program's own, for desktops where no
// program opens the manual file (no browser, no xdg-open). The page is
// shown as rich text: no scripts, nothing fetched from the network.
#include <QString>

#include "ui/QDDialog.h"

class QTextBrowser;

class CManualDlg : public CQDDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 600;

    // A modeless window of its own, deleted when closed.
    explicit CManualDlg(QWidget* owner = nullptr);

    // Shows the page of the local file path; false when it cannot be read.
    bool Load(const QString& path);
    QString GetPath() const { return m_path; }
    QTextBrowser* GetBrowser() const { return m_browser; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutBrowser();

    QTextBrowser* m_browser;
    QString m_path;
};
