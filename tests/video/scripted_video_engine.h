/*
 * Stands in for the video engine, the camera prompt and the screen-awake gateway, so that tests
 * choose the answers and read back what was asked. A start or prompt is recorded first, then waits
 * on a gate if its hold flag is set, and reads its answer last. A test that holds therefore sets
 * the flag, triggers the operation, checks the waiting state, may still change the answer, and
 * calls release(). Engine events go the other way: the test pushes them through send() to the
 * listeners of videoEvents().
 */
#pragma once

#include "features/host_channels/screen_awake_gateway.h"
#include "features/phone/camera_permission.h"
#include "features/phone/reoffer_outcome.h"
#include "features/phone/video_call_engine.h"
#include "runtime/async/signal_wait.h"

#include <QList>
#include <QStringList>

#include <utility>

// A video engine whose answers the test sets; it records every operation. A held request or
// acceptance answers only when the test releases it.
class ScriptedVideoEngine final : public halvestra::VideoCallEngine
{
public:
    halvestra::VideoEvents events;
    std::optional<QString> current;
    bool companyNetwork = true;
    halvestra::VideoStartResult requestResult = halvestra::VideoStartResult::started;
    halvestra::VideoStartResult acceptResult = halvestra::VideoStartResult::started;
    // Read once as a start begins, so clearing it later does not free a start that already waits.
    bool holdStarts = false;
    // Returned whatever call id is asked for; empty means no streams.
    std::optional<halvestra::VideoStreams> shownStreams;

    QStringList requests;
    QStringList accepts;
    QStringList ends;
    QList<std::pair<QString, halvestra::VideoSignal>> sent;
    QList<bool> cameraOn;
    int switches = 0;

    // Lets a held request or acceptance answer.
    void release() { m_gate->succeed(); }
    void send(const halvestra::VideoEngineEvent &event) { events.send(event); }
    // Keeps the sending order, repeats included, but drops the call ids and the signals' other
    // fields.
    QList<halvestra::VideoSignalEvent> sentEvents() const
    {
        QList<halvestra::VideoSignalEvent> out;
        for (const auto &entry : sent)
            out.append(entry.second.event);
        return out;
    }

    halvestra::VideoEvents &videoEvents() override { return events; }
    std::optional<QString> currentCallId() const override { return current; }
    bool onCompanyNetwork() const override { return companyNetwork; }
    QCoro::Task<halvestra::VideoStartResult> requestVideo(QString callId) override
    {
        requests.append(callId);
        auto waiting = held();
        co_await std::move(waiting);
        co_return requestResult;
    }
    QCoro::Task<halvestra::VideoStartResult> acceptVideo(QString callId) override
    {
        accepts.append(callId);
        auto waiting = held();
        co_await std::move(waiting);
        co_return acceptResult;
    }
    QCoro::Task<void> endVideo(QString callId) override
    {
        ends.append(callId);
        co_return;
    }
    std::optional<halvestra::VideoStreams> streams(const QString &) const override
    {
        return shownStreams;
    }
    void sendSignal(const QString &callId, const halvestra::VideoSignal &signal) override
    {
        sent.append({callId, signal});
    }
    QCoro::Task<void> switchCamera(QString) override
    {
        ++switches;
        co_return;
    }
    void setCameraOn(const QString &, bool on) override { cameraOn.append(on); }

private:
    QCoro::Task<void> held()
    {
        if (!holdStarts)
            co_return;
        // A fresh gate for each held start makes an earlier release() count for nothing, so
        // release only once the start waits. Requests and acceptances share this member, and
        // release() reaches just the newest gate.
        m_gate = std::make_unique<halvestra::ReofferOutcome>();
        auto waiting =
            halvestra::waitForSignal(m_gate.get(), &halvestra::ReofferOutcome::succeeded);
        co_await std::move(waiting);
    }
    // Filled from the beginning, so release() without a held start still has a gate to act on.
    std::unique_ptr<halvestra::ReofferOutcome> m_gate =
        std::make_unique<halvestra::ReofferOutcome>();
};

// A camera prompt that answers at once, or, held, only when the test releases it.
class ScriptedCamera final : public halvestra::CameraPermission
{
public:
    halvestra::CameraAccess answer = halvestra::CameraAccess::granted;
    bool holdAnswer = false;
    int asked = 0;

    void release() { m_gate->succeed(); }
    QCoro::Task<halvestra::CameraAccess> request() override
    {
        ++asked;
        auto waiting = held();
        co_await std::move(waiting);
        co_return answer;
    }

private:
    QCoro::Task<void> held()
    {
        if (!holdAnswer)
            co_return;
        // Replaced for each held prompt: a release() called before request() does not let that
        // prompt through.
        m_gate = std::make_unique<halvestra::ReofferOutcome>();
        auto waiting =
            halvestra::waitForSignal(m_gate.get(), &halvestra::ReofferOutcome::succeeded);
        co_await std::move(waiting);
    }
    std::unique_ptr<halvestra::ReofferOutcome> m_gate =
        std::make_unique<halvestra::ReofferOutcome>();
};

// Logs the values in call order, repeats too: on, on, off gives true, true, false.
class RecordingScreenAwake final : public halvestra::ScreenAwakeGateway
{
public:
    QList<bool> calls;
    QCoro::Task<void> keepOn(bool on) override
    {
        calls.append(on);
        co_return;
    }
};
