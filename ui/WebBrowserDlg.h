#pragma once
// The browser panel of the views. Pages open in the system browser; the
// panel embeds no browser, its address stays empty, and it shows a plain
// white area. It swallows Enter, Escape, right clicks and the wheel, as the
// embedded page did, so it neither closes nor scrolls.
#include <QDialog>

class CWebBrowserDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDC_BROWSER = 10221 };

    // With a parent the panel is a child of it.
    explicit CWebBrowserDlg(QWidget* parent = nullptr);

    // The address the panel shows: always empty.
    static QString Address() { return QString(); }
    // Whether a browser is embedded: never.
    bool HasBrowser() const { return false; }
    // Kept for the views that close it: there is no browser to destroy.
    void DestroyBrowser() {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
