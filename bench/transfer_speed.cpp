// Transfer figures: a large file uploaded and then downloaded by the app's transfer queue (the
// outbox probe, a process of its own) against the fake PBX over pinned loopback TLS, beside curl
// on the same endpoints with the same token and the test CA; the probe's growth of resident
// memory; and the app's file hash beside sha256sum on the same file, its pages cached.
//
//   transfer_speed [MiB, default 1024]

#include "features/files/file_digest.h"
#include "platform/api/pbx_tls.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_files.h"
#include "support/tls/test_pki.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace halvestra;

namespace {

const QString token = QStringLiteral("bench-token");
constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 chunkBytes = 8 * mebibyte;

// Bytes no compressor or cache can shortcut, written a chunk at a time.
bool writeNoise(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    quint64 state = 0x9E3779B97F4A7C15ull;
    QByteArray block(chunkBytes, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        auto *words = reinterpret_cast<quint64 *>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        const qint64 piece = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), piece) != piece)
            return false;
    }
    return true;
}

double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / 1e6 / (double(ms) / 1000.0) : 0;
}

// Runs a program to its end while the fake PBX in this process goes on serving; its standard
// output, or nothing when it failed.
std::optional<QByteArray> runServing(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// The probe's step lines, each with the milliseconds since the probe started.
struct ProbeRun
{
    QList<std::pair<qint64, QString>> lines;
    bool ok = false;

    void print() const
    {
        for (const auto &[ms, line] : lines)
            std::fprintf(stderr, "probe at %lld ms: %s\n", ms, qPrintable(line));
    }

    std::optional<qint64> at(const QString &prefix) const
    {
        for (const auto &[ms, line] : lines) {
            if (line.startsWith(prefix))
                return ms;
        }
        return std::nullopt;
    }
    QString rest(const QString &prefix) const
    {
        for (const auto &[ms, line] : lines) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return {};
    }
};

class TransferBench
{
public:
    explicit TransferBench(qint64 size)
        : m_size(size)
    {
        QJsonObject status = m_chat.chatOnStatus();
        status.insert("filesEnabled", true);
        QJsonObject limits = status.value("limits").toObject();
        limits.insert("maxFileBytes", 2147483647);
        limits.insert("remoteMaxFileBytes", 2147483647);
        status.insert("limits", limits);
        m_chat.status = status;
        m_pbx.sessions.insert(token, QStringLiteral("dev-1"));
        m_files.chunkBytes = chunkBytes;
        m_files.addSpace("p", "personal", "Mine");
        QFile ca(m_dir.filePath("ca.pem"));
        if (ca.open(QIODevice::WriteOnly))
            ca.write(TestPki::instance().caA.pem().toLatin1());
    }

    int run()
    {
        const QString source = m_dir.filePath("payload.bin");
        if (!writeNoise(source, m_size))
            return fail("cannot write the payload");
        std::printf("payload: %lld MiB in %lld MiB chunks, over pinned loopback TLS\n",
                    m_size / mebibyte, chunkBytes / mebibyte);
        hashing(source);
        if (!appTransfers(source))
            return 1;
        if (!curlTransfers(source))
            return 1;
        return 0;
    }

private:
    int fail(const char *why)
    {
        std::fprintf(stderr, "transfer_speed: %s\n", why);
        return 1;
    }

    void hashing(const QString &source)
    {
        runServing("sha256sum", {source}); // warms the page cache
        qint64 best[2] = {-1, -1};
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            m_sha256 = sha256OfFile(source);
            const qint64 ours = timer.elapsed();
            timer.restart();
            runServing("sha256sum", {source});
            const qint64 theirs = timer.elapsed();
            best[0] = best[0] < 0 ? ours : std::min(best[0], ours);
            best[1] = best[1] < 0 ? theirs : std::min(best[1], theirs);
        }
        std::printf("hash: sha256Of %.0f MB/s, sha256sum %.0f MB/s (%.2fx), best of 3\n",
                    mbPerSecond(m_size, best[0]), mbPerSecond(m_size, best[1]),
                    double(best[1]) / double(std::max<qint64>(1, best[0])));
    }

    ProbeRun probe(const QStringList &extra)
    {
        ProbeRun run;
        QProcess process;
        QElapsedTimer since;
        QByteArray pending;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
            pending += process.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                run.lines.append({since.elapsed(), QString::fromUtf8(pending.left(end))});
                pending.remove(0, end + 1);
            }
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        const QStringList arguments{
            "--api",      m_pbx.apiUrl(), "--pin",   *certificatePin(TestPki::instance().caA.pem()),
            "--token",    token,          "--cache", m_dir.filePath("collab-cache.sqlite"),
            "--deadline", "600"};
        since.start();
        process.start(QStringLiteral(HALVESTRA_OUTBOX_PROBE), arguments + extra);
        loop.exec();
        run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!run.ok)
            std::fprintf(stderr, "probe failed: %s\n", process.readAllStandardError().constData());
        return run;
    }

    bool appTransfers(const QString &source)
    {
        const ProbeRun up = probe({"--upload", source, "--space", "p"});
        // From the queue starting the upload (its copy made) to the complete answered.
        const auto created = up.at(QStringLiteral("transfer saved "));
        const auto finished = up.at(QStringLiteral("transfer done "));
        for (const auto &[ms, line] : up.lines) {
            if (line.startsWith(QStringLiteral("transfer saved ")) && line.contains(" running")) {
                m_started = ms;
                break;
            }
        }
        if (!up.ok || !created || !finished || m_files.nodes.isEmpty()) {
            up.print();
            return fail("the upload did not finish") == 0;
        }
        m_uploadMs = *finished - m_started.value_or(*created);
        const QString nodeId = m_files.nodes.last().value("id").toString();
        if (sha256OfFile(m_files.contentPath(nodeId)) != m_sha256)
            return fail("the uploaded node differs from the payload") == 0;
        std::printf("app upload: %.0f MB/s (create to complete, hash included), resident +%s\n",
                    mbPerSecond(m_size, m_uploadMs), qPrintable(up.rest("resident growth ")));

        const ProbeRun down = probe(
            {"--download", nodeId, "--name", "download.bin", "--size", QString::number(m_size)});
        const auto target = down.at("target ");
        const auto done = down.at("transfer done ");
        if (!down.ok || !target || !done) {
            down.print();
            return fail("the download did not finish") == 0;
        }
        m_downloadMs = *done - *target;
        const QString path = down.rest("target ");
        if (sha256OfFile(path) != m_sha256)
            return fail("the downloaded file differs from the payload") == 0;
        QFile::remove(path);
        std::printf("app download: %.0f MB/s, resident +%s\n", mbPerSecond(m_size, m_downloadMs),
                    qPrintable(down.rest("resident growth ")));
        return true;
    }

    QStringList curlBase() const
    {
        // Without "Expect:" curl waits a second before each chunk for a "100 Continue" the fake
        // PBX, like many servers, never sends.
        return {"-sS",      "--fail",
                "--cacert", m_dir.filePath("ca.pem"),
                "-H",       "Authorization: Bearer " + token,
                "-H",       "Expect:"};
    }

    bool curlTransfers(const QString &source)
    {
        // The same chunks, split beforehand and untimed.
        QFile whole(source);
        if (!whole.open(QIODevice::ReadOnly))
            return fail("cannot read the payload") == 0;
        QStringList puts;
        const QString files = m_pbx.apiUrl() + "/v1/mobile/files";
        const qint64 count = (m_size + chunkBytes - 1) / chunkBytes;
        for (qint64 i = 0; i < count; ++i) {
            QFile piece(m_dir.filePath(QStringLiteral("piece-%1").arg(i)));
            if (!piece.open(QIODevice::WriteOnly) || piece.write(whole.read(chunkBytes)) <= 0)
                return fail("cannot split the payload") == 0;
            puts << "-T" << piece.fileName() << "{uploads}/chunks/" + QString::number(i);
        }
        QElapsedTimer timer;
        timer.start();
        const QByteArray createBody =
            QJsonDocument(QJsonObject{{"spaceId", "p"},
                                      {"parentId", QJsonValue()},
                                      {"name", "curl.bin"},
                                      {"sizeBytes", m_size},
                                      {"mime", "application/octet-stream"}})
                .toJson(QJsonDocument::Compact);
        const auto ticket = runServing(
            "curl", curlBase() + QStringList{"-H", "Content-Type: application/json",
                                             "--data-binary", createBody, files + "/uploads"});
        if (!ticket)
            return false;
        const QString uploads =
            files + "/uploads/" +
            QJsonDocument::fromJson(*ticket).object().value("uploadId").toString();
        puts.replaceInStrings("{uploads}", uploads);
        if (!runServing("curl", curlBase() + puts))
            return false;
        const QByteArray completeBody = "{\"sha256\":\"" + m_sha256.toLatin1() + "\"}";
        if (!runServing("curl", curlBase() + QStringList{"-H", "Content-Type: application/json",
                                                         "--data-binary", completeBody,
                                                         uploads + "/complete"}))
            return false;
        const qint64 uploadMs = timer.elapsed();
        for (qint64 i = 0; i < count; ++i)
            QFile::remove(m_dir.filePath(QStringLiteral("piece-%1").arg(i)));

        const QString nodeId = m_files.nodes.last().value("id").toString();
        const QString target = m_dir.filePath("curl-download.bin");
        timer.restart();
        if (!runServing("curl", curlBase() + QStringList{"-o", target,
                                                         files + "/nodes/" + nodeId + "/content"}))
            return false;
        const qint64 downloadMs = timer.elapsed();
        QFile::remove(target);
        std::printf("curl upload: %.0f MB/s (create, one process for the chunks, complete); "
                    "app %.2fx\n",
                    mbPerSecond(m_size, uploadMs), double(uploadMs) / double(m_uploadMs));
        std::printf("curl download: %.0f MB/s; app %.2fx\n", mbPerSecond(m_size, downloadMs),
                    double(downloadMs) / double(m_downloadMs));
        return true;
    }

    qint64 m_size;
    QTemporaryDir m_dir;
    FakePbx m_pbx;
    FakePbxChat m_chat{m_pbx};
    FakePbxFiles m_files{m_pbx};
    QString m_sha256;
    std::optional<qint64> m_started;
    qint64 m_uploadMs = 0;
    qint64 m_downloadMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    TransferBench bench(std::max<qint64>(1, mib) * mebibyte);
    return bench.run();
}
