// The updater's transfer path (HTTPS download, SHA-256, fsync, rename into
// place) against `curl --cacert cert.pem -o f URL` followed by
// `sha256sum f`, for one 256 MiB file from the loopback HTTPS server.
// Five interleaved runs; prints both medians and their ratio (target: ours at
// most 1.3 x the baseline).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "updater/DownloadWorker.h"
#include "updater/UpdateServer.h"

// Builds a 256 MiB file, serves it from a loopback HTTPS server with a certificate made for the
// run, then does five rounds, each timing the updater's worker and then curl plus sha256sum on the
// same file. It exits 2 when setup or either transfer fails, and 0 otherwise whether or not the
// goal is met.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir dir;
    const QString root = dir.path();
    const updatertest::Certificate cert = updatertest::MakeCertificate(root, QStringLiteral("bench"));
    if (!cert.ok) {
        std::fprintf(stderr, "openssl could not make the certificate\n");
        return 2;
    }
    QDir().mkpath(root + "/served");
    QDir().mkpath(root + "/prog");
    // One chunk of 1 << 20 = 1,048,576 bytes, written 256 times, gives the 256 MiB file.
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131) ^ (i >> 7));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QFile f(root + "/served/big.bin");
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 256; ++i) {
            // Setting the first byte to the loop index makes each MiB differ. The hash takes the
            // same bytes the file gets, so sha is the served file's digest.
            chunk[0] = char(i);
            f.write(chunk);
            hash.addData(chunk);
        }
    }
    const QString sha = QString::fromLatin1(hash.result().toHex());
    updatertest::CUpdateServer server(cert, root + "/served");
    // The same path the worker reaches from its base address plus the item name "big.bin".
    const QString url = server.Address() + "/KVE_UPLEVANT/big.bin";
    uplevant::CUpdaterSettings settings;
    settings.server = server.Address();
    settings.caFile = cert.certPath;

    std::vector<double> ours, baseline;
    for (int run = 0; run < 5; ++run) {
        {
            // A fresh staging folder inside prog for each run, removed when the block ends. The
            // earlier copy of the target is deleted so every run writes the whole file again.
            QTemporaryDir staging(root + "/prog/.uplevant-XXXXXX");
            QFile::remove(root + "/prog/big.bin");
            uplevant::CDownloadItem item{QStringLiteral("big.bin"), sha, false, false, root + "/prog/big.bin"};
            uplevant::CDownloadWorker worker({item}, server.Address() + "/KVE_UPLEVANT/", staging.path() + '/', root,
                                             0, settings);
            QElapsedTimer t;
            t.start();
            worker.start();
            worker.wait();
            // elapsed() is in milliseconds; dividing by 1000 gives seconds, matching the printed
            // figures.
            ours.push_back(t.elapsed() / 1000.0);
            if (worker.GetOutcome() != uplevant::CDownloadWorker::Committed) {
                std::fprintf(stderr, "the updater's download failed (run %d, after %.3f s): %s\n", run + 1,
                             ours.back(), qPrintable(worker.FailureReason()));
                return 2;
            }
        }
        {
            QElapsedTimer t;
            t.start();
            QProcess curl;
            // -sS hides the progress bar but keeps curl's error text for the failure message;
            // waitForFinished(-1) waits with no time limit.
            curl.start("curl", {"-sS", "--cacert", cert.certPath, "-o", root + "/curl.bin", url});
            curl.waitForFinished(-1);
            QProcess sum;
            sum.start("sha256sum", {root + "/curl.bin"});
            sum.waitForFinished(-1);
            // The baseline time covers both processes, including their start-up.
            baseline.push_back(t.elapsed() / 1000.0);
            // sha256sum prints the lower-case hex digest before the file name, and toHex is
            // lower-case too, so a prefix match confirms that curl got the right bytes.
            if (!sum.readAllStandardOutput().startsWith(sha.toLatin1())) {
                std::fprintf(stderr, "the baseline download failed (run %d, curl exit %d): %s\n", run + 1,
                             curl.exitCode(), curl.readAllStandardError().trimmed().constData());
                return 2;
            }
        }
    }
    const double a = bench::Median(ours);
    const double b = bench::Median(baseline);
    std::printf("update_download 256 MiB: updater %.3f s, curl + sha256sum %.3f s, ratio %.2f (target <= 1.30)\n", a,
                b, a / b);
    // Met when the updater's median is at most 1.3 times the baseline's, e.g. 2.6 s against 2.0 s.
    std::printf("goal %s\n", a <= 1.30 * b ? "met" : "not met");
    curl_global_cleanup();
    return 0;
}
