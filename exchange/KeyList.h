#pragma once
// The keys of the records taken in by the last import of the phone's
// exchange file. The synchronisation owns the lists; the export of the next
// exchange file reads them.
#include <QString>

#include <list>

class CKeyList
{
public:
    // Puts a copy of key (at most 37 characters) at the head.
    void AddKey(const QString& key);
    // Removes the first entry equal to key (exact comparison): 1, or 0 when
    // there is none.
    int RemoveKey(const QString& key);
    void RemoveAllKeys() { m_keys.clear(); }
    int GetCount() const { return int(m_keys.size()); }
    const std::list<QString>& Keys() const { return m_keys; }

private:
    std::list<QString> m_keys;
};
