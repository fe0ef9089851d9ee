#pragma once
// Page 4 of the settings window: where files attached to daily records go
// (UserInfo "FileSaveLocationType", a bit set, and
// "FileSaveLocationUserPath", a folder ending in "/").
//
// FileSaveLocationType: exactly one of 1 (keep only the source file's path),
// 2 (copy into the folder), 4 (move into the folder); plus 8 (files up to
// 10 MB go into the file-data database) and 16 (deleting a record or an
// attachment deletes the local file too). The folder is chosen only by
// browsing; the edit shows it read-only. A folder is stored only once the
// user chose one: the default stays unstored, so it follows the data folder
// when that is copied to another home.
#include <QPointer>
#include <QString>

#include "platform/WinTypes.h"
#include "ui/ConfigPage.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class COstrivaneConfigFileSaveLocationWnd : public CConfigPage
{
    Q_OBJECT
public:
    enum {
        IDC_FOLDER = 1026,
        IDC_BROWSE = 1192,
        IDC_PATH_ONLY = 1423,
        IDC_COPY = 1424,
        IDC_MOVE = 1425,
        IDC_IN_DATABASE = 1426,
        IDC_DELETE_LOCAL = 1427,
    };
    enum LocationBits { PathOnly = 1, CopyToFolder = 2, MoveToFolder = 4, SmallInDatabase = 8, DeleteLocal = 16 };

    explicit COstrivaneConfigFileSaveLocationWnd(QWidget* parent = nullptr);

    // The bit set the controls stand for.
    int GetLocationType() const;
    QString GetFolder() const { return m_folder; }
    // The folder used when none is stored or it is gone: the document's
    // attachment folder, data folder + "KVEData/".
    static QString DefaultFolder();

    QLineEdit* GetFolderEdit() const { return m_edit; }
    CImageRgnButton* GetBrowseButton() const { return m_browse; }
    QRadioButton* GetRadio(int id) const;
    QCheckBox* GetCheck(int id) const;

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadSettings();
    void UpdatePathControls();
    void OnBrowse();
    BOOL SaveSettings();

    QPointer<QLineEdit> m_edit;
    QPointer<CImageRgnButton> m_browse;
    int m_locationType = PathOnly;
    QString m_folder;
    bool m_folderChosen = false; // by browsing, since the page was set up
    QPointer<QRadioButton> m_radios[3];
    QPointer<QCheckBox> m_inDatabase;
    QPointer<QCheckBox> m_deleteLocal;
};
