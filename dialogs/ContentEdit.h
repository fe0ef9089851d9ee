#pragma once
// The multi-line content box of the record dialogs: at most kMaxLength
// UTF-16 units of stored text, typed or pasted (a line break is stored as
// CR LF and counts two); Enter makes a line break. Text() gives the breaks
// as CR LF, as stored texts hold them.
#include <QPlainTextEdit>

class CContentEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 16384;

    explicit CContentEdit(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;
    void SetMaxLength(int length) { m_maxLength = length; }

private:
    void OnContentsChange(int position, int removed, int added);

    int m_maxLength = kMaxLength;
    bool m_trimming = false;
};
