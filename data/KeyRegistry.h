#pragma once
// The document's settings access on the registry store's key
// "SOFTWARE\DUNMARROW\KV", for programs and tests that run the document
// without the application object.
#include "common/QDRegistry.h"
#include "data/DocRegistry.h"

class CKeyRegistry : public CDocRegistry
{
public:
    // Opens the key (see CQDRegistry::Open); a key that cannot be opened
    // makes every write fail and every read find nothing.
    explicit CKeyRegistry(const QString& subkey = QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));

    LONG SetRegString(const QString& name, const QString& value) override;
    BOOL GetRegString(const QString& name, QString& value) override;

private:
    CQDRegistry m_key;
};
