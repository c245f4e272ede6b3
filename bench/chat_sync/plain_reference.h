#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The same work done plainly, as a yardstick for the app's figures: parse the same JSON with
// QJsonDocument and store the same rows with the SQLite C interface into a file of the same
// schema and pragmas, one transaction per page (or burst), on one thread.
class PlainReference
{
public:
    // `conversations`: the conversation objects as the PBX lists them, by id.
    PlainReference(const QString &path, const QList<QJsonObject> &conversations);
    ~PlainReference();

    // One catch-up page body as the sync feed answers it.
    void applyPage(const QByteArray &body);
    // A burst of event-stream bytes holding whole frames.
    void applyFrames(const QByteArray &frames);

private:
    struct Rows;
    void store(const QList<QJsonObject> &events);

    Rows *m_rows;
};
