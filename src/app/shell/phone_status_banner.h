#pragma once

#include "design/pbx_status_line.h"
#include "features/auth/sign_in_status.h"
#include "features/phone/phone_state.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QTimer;

namespace halvestra {

class AppLocalizations;

// What the status line shows for a phone state.
struct PhoneBannerLine
{
    QString text;
    PbxStatusTone tone = PbxStatusTone::idle;
    QString detail;
    QString actionLabel; // empty: no action
    bool busy = false;
    bool operator==(const PhoneBannerLine &) const = default;
};

bool phoneGraceHolds(const PhoneState &phone, bool holdReady);
PhoneBannerLine phoneBannerLine(const PhoneState &phone, bool holdReady, const SignInStatus &signIn,
                                bool mobile, const AppLocalizations &l10n);

// The phone's one status line. After the phone leaves the ready state it keeps the ready line
// for a short grace (a re-registration), and while the app is in the background.
class PhoneStatusBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultGrace{2000};

    explicit PhoneStatusBanner(ProviderContainer &container, QWidget *parent = nullptr,
                               std::chrono::milliseconds grace = defaultGrace);
    ~PhoneStatusBanner() override;

    bool holdReady() const { return m_holdReady; }
    bool graceTimerRunning() const;
    PhoneBannerLine line() const { return m_line; }
    PbxStatusLine *statusLine() const { return m_view; }
    void setPadding(QMargins padding);
    // Shows the line for the phone state now.
    void render();

private:
    void follow(const PhoneState &phone);

    ProviderContainer *m_container;
    std::chrono::milliseconds m_grace;
    bool m_holdReady = false;
    QTimer *m_graceTimer = nullptr;
    PhoneBannerLine m_line;
    bool m_rendered = false;
    PbxStatusLine *m_view;
};

// The status line only when something is wrong: nothing while the phone is ready or
// connecting without an error.
class PhoneProblemBanner : public QWidget
{
    Q_OBJECT
public:
    PhoneProblemBanner(ProviderContainer &container, QMargins padding, QWidget *parent = nullptr);
    PhoneStatusBanner *banner() const { return m_banner; }
    // Shows or hides itself for the phone state now.
    void refresh();

private:
    void sync(const PhoneState &phone);
    ProviderContainer *m_container;
    PhoneStatusBanner *m_banner;
};

} // namespace halvestra
