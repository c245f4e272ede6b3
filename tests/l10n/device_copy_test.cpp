/*
 * Checks the sentences that exist in four forms, for a computer or a phone and in English or
 * Polish. A DeviceCopy built directly takes the language and a flag that is true for a computer,
 * while onDevice() works the flag out from the running system. The tests first pin chosen
 * sentences, then how arguments are inserted and how the device is found, and at the end run every
 * listed member through all four forms.
 */
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"
#include "support/running_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

TEST(DeviceCopy, WordingByDeviceThenLanguage)
{
    // The flag and the language are independent of each other, so one member is checked in all
    // four combinations.
    EXPECT_EQ(DeviceCopy(en(), true).sessionEnded(),
              u"This computer was disconnected or its session expired. Connect it again.");
    EXPECT_EQ(DeviceCopy(pl(), true).sessionEnded(),
              u"Ten komputer został odłączony albo jego sesja wygasła. Połącz go ponownie.");
    EXPECT_EQ(DeviceCopy(en(), false).sessionEnded(),
              u"This phone was disconnected or its session expired. Connect it again.");
    EXPECT_EQ(DeviceCopy(pl(), false).sessionEnded(),
              u"Ten telefon został odłączony albo jego sesja wygasła. Połącz go ponownie.");
    EXPECT_EQ(DeviceCopy(en(), true).languageSystem(), u"Same as the system");
    EXPECT_EQ(DeviceCopy(en(), false).languageSystem(), u"Same as the phone");
    EXPECT_EQ(DeviceCopy(pl(), true).languageSystem(), u"Jak w systemie");
    EXPECT_EQ(DeviceCopy(pl(), false).languageSystem(), u"Jak w telefonie");
}

TEST(DeviceCopy, ArgumentsAreInsertedAsGiven)
{
    // The number in use now comes first and the new one second; swapping them would still give a
    // sentence that reads well but says the opposite.
    EXPECT_EQ(DeviceCopy(en(), true).pairLinkReplaces(QStringLiteral("101"), QStringLiteral("205")),
              u"This computer is connected to number 101. Connect it to 205? The previous "
              u"connection will be replaced.");
    EXPECT_EQ(
        DeviceCopy(pl(), false).pairLinkReplaces(QStringLiteral("101"), QStringLiteral("205")),
        u"Ten telefon jest połączony z numerem 101. Połączyć go z 205? Poprzednie "
        u"połączenie zostanie zastąpione.");
    EXPECT_EQ(DeviceCopy(pl(), true).contentLimitedNotice(QStringLiteral("3 marca 2026")),
              u"Ten komputer widzi czat i pliki od 3 marca 2026.");
    // The caller passes several devices as one text that is already joined, and it goes into the
    // sentence unchanged.
    EXPECT_EQ(DeviceCopy(en(), false).contentConfirmPhoneMany(QStringLiteral("iPhone, Pixel")),
              u"Older conversations appear once it is confirmed on one of these devices: "
              u"iPhone, Pixel.");
    EXPECT_EQ(DeviceCopy(pl(), true).contentConfirmBothOne(QStringLiteral("Pixel")),
              u"Starsze rozmowy pojawią się po potwierdzeniu tego komputera na urządzeniu Pixel "
              u"albo w portalu pracownika.");
    // A device name that looks like a placeholder or a format marker is not expanded.
    EXPECT_EQ(DeviceCopy(en(), true).contentConfirmPhoneOne(QStringLiteral("{devices} %1")),
              u"Older conversations appear once this computer is confirmed on {devices} %1.");
    // The first argument looks like a placeholder, and a second argument follows it. If the
    // placeholders were filled one after the other over the whole text, the inserted {new} could
    // be replaced as well and the sentence would say "number 7".
    EXPECT_EQ(DeviceCopy(en(), true).pairLinkReplaces(QStringLiteral("{new}"), QStringLiteral("7")),
              u"This computer is connected to number {new}. Connect it to 7? The previous "
              u"connection will be replaced.");
}

TEST(DeviceCopy, OnDeviceFollowsTheRunningSystem)
{
    {
        // Each system is set inside its own block, so that it ends before the next one begins.
        RunningSystem system("macos");
        EXPECT_TRUE(en().onDevice().desktop());
        EXPECT_EQ(en().onDevice().devicesError(), u"Could not read the list of devices.");
    }
    {
        RunningSystem system("windows");
        EXPECT_TRUE(pl().onDevice().desktop());
        EXPECT_EQ(pl().onDevice().devicesError(), u"Nie udało się odczytać listy urządzeń.");
    }
    {
        RunningSystem system("ios");
        EXPECT_FALSE(en().onDevice().desktop());
        // The same member has a different sentence on a phone, so this shows that the flag reaches
        // the text and not just desktop().
        EXPECT_EQ(en().onDevice().devicesError(),
                  u"Could not read the list of phones and computers.");
        // Compares addresses: the copy must refer back to the very object it came from, and
        // looking the language up twice must return that same object.
        EXPECT_EQ(&pl().onDevice().l10n(), &pl());
    }
}

TEST(DeviceCopy, ReplacedCapabilitiesInTheContainerDoNotChangeTheWording)
{
    RunningSystem system("macos");
    // The container is told that the app runs on Android while the running system stays a
    // computer, so the two sources disagree on purpose.
    ProviderContainer container(
        {platformCapabilitiesProvider.overrideWithValue({halvestra::AppOs::android})});
    // Confirms first that the override took effect. Otherwise the check of the wording would pass
    // without proving anything.
    ASSERT_TRUE(container.read(platformCapabilitiesProvider).isMobile());
    EXPECT_EQ(en().onDevice().offlineBody(),
              u"This computer cannot see the PBX. When the connection is back, calls and new "
              u"messages appear by themselves.");
}

// Every member in all four forms: none empty, no placeholder left, and the Polish and English,
// computer and phone forms really differ where the wording does (catches a form copied into
// the wrong column).
TEST(DeviceCopy, EveryMemberHasFourFilledForms)
{
    // Neither value contains a brace, so a brace found in a finished sentence below can only come
    // from its template.
    const QString a = QStringLiteral("A1"), b = QStringLiteral("B2");
    // std::function calls a pointer to a member function with the copy as its object, so members
    // without arguments can be listed directly. Those that take arguments need a lambda that
    // supplies them.
    const std::vector<std::function<QString(const DeviceCopy &)>> members = {
        &DeviceCopy::errorInsecureCalls,
        &DeviceCopy::errorMicrophone,
        &DeviceCopy::linkInsecureTransport,
        &DeviceCopy::linkCertificateRejected,
        &DeviceCopy::linkGatewayCertificateRejected,
        &DeviceCopy::linkHttpsUnreachable,
        &DeviceCopy::linkCertificateChanged,
        &DeviceCopy::linkNoCertificate,
        &DeviceCopy::linkCertificateAskAdmin,
        &DeviceCopy::linkCertificateChangedBody,
        &DeviceCopy::linkHttpsBody,
        &DeviceCopy::offlineBody,
        &DeviceCopy::loginFirstUseTrust,
        &DeviceCopy::noticeFirstUseTrust,
        &DeviceCopy::collabLinkCertificateChanged,
        &DeviceCopy::collabLinkNoCertificate,
        &DeviceCopy::addressCheckNetwork,
        [&](const DeviceCopy &d) { return d.pairLinkReplaces(a, b); },
        &DeviceCopy::pairLinkExpired,
        &DeviceCopy::sessionEnded,
        &DeviceCopy::historyConnectingNote,
        &DeviceCopy::languageSystem,
        &DeviceCopy::devicesError,
        &DeviceCopy::deviceDisconnectError,
        &DeviceCopy::deviceTrustForbidden,
        [&](const DeviceCopy &d) { return d.contentLimitedNotice(a); },
        &DeviceCopy::contentLimitedNoticeUndated,
        &DeviceCopy::contentLimitedNoticeBody,
        &DeviceCopy::contentConfirmPortal,
        [&](const DeviceCopy &d) { return d.contentConfirmPhoneOne(a); },
        [&](const DeviceCopy &d) { return d.contentConfirmPhoneMany(a); },
        &DeviceCopy::contentConfirmPhoneUnnamed,
        [&](const DeviceCopy &d) { return d.contentConfirmBothOne(a); },
        [&](const DeviceCopy &d) { return d.contentConfirmBothMany(a); },
        &DeviceCopy::contentConfirmNoneTitle,
        [&](const DeviceCopy &d) { return d.contentConfirmNoneBody(a); },
        &DeviceCopy::contentConfirmNoneBodyUndated,
        &DeviceCopy::contentHiddenUntilConfirmed,
        &DeviceCopy::chatNotSaved,
        &DeviceCopy::chatAttachmentLost,
        &DeviceCopy::chatVoiceDenied,
        &DeviceCopy::threadGone,
        &DeviceCopy::filesPickerFailed,
        &DeviceCopy::filesFolderHoldsOlder,
        &DeviceCopy::filesCannotOpen,
        &DeviceCopy::filesLocalFileMissing,
        &DeviceCopy::filesEmptyBody,
    };
    // The loop covers only what is listed, so a new DeviceCopy sentence has to be added by hand
    // and this number raised with it. It stops the test if a line is lost from the list.
    ASSERT_EQ(members.size(), 47u);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const QString computerEn = members[i](DeviceCopy(en(), true));
        const QString phoneEn = members[i](DeviceCopy(en(), false));
        const QString computerPl = members[i](DeviceCopy(pl(), true));
        const QString phonePl = members[i](DeviceCopy(pl(), false));
        for (const QString &text : {computerEn, phoneEn, computerPl, phonePl}) {
            // The index in the message counts from zero: "member 17" is the eighteenth entry,
            // pairLinkReplaces.
            EXPECT_FALSE(text.isEmpty()) << "member " << i;
            EXPECT_FALSE(text.contains(u'{')) << "member " << i << ": " << text.toStdString();
        }
        // The four comparisons cover the pairs that share a language or a device. A sentence
        // worded the same for computer and phone would fail here, so it does not belong in this
        // list.
        EXPECT_NE(computerEn, phoneEn) << "member " << i;
        EXPECT_NE(computerPl, phonePl) << "member " << i;
        EXPECT_NE(computerEn, computerPl) << "member " << i;
        EXPECT_NE(phoneEn, phonePl) << "member " << i;
        // English forms speak of the computer or the phone, Polish of "komputer" or "telefon",
        // except the few sentences that name no device at all.
        EXPECT_FALSE(computerEn.contains(QStringLiteral("phone's"))) << "member " << i;
    }
}

} // namespace
