#pragma once
// The message interface of every test process: it records each call and
// answers from queues the test fills. A question nobody queued an answer for
// fails the running test and is answered as cancelled, instead of waiting
// for a click that never comes.
#include <QList>
#include <QMutex>
#include <QString>

#include <deque>

#include "platform/UserPrompt.h"

class QThread;

class CScriptedPrompt : public CUserPrompt
{
public:
    enum class Kind { Message, OpenFile, SaveFile, Folder, AlarmNotice, OpenFilesOrFolder };

    struct Call {
        Kind kind = Kind::Message;
        int id = 0;            // Message: the string id
        int layout = 0;        // Message: the layout
        int checkId = 0;       // Message with a check box: its string id
        QString text;          // pickers: the title; AlarmNotice: the text; Message: the detail
        QString startPath;     // pickers
        QString filter;        // open and save pickers
        QString defaultSuffix; // save picker
        bool promptOverwrite = false;
        int showCommand = 0;   // AlarmNotice
        QObject* parent = nullptr;
        QThread* thread = nullptr; // the thread the call ran on
    };

    // The answer to the next ShowMessage (IDOK or IDCANCEL); with
    // expectedId non-zero, that message must be the one asked.
    void QueueAnswer(int answer, int expectedId = 0);
    // The same for a message with a check box, which is answered ticked or not.
    void QueueCheckedAnswer(int answer, bool checked, int expectedId = 0);
    // The answer to the next file or folder picker ("" = cancelled).
    void QueuePath(const QString& path);
    // The answer to the next several-files-or-folder picker (empty =
    // cancelled).
    void QueuePaths(const QStringList& paths);

    QList<Call> Calls() const;
    // Answers queued and not yet asked for.
    int PendingAnswers() const;
    // Forgets calls and queued answers (done before every test).
    void Reset();

    int ShowMessage(int stringId, int layout, QObject* parent = nullptr) override;
    int ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent = nullptr) override;
    int ShowMessageWithCheck(int stringId, int layout, int checkStringId, bool& checked,
                             QObject* parent = nullptr) override;
    QString GetOpenFileName(const QString& title, const QString& startPath, const QString& filter,
                            QObject* parent = nullptr) override;
    QString GetSaveFileName(const QString& title, const QString& startPath, const QString& filter,
                            const QString& defaultSuffix, bool promptOverwrite,
                            QObject* parent = nullptr) override;
    QString GetFolder(const QString& title, const QString& startFolder,
                      QObject* parent = nullptr) override;
    QStringList GetOpenFilesOrFolder(const QString& title, const QString& startFolder, const QString& filter,
                                     QObject* parent = nullptr) override;
    void ShowAlarmNotice(const QString& text, int showCommand) override;

private:
    struct Answer {
        int answer;
        int expectedId;
        bool checked = false;
    };

    int Ask(int stringId, int layout, int checkStringId, bool& checked, QObject* parent, const QString& detail);
    void Record(Call call);
    QString NextPath(const Call& call);

    mutable QMutex m_mutex;
    QList<Call> m_calls;
    std::deque<Answer> m_answers;
    std::deque<QString> m_paths;
    std::deque<QStringList> m_pathLists;
};

namespace testsupport {

// The process's scripted prompt.
CScriptedPrompt& Prompt();

// Installs Prompt() as the process's message interface and resets it before
// every test. Called once by the test main.
void InstallScriptedPrompt();

} // namespace testsupport
