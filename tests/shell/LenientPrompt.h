#pragma once
// The scripted prompt for tests in which plain notices (OK-only messages)
// are many: those answer OK by themselves and are still recorded; questions
// still need a queued answer. Installed for one fixture's life.
#include "support/ScriptedPrompt.h"

class CLenientPrompt : public CScriptedPrompt
{
public:
    int ShowMessage(int stringId, int layout, QObject* parent = nullptr) override
    {
        if (layout == LayoutOk && PendingAnswers() == 0)
            QueueAnswer(IDOK);
        return CScriptedPrompt::ShowMessage(stringId, layout, parent);
    }
};

// Installs a lenient prompt while it lives, then the process's scripted one.
class CLenientPromptScope
{
public:
    CLenientPromptScope() { CUserPrompt::Install(&m_prompt); }
    ~CLenientPromptScope() { CUserPrompt::Install(&testsupport::Prompt()); }
    CLenientPrompt& operator*() { return m_prompt; }
    CLenientPrompt* operator->() { return &m_prompt; }

private:
    CLenientPrompt m_prompt;
};
