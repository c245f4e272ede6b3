#pragma once

#include "features/phone/phone_engine.h"

#include <QList>
#include <QObject>

// Every event an engine sends, in order, as one list a test can compare.
class PhoneEngineEventLog : public QObject
{
    Q_OBJECT
public:
    explicit PhoneEngineEventLog(halvestra::PhoneEngine &engine);

    QList<halvestra::PhoneEngineEvent> events;
};
