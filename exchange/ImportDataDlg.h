#pragma once
// File → 가져오기: the categories and the backup file to merge back, run on
// a worker behind a wait box.
#include <functional>

#include "exchange/BackupDlgBase.h"


class CImportDataDlg : public CBackupDlgBase
{
    Q_OBJECT
public:
    // The restore the worker runs: (engine, mask, path).
    using Engine = std::function<int(CMergeDB& engine, int mask, const QString& path)>;

    explicit CImportDataDlg(QWidget* parent = nullptr);
    ~CImportDataDlg() override;

    // Replaces the engine call (CMergeDB::ImportBackup by default).
    void SetEngine(Engine engine) { m_engine = std::move(engine); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnCommand(UINT id, UINT code) override;

private:
    void OnBrowse();

    Engine m_engine;
};
