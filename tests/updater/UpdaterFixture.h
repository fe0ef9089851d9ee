#pragma once
// The folders, server and stub planner the updater's run tests share: a
// program folder holding the stub planner as "Trellane" and the real grid
// library, a sibling "outside/x", a served folder, and the registry values
// that point the updater at the loopback server.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "UpdateServer.h"

namespace updatertest {

struct ListEntry
{
    QString name;
    QString ver;
    QString date;
    QString comp;
    int exec = 0;
    int tmp = 0;
    int ele = 0;
    // The served file's bytes; its hash goes into the list unless hash says
    // otherwise ("-": no attribute).
    QByteArray content;
    QString hash;
};

// name -> "mode sha256" of every regular file below folder.
QMap<QString, QString> Snapshot(const QString& folder);
QString Sha256Sum(const QString& path);
// A copy of the stub planner whose marker reads fileVersion.
QByteArray StubPlannerBytes(const QString& fileVersion = QStringLiteral("2, 3, 0, 0"));

class UpdaterRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the served files and "Uplevant.xml" (in sub, "" or "TEST").
    void Publish(const QList<ListEntry>& entries, const QString& sub = QString());
    void SetRegistry(const QString& name, const QString& value);
    // Starts the stub planner from the program folder and waits for its lock.
    void StartPlanner(bool ignoreClose = false);
    // Lines of the stub's marker file.
    QStringList Marker() const;
    int CountMarker(const QString& prefix) const;
    bool WaitForMarker(const QString& prefix, int count, int timeoutMs = 20000) const;
    // Ends every stub still holding the planner's lock.
    void StopPlanner();
    // Runs the built updater from the program folder; its exit code.
    int RunUplevant(const QStringList& args, int timeoutMs = 60000);

    static Certificate s_trusted;
    static Certificate s_untrusted;
    static std::unique_ptr<CUpdateServer> s_server;
    static std::unique_ptr<CUpdateServer> s_untrustedServer;
    QString m_root;
    QString m_prog;    // ends with "/"
    QString m_served;
    QString m_marker;
};

} // namespace updatertest
