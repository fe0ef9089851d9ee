#pragma once
// Page 5 of the settings window: where the general-data file and the
// file-data file live. Browsing chooses a path (a new one, to move the file
// there, or an existing data file, to switch to it after checking it);
// apply moves or switches, stores the path in the settings key
// ("DatabaseLocation", "FileDatabaseLocation") and reopens the document.
//
// Paths are compared by their canonical form, so two spellings of one file
// are one file. Both files are checked (a target folder that exists, can be
// written and has room; an existing file that is a data file) before either
// moves, and what moved goes back when a later step fails. A move never
// replaces a file; across file systems it copies
// to a temporary name in the target folder, syncs, renames and only then
// removes the source. Whatever fails, the document is reopened at the paths
// still in force before the failure is reported.
#include <QPointer>
#include <QString>

#include "platform/WinTypes.h"
#include "ui/ConfigPage.h"

class QLineEdit;

class COstrivaneConfigDBLocation : public CConfigPage
{
    Q_OBJECT
public:
    enum {
        IDC_FILE_PATH = 1027,
        IDC_FILE_BROWSE = 1193,
        IDC_DATA_PATH = 1446,
        IDC_DATA_BROWSE = 1447,
    };

    explicit COstrivaneConfigDBLocation(QWidget* parent = nullptr);

    // Whether path holds a data file of the kind (isFileData: the file-data
    // file, else the general-data file). The file is opened read-only,
    // defensively and without trusting its schema, and every probed name
    // must be a table.
    static BOOL IsDBFileValidityCheck(const QString& path, BOOL isFileData);
    // The canonical form of a path; for a file that does not exist, its
    // folder's canonical form (or the cleaned absolute one) with its name.
    static QString CanonicalPath(const QString& path);
    // Moves a file to a path that must not exist: a rename, or across file
    // systems CopyAcrossFileSystems. With copied given, a copy keeps its
    // source (the caller removes it once the move is settled) and says so.
    static bool MoveDataFile(const QString& from, const QString& to, bool* copied = nullptr);
    // Copies into a temporary file in the target's folder, syncs it,
    // renames it to the target (never replacing one) and then removes the
    // source, unless told to keep it. On failure the temporary file is
    // removed and the source stays.
    static bool CopyAcrossFileSystems(const QString& from, const QString& to, bool removeSource = true);

    QString GetChosenPath(BOOL isFileData) const { return isFileData ? m_fileChosen : m_dataChosen; }
    QLineEdit* GetEdit(BOOL isFileData) const { return isFileData ? m_fileEdit : m_dataEdit; }

    // What keeps the folder of target from taking the file at source by a
    // move (with alsoNeeded bytes more for another file going there): 0
    // nothing, else the string id naming the cause (the folder is missing,
    // cannot be written, or lacks the room a copy needs), with the system's
    // reason in *reason.
    static int CheckMoveTarget(const QString& source, const QString& target, qint64 alsoNeeded = 0,
                               QString* reason = nullptr);

    // Browsing for one file (1447 / 1193 run it).
    void OnBrowse(BOOL isFileData);
    // Apply: the file-data file first, then the general-data file.
    BOOL SaveSettings();

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // CheckMoveTarget, and when refused an Error line and the cause's message
    // naming the folder. The string id, or 0.
    int RefusedMoveTarget(const QString& source, const QString& target, qint64 alsoNeeded = 0);
    static QString PathInForce(BOOL isFileData);
    static void SetPathInForce(BOOL isFileData, const QString& path);

    QPointer<CImageRgnButton> m_dataBrowse;
    QPointer<CImageRgnButton> m_fileBrowse;
    QString m_dataChosen;
    QString m_fileChosen;
    QPointer<QLineEdit> m_dataEdit;
    QPointer<QLineEdit> m_fileEdit;
};
