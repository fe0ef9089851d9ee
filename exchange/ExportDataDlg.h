#pragma once
// File → 내보내기: the categories, the date range and the target of a backup
// archive, written on a worker behind a wait box. In Excel mode the dialog
// only collects the categories and the range for the list export.
#include <functional>

#include "exchange/BackupDlgBase.h"
#include "platform/OleDateTime.h"

class CQDDateTimeCtrl;

class CExportDataDlg : public CBackupDlgBase
{
    Q_OBJECT
public:
    // The export the worker runs: (engine, mask, path, first day, last day).
    using Engine = std::function<int(CMergeDB& engine, int mask, const QString& path, int firstDay, int lastDay)>;

    explicit CExportDataDlg(QWidget* parent = nullptr);
    ~CExportDataDlg() override;

    // Title 10143 and the extension "xls"; saving only keeps the choice.
    void SetExcelMode();
    int IsExcelMode() const { return m_excel; }
    // Replaces the engine call (CMergeDB::Export by default).
    void SetEngine(Engine engine) { m_engine = std::move(engine); }

    // Sets both dates (and the pickers) as they are, for the range check at
    // saving.
    void SetDates(const COleDateTime& start, const COleDateTime& end);
    COleDateTime GetStartDate() const { return m_start; }
    COleDateTime GetEndDate() const { return m_end; }
    // Whole day numbers of the range, 0 and 0 for all dates.
    int GetFirstDay() const;
    int GetLastDay() const;
    bool IsAllDates() const;
    CQDDateTimeCtrl* GetStartPicker() const { return m_startPicker; }
    CQDDateTimeCtrl* GetEndPicker() const { return m_endPicker; }
    QCheckBox* GetAllDatesBox() const { return m_allDates; }

    // The default file name of today: "QDExpt_YYYYMMDD.<extension>".
    static QString DefaultFileName(const COleDateTime& today, const QString& extension);

    // Why an archive cannot be (or, failed set, could not be) written at
    // path: the message of a missing folder, of one that cannot be written,
    // or after a failure of a disk without room for the data files it is
    // made from; 0 when none of these is seen.
    int FolderProblem(const QString& path, bool failed) const;
    // Free bytes of the disk that holds a folder (replaceable for tests).
    using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }

protected:
    BOOL OnInitDialog() override;
    // A failure names its reason where one is seen, else message 10071.
    void OnFinished(int result) override;
    // Enter outside the buttons saves.
    void OnOK() override;
    LRESULT OnCommand(UINT id, UINT code) override;

private:
    void OnBrowse();
    void OnSave();
    void OnDateChanged(bool start);
    QString Extension() const;
    // The size of the data files an archive is made from: what its folder
    // needs free at most.
    static qint64 NeededBytes();

    CQDDateTimeCtrl* m_startPicker = nullptr;
    CQDDateTimeCtrl* m_endPicker = nullptr;
    QCheckBox* m_allDates = nullptr;
    COleDateTime m_start;
    COleDateTime m_end;
    int m_excel = 0;
    Engine m_engine;
    QString m_savedPath;
    FreeSpaceProbe m_freeSpace;
};
