/*
 * Turns a PhoneEngineEvent into the one Qt signal that matches the alternative it holds; the call
 * events travel along as the signal's argument, the others carry no data.
 */
#include "features/phone/phone_engine.h"

#include <QSslConfiguration>

namespace halvestra {

PhoneEngine::PhoneEngine(QObject *parent)
    : QObject(parent)
{}

PhoneEngine::~PhoneEngine() = default;

void PhoneEngine::send(const PhoneEngineEvent &event)
{
    std::visit(
        [this](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            // Chosen at compile time per alternative. The final else stands for EngineRegistered,
            // so a new alternative needs its own branch or it would emit registered().
            if constexpr (std::is_same_v<E, EngineCallStarted>)
                Q_EMIT callStarted(e);
            else if constexpr (std::is_same_v<E, EngineCallConfirmed>)
                Q_EMIT callConfirmed(e);
            else if constexpr (std::is_same_v<E, EngineCallEnded>)
                Q_EMIT callEnded(e);
            else if constexpr (std::is_same_v<E, EngineDisconnected>)
                Q_EMIT disconnected();
            else if constexpr (std::is_same_v<E, EngineRegistrationFailed>)
                Q_EMIT registrationFailed();
            else
                Q_EMIT registered();
        },
        event);
}

} // namespace halvestra
