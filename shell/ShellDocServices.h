#pragma once
// The widget kit's way to the settings key and to record summaries, backed
// by the application's accessors.
#include "ui/DocServices.h"

class CTrellaneApp;

class CShellDocServices : public IDocServices
{
public:
    explicit CShellDocServices(CTrellaneApp& app);

    BOOL GetRegString(const QString& name, QString& value) override;
    LONG SetRegString(const QString& name, const QString& value) override;
    void GetDataTooltipText(CBaseData* record, QString& text) override;

private:
    CTrellaneApp& m_app;
};
