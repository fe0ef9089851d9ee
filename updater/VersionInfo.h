#pragma once
// The release notes of a new version ("Version.txt" of the program folder),
// shown once after an update.
#include "updater/QDDialog.h"

class QPlainTextEdit;

namespace uplevant {

class CImageRgnButton;

class CVersionInfo : public CQDDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kMinBytes = 9;
    static constexpr qint64 kMaxBytes = 1 << 20;

    explicit CVersionInfo(QWidget* parent = nullptr);

    // 1 when the file holds at least 9 bytes; its first 1 MiB, as UTF-8,
    // becomes the notes text.
    int LoadNotes(const QString& path);
    const QString& Notes() const { return m_notes; }

    QPlainTextEdit* Edit() const { return m_edit; }
    CImageRgnButton* OkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_notes;
    QPlainTextEdit* m_edit = nullptr;
    CImageRgnButton* m_ok = nullptr;
};

} // namespace uplevant
