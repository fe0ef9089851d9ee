/*
 * Keeps keys newest first, each cut to 37 characters; RemoveKey drops only the first exact match.
 */
#include "exchange/KeyList.h"

void CKeyList::AddKey(const QString& key)
{
    m_keys.push_front(key.left(37));
}

int CKeyList::RemoveKey(const QString& key)
{
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (*it == key) {
            m_keys.erase(it);
            return 1;
        }
    }
    return 0;
}
