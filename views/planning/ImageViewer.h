#pragma once
// Attached files as pictures: CImageViewer paints one attachment, a JPEG or
// BMP scaled into its rounded area or, for any other file (and for a picture
// that cannot be read, outside the image window), the type's icon with the
// file name under it. CImgViewer is the image window that steps through a
// record's pictures.
//
// Attachments are outside input: pictures are decoded by QImageReader with
// the format of their type (never sniffed) under an explicit allocation
// limit, a BMP of fewer than 24 bits per pixel is refused, and a thumbnail is
// decoded once per load at the size it is drawn.
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "ui/QDDialog.h"

class CPlogFile;

// The largest picture input and decoded picture taken (MiB).
inline constexpr int kPictureLimitMb = 256;

// Decodes picture bytes of type 0 (JPEG) or 1 (BMP). With a non-empty fit
// (a drawing area) the picture is decoded at the size DrawRectFor gives it
// there. False for a truncated, malformed, oversized or refused picture.
bool DecodeAttachmentPicture(const QByteArray& bytes, int type, QImage& out, const QSize& fit = QSize());
// The check a BMP passes before it is decoded: at least 24 bits per pixel,
// its pixel offset inside the bytes, no more pixels than a decoded picture
// may hold, and, uncompressed, all its rows present.
bool BmpHeaderAccepted(const QByteArray& bytes);
// Where a picture of that size is drawn in an area: at its own size,
// centred, when it fits inside the area less 5 pixels on each side, else the
// largest size of its own aspect that does, centred.
QRect DrawRectFor(const QSize& picture, const QSize& area);

class CImageViewer : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr QRgb kBackColor = 0xFFF0F0F0;
    // The size of the icon picture of a file that is not shown as a picture.
    static constexpr int kIconWidth = 35;
    static constexpr int kIconHeight = 50;

    explicit CImageViewer(QWidget* parent, UINT id);
    ~CImageViewer() override;

    UINT GetDlgCtrlID() const { return m_id; }
    // Loads the attachment (not owned); fullView: the image window's picture,
    // which shows no icon. Non-zero when something can be shown.
    int SetFile(CPlogFile* file, BOOL fullView);
    CPlogFile* GetFile() const { return m_file; }
    void SetEditable(BOOL editable) { m_editable = editable; }
    void SetFocusBorder(BOOL border) { m_focusBorder = border; }
    // Opens the folder of the attachment's file; non-zero on success.
    int OpenFolder();
    // No attachment, nothing drawn.
    void Clear();

    // What is shown (for tests and the benchmark).
    bool IsIconMode() const { return m_iconMode; }
    QRect PictureRect() const;
    const QImage& Picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool LoadPicture();
    void LoadIcon(const QString& name);

    UINT m_id;
    CPlogFile* m_file = nullptr;
    QImage m_image;
    QSize m_naturalSize;
    QIcon m_icon;
    QString m_name;
    bool m_iconMode = false;
    bool m_fullView = false;
    bool m_editable = false;
    bool m_focusBorder = true;
};

// The image window: one picture of a record in full view; Enter, Space, the
// left button and the wheel towards the user step forward, Backspace, the
// right button and the wheel away step back (UM_IMAGE_STEP to the owner),
// Escape closes. It is a top-level window that deletes itself on close.
class CImgViewer : public CQDDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 830;
    static constexpr int kHeight = 655;

    explicit CImgViewer(QWidget* owner);
    ~CImgViewer() override;

    void SetOwnerWnd(QWidget* owner) { m_owner = owner; }
    CImageViewer* Viewer() const { return m_viewer; }
    CPlogFile* GetShownFile() const { return m_shown; }
    // Places the window in the middle of the work area nearest its owner.
    void CentreOnOwner();

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(bool forward);
    void LayoutViewer();

    CImageViewer* m_viewer;
    CPlogFile* m_shown = nullptr;
    QPointer<QWidget> m_owner;
};
