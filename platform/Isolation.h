#pragma once
// Runs work that reads outside files through a library we cannot harden
// (it may loop, grow without bound or crash on a damaged file) in a child
// process: a crash, a time-out or a memory limit ends only the child, and
// the caller gets a failure instead.
#include <QByteArray>
#include <QString>

#include <functional>

struct IsolationLimits
{
    int timeoutMs = 60000;
    // Address space the child may add to what it inherits.
    qint64 extraMemory = qint64(1) << 30;
    // Largest answer taken back.
    qint64 maxAnswer = qint64(1) << 30;
};

// Forks; the child runs work (stderr silenced) and hands back the bytes it
// returns. True with answer set when the child finished normally within the
// limits; false with error saying how it ended otherwise. The child must
// touch nothing the parent shares (no database handles, no log): it only
// reads and returns bytes.
bool RunIsolated(const std::function<QByteArray()>& work, const IsolationLimits& limits, QByteArray& answer,
                 QString& error);
