#pragma once
// The multi-line content box of the record dialogs: at most kMaxLength
// UTF-16 units of stored text, typed or pasted; Enter makes a line break.
// Text() gives the text as it was set, with the user's edits: a break the
// user makes takes the text's own form (CR LF in a text without breaks, as
// the stored texts hold them). A line of megabytes opens at once.
#include "ui/LongTextEdit.h"

class CContentEdit : public CLongTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 16384;

    explicit CContentEdit(QWidget* parent = nullptr);
};
