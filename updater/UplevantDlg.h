#pragma once
// The update window: two progress bars, the status and counter texts, the
// Update and Cancel buttons, on its own shaped background. It runs the
// download worker and, once the worker has ended, the one finishing step.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include "updater/DownloadWorker.h"

class QLabel;
class QProgressBar;

namespace uplevant {

class CImageRgnButton;
class CUplevantApp;

class CUplevantDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CUplevantDlg(CUplevantApp* app, QWidget* parent = nullptr);
    ~CUplevantDlg() override;

    void SetAutoStart(bool autoStart) { m_autoStart = autoStart; }

    void StartDownload();
    // Stops a running download before its commit; false when none runs or
    // the commit has begun.
    bool StopDownload();
    void UpdateProgress(int index, int percent);

    QProgressBar* OverallBar() const { return m_overall; }
    QProgressBar* FileBar() const { return m_file; }
    QLabel* StatusText() const { return m_status; }
    QLabel* CounterText() const { return m_counter; }
    CImageRgnButton* UpdateButton() const { return m_update; }
    CImageRgnButton* CancelButton() const { return m_cancel; }
    bool HasWorker() const { return m_worker != nullptr; }

public slots:
    void accept() override; // the OK command does nothing
    void reject() override; // Esc: closes without the finishing step

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnCancel();
    void OnWorkerEnded();
    // failed: the update did not complete, for the reason given (shown with 158).
    void Finish(int delayMs, int afterDownload, bool failed, const QString& reason = QString());
    void RemoveStaging();
    void EndWorker();

    CUplevantApp* m_app;
    QProgressBar* m_overall = nullptr;
    QProgressBar* m_file = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_counter = nullptr;
    CImageRgnButton* m_update = nullptr;
    CImageRgnButton* m_cancel = nullptr;
    bool m_autoStart = false;
    bool m_started = false;
    bool m_escaped = false;
    bool m_cancelled = false;
    int m_highest = 0;
    QElapsedTimer m_sinceCancel;
    QString m_staging;
    CDownloadWorker* m_worker = nullptr;
};

} // namespace uplevant
