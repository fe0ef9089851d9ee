/*
 * Answers the program's user prompts from queues the test fills. Each message or picker call takes
 * m_mutex, is recorded in m_calls with the thread it ran on, and then takes the front of its own
 * queue: messages from m_answers, the open, save and folder pickers from the shared m_paths, and
 * the several-files picker from m_pathLists. A call whose queue is empty adds a GoogleTest failure
 * and returns IDCANCEL, an empty string or an empty list. Prompt() keeps one instance for the
 * process, and InstallScriptedPrompt registers it together with a listener that resets it as each
 * test starts.
 */
#include "support/ScriptedPrompt.h"

#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/WinTypes.h"

void CScriptedPrompt::QueueAnswer(int answer, int expectedId)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back({answer, expectedId});
}

void CScriptedPrompt::QueueCheckedAnswer(int answer, bool checked, int expectedId)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back({answer, expectedId, checked});
}

void CScriptedPrompt::QueuePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_paths.push_back(path);
}

void CScriptedPrompt::QueuePaths(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    m_pathLists.push_back(paths);
}

QList<CScriptedPrompt::Call> CScriptedPrompt::Calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

int CScriptedPrompt::PendingAnswers() const
{
    QMutexLocker lock(&m_mutex);
    // The three queues are summed, so a test can check that every answer it queued was used: for
    // example, one message answer and two paths still waiting give 3.
    return int(m_answers.size() + m_paths.size() + m_pathLists.size());
}

void CScriptedPrompt::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
    m_answers.clear();
    m_paths.clear();
    m_pathLists.clear();
}

// Record assumes its caller already holds m_mutex. It stamps the current thread so a test can
// check which thread asked the question.
void CScriptedPrompt::Record(Call call)
{
    call.thread = QThread::currentThread();
    m_calls.append(call);
}

int CScriptedPrompt::ShowMessage(int stringId, int layout, QObject* parent)
{
    // This goes through the check-box path with checkStringId 0. The checked result is thrown
    // away.
    bool unused = false;
    return ShowMessageWithCheck(stringId, layout, 0, unused, parent);
}

int CScriptedPrompt::ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent)
{
    bool unused = false;
    return Ask(stringId, layout, 0, unused, parent, detail);
}

int CScriptedPrompt::ShowMessageWithCheck(int stringId, int layout, int checkStringId, bool& checked,
                                          QObject* parent)
{
    return Ask(stringId, layout, checkStringId, checked, parent, QString());
}

int CScriptedPrompt::Ask(int stringId, int layout, int checkStringId, bool& checked, QObject* parent,
                         const QString& detail)
{
    QMutexLocker lock(&m_mutex);
    Call call;
    call.kind = Kind::Message;
    call.text = detail;
    call.id = stringId;
    call.layout = layout;
    call.checkId = checkStringId;
    call.parent = parent;
    Record(call);
    // checked is cleared before the queue is read, so a message nobody answered leaves it false.
    checked = false;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected message " << call.id << " (layout " << call.layout << ")";
        // Returning IDCANCEL sends the code under test down its cancel path instead of leaving it
        // blocked.
        return IDCANCEL;
    }
    const Answer next = m_answers.front();
    m_answers.pop_front();
    // An expectedId of 0 accepts any message. On a mismatch the test fails, but the answer is
    // still used up and returned, so later answers stay in step with their calls.
    if (next.expectedId != 0 && next.expectedId != call.id)
        ADD_FAILURE() << "message " << call.id << " asked where " << next.expectedId
                      << " was expected";
    checked = next.checked;
    return next.answer;
}

// The caller must hold m_mutex. The open, save and folder pickers all draw from this one path
// queue, in the order they are called.
QString CScriptedPrompt::NextPath(const Call& call)
{
    Record(call);
    if (m_paths.empty()) {
        ADD_FAILURE() << "unexpected picker \"" << call.text.toStdString() << "\"";
        // An unqueued picker gets the same empty string that a queued "" cancel would return.
        return QString();
    }
    QString path = m_paths.front();
    m_paths.pop_front();
    return path;
}

QString CScriptedPrompt::GetOpenFileName(const QString& title, const QString& startPath,
                                         const QString& filter, QObject* parent)
{
    QMutexLocker lock(&m_mutex);
    Call call;
    call.kind = Kind::OpenFile;
    call.text = title;
    call.startPath = startPath;
    call.filter = filter;
    call.parent = parent;
    return NextPath(call);
}

QString CScriptedPrompt::GetSaveFileName(const QString& title, const QString& startPath,
                                         const QString& filter, const QString& defaultSuffix,
                                         bool promptOverwrite, QObject* parent)
{
    QMutexLocker lock(&m_mutex);
    Call call;
    call.kind = Kind::SaveFile;
    call.text = title;
    call.startPath = startPath;
    call.filter = filter;
    call.defaultSuffix = defaultSuffix;
    call.promptOverwrite = promptOverwrite;
    call.parent = parent;
    return NextPath(call);
}

QString CScriptedPrompt::GetFolder(const QString& title, const QString& startFolder,
                                   QObject* parent)
{
    QMutexLocker lock(&m_mutex);
    Call call;
    call.kind = Kind::Folder;
    call.text = title;
    call.startPath = startFolder;
    call.parent = parent;
    return NextPath(call);
}

QStringList CScriptedPrompt::GetOpenFilesOrFolder(const QString& title, const QString& startFolder,
                                                  const QString& filter, QObject* parent)
{
    QMutexLocker lock(&m_mutex);
    Call call;
    call.kind = Kind::OpenFilesOrFolder;
    call.text = title;
    call.startPath = startFolder;
    call.filter = filter;
    call.parent = parent;
    Record(call);
    // The several-files picker draws only from m_pathLists and never from m_paths.
    if (m_pathLists.empty()) {
        ADD_FAILURE() << "unexpected picker \"" << call.text.toStdString() << "\"";
        return QStringList();
    }
    QStringList paths = m_pathLists.front();
    m_pathLists.pop_front();
    return paths;
}

void CScriptedPrompt::ShowAlarmNotice(const QString& text, int showCommand)
{
    // A notice asks nothing, so it is only recorded.
    QMutexLocker lock(&m_mutex);
    Call call;
    call.kind = Kind::AlarmNotice;
    call.text = text;
    call.showCommand = showCommand;
    Record(call);
}

namespace testsupport {

CScriptedPrompt& Prompt()
{
    // This function-local static is built on first use and lives until the process exits, so the
    // pointer handed to Install stays valid for every test.
    static CScriptedPrompt prompt;
    return prompt;
}

namespace {

class ResetPromptListener : public ::testing::EmptyTestEventListener
{
    // Resetting at the start of each test stops calls and unused answers from carrying over into
    // the next test.
    void OnTestStart(const ::testing::TestInfo&) override { Prompt().Reset(); }
};

} // namespace

void InstallScriptedPrompt()
{
    // GoogleTest takes ownership of the appended listener.
    CUserPrompt::Install(&Prompt());
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetPromptListener);
}

} // namespace testsupport
