#pragma once

#include "features/phone/call_conference.h"
#include "features/phone/phone_calls.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The calls the views ask for, recorded instead of placed: `calls` holds the plain calls
// (number, name), `requests` every request in order, rooms and ad-hoc conferences included.
class RecordedCalls : public halvestra::PhoneCalls
{
public:
    struct Request
    {
        QString number;
        QString name;
        std::optional<halvestra::CallConference> conference;
        bool adHoc = false;
        bool operator==(const Request &) const = default;
    };
    QList<std::pair<QString, QString>> calls;
    QList<Request> requests;

    void call(const QString &number, const QString &name) override
    {
        calls.append({number, name});
        requests.append({number, name, std::nullopt, false});
    }
    void callRoom(const QString &number, const QString &name,
                  const halvestra::CallConference &conference) override
    {
        requests.append({number, name, conference, false});
    }
    void startAdHocConference(const QString &displayName) override
    {
        requests.append({QString(), displayName, std::nullopt, true});
    }
};
