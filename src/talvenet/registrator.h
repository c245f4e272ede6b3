#pragma once

#include "talvenet/timers.h"
#include "talvenet/uri.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QVariant>

namespace talvenet {

class IncomingResponse;
class RequestSender;
class UA;

// A stand-in answer where none came: 408 "Request Timeout", 500 "Connection Error".
struct UnHandledResponse
{
    int status_code = 0;
    std::string reason_phrase;
};

// Keeps the user agent registered: REGISTER on request, refresh 5 s before the granted expiry,
// a 423 followed with the registrar's minimum, un-REGISTER at stop, forgotten on transport loss.
class Registrator
{
public:
    explicit Registrator(UA *ua);
    ~Registrator();
    Registrator(const Registrator &) = delete;
    Registrator &operator=(const Registrator &) = delete;

    void register_();
    // Completes with true when the registration is gone (or there was none).
    void unregister(std::function<void(bool)> done = {});
    void close();
    void onTransportClosed();

    bool registered() const { return m_registered; }
    bool registering() const { return m_registering; }
    std::chrono::seconds expires() const { return m_expires; }
    const std::string &call_id() const { return m_callId; }
    std::int64_t cseq() const { return m_cseq; }
    // The Contact value of REGISTER without the expiry.
    const std::string &contact() const { return m_contact; }
    bool refreshPending() const { return m_registrationTimer.isActive(); }

    // Parses the Contact value, sets each entry as a URI parameter (key lower-cased) and writes
    // the value again.
    static std::string setExtraContactUriParams(const std::string &contact,
                                                const std::map<std::string, QVariant> &params);

private:
    struct Answer
    {
        std::optional<int> status_code;
        std::string reason_phrase;
    };
    void sendRegister(std::chrono::seconds expires, bool unregistering,
                      std::function<void(bool)> done);
    void onResponse(const std::shared_ptr<IncomingResponse> &response);
    void onUnregisterResponse(const std::shared_ptr<IncomingResponse> &response,
                              const std::function<void(bool)> &done);
    void registrationFailure(const Answer &answer, const std::string &cause);
    void unregistered(const std::optional<Answer> &answer, const std::optional<std::string> &cause);
    void onRefreshDue();

    UA *m_ua;
    URI m_registrar;
    std::chrono::seconds m_expires{600};
    std::string m_callId;
    std::int64_t m_cseq = 0;
    URI m_toUri;
    Timer m_registrationTimer;
    bool m_registering = false;
    bool m_registered = false;
    std::string m_contact;
    std::optional<std::vector<std::string>> m_extraHeaders;

    class Flight;
    // The REGISTER in flight, and the un-REGISTER; a new one replaces the old.
    std::shared_ptr<Flight> m_register;
    std::shared_ptr<Flight> m_unregister;
};

} // namespace talvenet
