#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxButton;

// The vendor's web host of the privacy page.
inline constexpr const char *pbxVendorWebHost = "tamor.io";

// The privacy page for a language: "english" as fragment for English, none otherwise.
QUrl pbxPrivacyPolicyUrl(const QString &languageCode);

// A text button that opens the vendor's privacy policy in the external browser; when the system
// cannot open it, a snack (queued behind a visible one) tells the address instead.
class PrivacyPolicyLink : public QWidget
{
    Q_OBJECT
public:
    // Asks the system to open an address outside the app; false when it did not.
    using Opener = std::function<bool(const QUrl &)>;
    explicit PrivacyPolicyLink(QWidget *parent = nullptr);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    PbxButton *button() const { return m_button; }
    void activate();

protected:
    bool event(QEvent *event) override;

private:
    QString languageCode() const;
    void syncLabel();

    PbxButton *m_button;
    Opener m_opener;
};

} // namespace halvestra
