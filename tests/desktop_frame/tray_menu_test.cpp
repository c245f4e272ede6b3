// The tray's status line and its menu, built from the sign-in and phone states.
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/desktop/desktop_tray_menu.h"
#include "features/phone/phone_number_format.h"
#include "features/phone/phone_state.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// The identity always has a number, while its person is set only when an availability is passed.
// With std::nullopt the person stays unset, which is what drops the availability entries from the
// menu. The first and last arguments of AuthState::signedIn are null, so the menu under test has
// to come from the identity and the phone state alone.
AuthState signedIn(std::optional<EmployeeAvailability> person)
{
    auto identity = std::make_shared<MobileIdentity>();
    identity->primaryNumber = QStringLiteral("+48221001001");
    if (person)
        identity->person =
            NumberOwner{QStringLiteral("p-1"), QStringLiteral("Anna Nowak"), *person};
    return AuthState::signedIn(nullptr, identity, nullptr);
}

// No call is attached even for inCall or incoming, so the tray has to decide from the status and
// the error alone.
PhoneState phone(PhoneStatus status, std::optional<PhoneError> error = std::nullopt)
{
    return PhoneState::withoutCall(status, error);
}

// Reduces a menu to its keys in order, with "-" for a separator, so that one comparison fixes both
// the order and the number of entries before a test indexes into them.
QStringList keys(const QList<DesktopTrayEntry> &entries)
{
    QStringList out;
    for (const DesktopTrayEntry &e : entries)
        out << (e.separator ? QStringLiteral("-") : e.key);
    return out;
}

} // namespace

// The rows fix which rule wins when several fit. A call beats an error: inCall with connectionLost
// still reads "Call in progress". An error beats the status: ready with registrationFailed reads
// "The phone cannot reach the PBX". The error status without an error value falls through to the
// connecting text.
TEST(TrayStatus, FirstRuleThatFits)
{
    const struct
    {
        PhoneStatus status;
        std::optional<PhoneError> error;
        const char *en;
        const char *pl;
    } rows[] = {
        {PhoneStatus::inCall, PhoneError::connectionLost, "Call in progress", "Rozmowa w toku"},
        {PhoneStatus::incoming, std::nullopt, "Call in progress", "Rozmowa w toku"},
        {PhoneStatus::answering, std::nullopt, "Call in progress", "Rozmowa w toku"},
        {PhoneStatus::calling, std::nullopt, "Call in progress", "Rozmowa w toku"},
        {PhoneStatus::ready, PhoneError::registrationFailed, "The phone cannot reach the PBX",
         "Telefon nie łączy się z centralą"},
        {PhoneStatus::ready, std::nullopt, "Ready for calls", "Gotowy do rozmów"},
        {PhoneStatus::idle, std::nullopt, "Phone is off", "Telefon wyłączony"},
        {PhoneStatus::connecting, std::nullopt, "Connecting to the PBX...",
         "Łączenie z centralą..."},
        {PhoneStatus::error, std::nullopt, "Connecting to the PBX...", "Łączenie z centralą..."},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(trayStatus(en(), phone(row.status, row.error)), QString::fromUtf8(row.en));
        EXPECT_EQ(trayStatus(pl(), phone(row.status, row.error)), QString::fromUtf8(row.pl));
    }
    EXPECT_EQ(en().trayTooltip(trayStatus(en(), phone(PhoneStatus::ready))),
              QStringLiteral("Halvestra, Ready for calls"));
}

// None of these three states carries an identity, so the menu shrinks to the same three entries
// for each of them, with no name, status, dial or settings.
TEST(TrayMenu, SignedOutIsOpenAndQuit)
{
    for (const AuthState &auth :
         {AuthState::signedOut(false), AuthState::loading(), AuthState::offline(std::nullopt)}) {
        const auto entries = desktopTrayEntries(en(), auth, phone(PhoneStatus::idle));
        // This must be an ASSERT, because the checks below index entries 0 to 2 and would read
        // past the end of a shorter list.
        ASSERT_EQ(keys(entries), (QStringList{"open", "-", "quit"}));
        EXPECT_EQ(entries[0].label, QStringLiteral("Open Halvestra"));
        EXPECT_EQ(entries[1], DesktopTrayEntry::separatorEntry());
        EXPECT_FALSE(entries[1].enabled);
        EXPECT_EQ(entries[2].label, QStringLiteral("Quit Halvestra"));
        EXPECT_TRUE(entries[0].enabled && entries[2].enabled);
        // An empty checked is not the same as false: the availability entries hold true or false,
        // while this one holds no value at all.
        EXPECT_FALSE(entries[0].checked.has_value());
    }
}

TEST(TrayMenu, SignedInWithAPersonInBothLanguages)
{
    const auto entries = desktopTrayEntries(en(), signedIn(EmployeeAvailability::onBreak),
                                            phone(PhoneStatus::ready));
    ASSERT_EQ(keys(entries),
              (QStringList{"who", "status", "-", "availability:available", "availability:onBreak",
                           "availability:offline", "-", "dial", "open", "settings", "-", "quit"}));
    // The expected number goes through formatPhoneNumber too, so this checks how name and number
    // are joined and leaves the number's own format open.
    EXPECT_EQ(entries[0].label, "Anna Nowak, " + formatPhoneNumber(QStringLiteral("+48221001001")));
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_EQ(entries[1].label, QStringLiteral("Ready for calls"));
    EXPECT_FALSE(entries[1].enabled);
    EXPECT_EQ(entries[3].label, QStringLiteral("Available"));
    EXPECT_EQ(entries[4].label, QStringLiteral("Break"));
    EXPECT_EQ(entries[5].label, QStringLiteral("Offline"));
    // Exactly one of the three availability entries is checked, the one matching the person's
    // availability, and the checked one stays enabled like the others.
    EXPECT_EQ(entries[3].checked, false);
    EXPECT_EQ(entries[4].checked, true);
    EXPECT_EQ(entries[5].checked, false);
    EXPECT_TRUE(entries[3].enabled && entries[4].enabled && entries[5].enabled);
    EXPECT_EQ(entries[7].label, QStringLiteral("Dial a number..."));
    EXPECT_EQ(entries[9].label, QStringLiteral("Settings..."));

    QStringList polish;
    for (const auto &e : desktopTrayEntries(pl(), signedIn(EmployeeAvailability::available),
                                            phone(PhoneStatus::ready)))
        polish << e.label;
    // Comparing the whole list of labels also covers the separators, whose labels are empty: the
    // "" at positions 2, 6 and 10.
    EXPECT_EQ(polish,
              (QStringList{"Anna Nowak, " + formatPhoneNumber("+48221001001"), "Gotowy do rozmów",
                           "", "Dostępny", "Przerwa", "Niedostępny", "", "Wybierz numer...",
                           "Otwórz Halvestra", "Ustawienia...", "", "Zakończ Halvestra"}));
}

// Compared with the full menu, the three availability entries and one separator go, leaving eight
// entries of twelve. The first label is then the bare number, without a leading comma.
TEST(TrayMenu, IdentityWithoutAPersonHasNoAvailability)
{
    const auto entries =
        desktopTrayEntries(en(), signedIn(std::nullopt), phone(PhoneStatus::ready));
    ASSERT_EQ(keys(entries),
              (QStringList{"who", "status", "-", "dial", "open", "settings", "-", "quit"}));
    EXPECT_EQ(entries[0].label, formatPhoneNumber(QStringLiteral("+48221001001")));
}

// The dial entry stays in the menu in every row, and only its enabled flag follows the phone's
// status.
TEST(TrayMenu, DialOnlyWhileReadyOrConnecting)
{
    const struct
    {
        PhoneState state;
        bool enabled;
    } rows[] = {
        {phone(PhoneStatus::ready), true},
        {phone(PhoneStatus::connecting), true},
        {phone(PhoneStatus::idle), false},
        {phone(PhoneStatus::error, PhoneError::registrationFailed), false},
        {phone(PhoneStatus::inCall), false},
        {phone(PhoneStatus::incoming), false},
    };
    for (const auto &row : rows) {
        const auto entries =
            desktopTrayEntries(en(), signedIn(EmployeeAvailability::available), row.state);
        // Position 7 holds only with a person signed in: who, status, a separator, three
        // availability entries and another separator come first. Without a person, dial would be
        // at position 3.
        EXPECT_EQ(entries[7].key, QStringLiteral("dial"));
        EXPECT_EQ(entries[7].enabled, row.enabled) << toWire(row.state.status).toStdString();
    }
}

// A key is the prefix "availability:" followed by the availability's name, and parsing gives
// std::nullopt for an unknown name, an empty name or another entry's key.
TEST(TrayMenu, AvailabilityKeys)
{
    EXPECT_EQ(trayAvailabilityKey(EmployeeAvailability::onBreak),
              QStringLiteral("availability:onBreak"));
    EXPECT_EQ(parseTrayAvailabilityKey(QStringLiteral("availability:offline")),
              EmployeeAvailability::offline);
    // The wire value of a break is not the key.
    EXPECT_EQ(parseTrayAvailabilityKey(QStringLiteral("availability:break")), std::nullopt);
    EXPECT_EQ(parseTrayAvailabilityKey(QStringLiteral("availability:")), std::nullopt);
    EXPECT_EQ(parseTrayAvailabilityKey(QStringLiteral("open")), std::nullopt);
}
