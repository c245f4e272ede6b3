/*
 * Gives the application its user-visible texts in English or Polish, each from a const member that
 * returns a QString of its own. A text table passes the forms of both languages to text(),
 * device() or plural(), which pick the form for m_language and fill in the values. A view gets its
 * object from AppLocalizations::of, which reads the locale name stored by one of the scope setters
 * and looks up the matching object. A scope must therefore exist before a view asks. A language
 * switch changes the scope, not the objects, so views have to ask again and replace the strings
 * they hold.
 */
#pragma once

#include "l10n/plural_rules.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <utility>

// A forward declaration is enough to declare locale(), although it returns a QLocale by value. A
// source file that calls locale() needs the full type and has to include QLocale itself.
class QLocale;
class QObject;

namespace halvestra {

// Needed before the class for two uses: the return type of onDevice() and the friend declaration.
// Callers of onDevice() need the full definition, since the result is returned by value.
class DeviceCopy;
// Declared without an underlying type, which fixes it as int. The definition has to leave it at
// int too, or the two declarations conflict and the build stops. Passing the enum by value works
// with this declaration alone.
enum class HostSystem;

// The selecting code tests for pl and treats everything else as English. A third value would
// compile and quietly show English, so adding a language means changing localeNameOf, text(),
// device(), plural(), isSupportedLocale and lookupAppLocalizations, besides giving the structs
// below another field.
enum class Language { en, pl };

// One text in both languages, written side by side in the tables under l10n/texts/.
struct BilingualText
{
    // A view does not own its characters. They have to live at least until text() has copied the
    // chosen form into a QString, which string literals in a table do.
    QStringView en;
    // One list of values serves both languages, so a placeholder has to carry the same name here
    // as in the English form. Its place in the sentence may differ, because values are matched to
    // names and not to positions.
    QStringView pl;
};

// The plural forms of one count text in both languages.
struct BilingualPlural
{
    // plural() takes one whole set by language first and then lets the count choose within it. The
    // two sets are independent, so the same count may land on differently named forms in each
    // language.
    PluralForms en;
    // Polish needs more forms than English: 1 osoba, 2 osoby, 5 osób. The last digits matter as
    // well, so 22 goes with the form of 2, while 12 goes with the form of 5. Testing a wording
    // with 1 and 2 alone does not cover it.
    PluralForms pl;
};

// A sentence about the user's device: computer or phone wording, each in both languages.
struct DeviceText
{
    // The fields run computer then phone within a language, and English before Polish. All four
    // have the same type, so a positional initialiser in another order compiles and shows the
    // wrong wording; naming the fields avoids that.
    QStringView computerEn;
    QStringView phoneEn;
    // device() reads this field for desktop true in Polish. The English and Polish wordings for
    // one device have to say the same thing, since a language switch replaces one with the other
    // on the same screen.
    QStringView computerPl;
    QStringView phonePl;
};

// Every user-visible text of the application. The language is chosen once, when the object is
// made (AppLocalizationsEn or AppLocalizationsPl); each member takes its form from one table that
// holds both languages side by side. A member is declared in its area's section below and
// defined in that area's table, l10n/texts/<area>_texts.cpp.
class AppLocalizations
{
public:
    // Being virtual makes the class polymorphic, which is what lets dynamic_cast or typeid tell
    // the English object from the Polish one through a base reference. It is defined in the source
    // file.
    virtual ~AppLocalizations();
    // Copying is ruled out, so a call site has to bind the result of of() to a const reference.
    // Writing auto without the ampersand fails to compile instead of cutting the object down to
    // its base part.
    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // The localisation of the nearest localisation scope above a view (see
    // setLocalizationScope), else the application's (see setApplicationLocalizationScope). The
    // root view always sets both, so a view outside any scope is a programming error: throws
    // std::logic_error.
    static const AppLocalizations &of(const QObject *view);

    // Canonical locale name: "en" or "pl".
    const QString &localeName() const { return m_localeName; }
    // Fixed when the object is made. A caller that needs the other language looks up the other
    // object, as there is no setter here.
    Language language() const { return m_language; }
    // Dates and numbers of the active language are formatted through this locale.
    QLocale locale() const;
    // The sentences that name the user's device, worded for the running system
    // (l10n/texts/device_texts.cpp).
    DeviceCopy onDevice() const;

    // Common (texts/common_texts.cpp).
    QString appTitle() const;
    // Texts without parameters depend on nothing but the object's language. A view may keep such a
    // string for as long as its language stays the same, and has to fetch it again after a switch.
    QString cancel() const;
    QString retry() const;
    QString tryAgain() const;

    // Counts (texts/count_texts.cpp).
    QString devicesCount(double count) const;
    // Counts are double here because plural() takes a double. An int or a qint64 list size
    // converts by itself in the call, and whole numbers up to 2 to the power of 53 keep their
    // exact value.
    QString phoneContactNumbers(double count) const;
    QString chatCallMissedCount(double count) const;
    QString chatUnreadMessages(double count) const;
    // The count alone can decide the plural form; size is ready-made text. plural() has a {size}
    // slot for such a value, so the caller formats number and unit beforehand, in the language of
    // this object.
    QString desktopAttachChosen(double count, const QString &size) const;
    QString desktopSearchResults(double count) const;
    QString filesItemsCount(double count) const;
    QString historyMissedCount(double count) const;
    QString teamPeopleCount(double count) const;
    QString conferenceRoomLimit(double count) const;
    QString voicemailUnreadCount(double count) const;

    // Language menu and privacy link (texts/common_texts.cpp).
    QString languageMenuTitle() const;
    QString languageMenuLabel(const QString &code) const;
    QString languageNamePolish() const;
    QString languageNameEnglish() const;
    QString privacyPolicy() const;
    QString privacyPolicyNotOpened(const QString &address) const;

    // Moments in detail lines (texts/common_texts.cpp); formatMoment picks among them.
    QString momentTodayAt(const QString &time) const;
    // The time arrives as text and carries no date, so nothing here can check that the moment
    // really was yesterday. The choice has to be right before the call, and the time should be
    // formatted with locale() of this same object.
    QString momentYesterdayAt(const QString &time) const;

    // Router (texts/router_texts.cpp).
    QString routerPageNotFound() const;

    // App shell and phone status line (texts/shell_texts.cpp).
    QString shellTabChat() const;
    QString shellTabCalls() const;
    QString shellTabContacts() const;
    QString shellTabFiles() const;
    QString shellTabAccount() const;
    QString shellCallsHistory() const;
    QString shellCallsKeypad() const;
    QString shellCallsConferences() const;
    QString shellCallsVoicemail() const;
    QString shellCallsQueues() const;
    QString shellNewConversation() const;
    QString phoneReadyForCalls() const;
    // Needs a known number. phoneReadyForCalls takes none and covers the state when there is no
    // number to name, so an empty string need not be passed here.
    QString phoneReadyForCallsNumber(const QString &number) const;
    QString phoneConnectingToPbx() const;
    QString phoneOff() const;
    QString phoneConnected() const;
    QString phoneReadyDetail() const;

    // Phone: call progress and errors (texts/phone_texts.cpp).
    QString phoneIncomingCall() const;
    QString phoneCalling() const;
    QString phoneConnecting() const;
    // These errors take no argument, so the cause reaches the user through the choice of member
    // alone. An error code or a text from the server has no way into the sentence; a cause that
    // needs its own wording needs its own member.
    QString phoneErrorRegistrationFailed() const;
    QString phoneErrorConnectionLost() const;
    QString phoneErrorCallFailed() const;
    QString phoneErrorBusy() const;
    QString phoneErrorConnectionFailed() const;
    QString phoneErrorProvisioningFailed() const;
    QString phoneErrorSessionExpired() const;
    QString phoneErrorRenewalFailed() const;
    QString phoneErrorMediaLost() const;
    QString phoneErrorWakeCallLost() const;
    QString phoneErrorPbxUnreachable() const;

    // API failures (texts/api_texts.cpp); apiErrorMessage (l10n/api_messages.h) picks among them.
    QString apiPbxUnreachable() const;
    // A new kind of API failure takes two steps: a text among these members and a branch in
    // apiErrorMessage that returns it. Adding the text alone changes nothing the user sees.
    QString apiPairingCodeInvalid() const;
    QString apiPairingCodeExpired() const;
    QString apiPairingCodeUsed() const;
    QString apiInvalidCredentials() const;
    QString apiAccessDisabled() const;
    QString apiTooManyAttempts() const;
    QString apiSomethingWentWrong() const;

    // Calls: phone engine, call screens, dialer (texts/call_texts.cpp).
    QString callUnknownNumber() const;
    // Phone numbers are passed as text so that a leading zero or plus sign survives. As an
    // integer, 0048 would come out as 48. The number is put in as the caller wrote it, so grouping
    // of digits is up to the caller.
    QString callToNumber(const QString &number) const;
    QString callLine(const QString &number) const;
    QString callMinimise() const;
    QString callAnswering() const;
    // The elapsed time is a finished string and the object keeps no clock. A running call timer
    // has to format the new time and ask for the whole sentence again at each tick.
    QString callConnectedFor(const QString &elapsed) const;
    QString callOnHold() const;
    QString callMicrophoneMuted() const;
    QString callConferencePinHint() const;
    QString callHideKeypad() const;
    QString callDecline() const;
    QString callAnswer() const;
    QString callEnd() const;
    QString callMute() const;
    // The object knows nothing of the call, so the view picks between the mute texts from its own
    // state. When that state changes, the text has to be fetched anew; a string already handed out
    // does not follow it.
    QString callMuted() const;
    QString callUnmute() const;
    QString callSpeaker() const;
    QString callSound() const;
    QString callKeypad() const;
    QString callHold() const;
    QString callResume() const;
    QString callTransfer() const;
    QString callAddPerson() const;
    QString callTransferHoldFailed() const;
    QString callTransferFailed() const;
    QString callAddFailed() const;
    QString callConferenceFailed() const;
    // The caller goes into the sentence as given. For a call without a name the call site has to
    // choose what to show, such as the number or callUnknownNumber(), before it asks for this
    // text.
    QString callIsWaiting(const QString &caller) const;
    QString callWaitingForYou() const;
    QString callConsultation() const;
    QString callTransferring() const;
    QString callConnectToClient() const;
    QString callEndConsultation() const;
    QString callMerging() const;
    QString callAdding(const QString &target) const;
    QString callStripBack() const;
    QString callStripReturn(const QString &caller) const;
    QString callSoundDevicesTitle() const;
    QString callSoundDevicesClose() const;
    QString transferTitle() const;
    QString transferAddTitle() const;
    QString transferClose() const;
    QString transferAddLead() const;
    QString transferCallerOnLine(const QString &caller) const;
    QString transferSearchHint() const;
    QString transferAddSearchHint() const;
    QString transferListFailed() const;
    QString transferNumberRow(const QString &number) const;
    // Expects just the first name, so the call site has to take it from the full name. An inserted
    // value cannot be declined, although Polish names change with case; a Polish wording has to
    // leave the name in a position where its basic form is correct.
    QString transferBusyNote(const QString &firstName) const;
    QString transferCallAndAdd() const;
    QString transferTalkFirst() const;
    QString transferNow() const;
    QString transferAddFootnote() const;
    QString transferBusyFootnote() const;
    QString transferWaitFootnote() const;
    QString transferConferenceLabel() const;
    QString dialerEnterNumber() const;
    QString dialerClientMatch(const QString &name) const;
    QString dialerCompanyNumber() const;
    QString dialerCall() const;
    QString dialerDeleteDigit() const;

    // Video calls: the video view, the video note and the Video control (texts/video_texts.cpp).
    QString callVideo() const;
    QString callAskForVideo() const;
    QString callVideoUnavailable() const;
    QString videoOtherCameraOff() const;
    QString videoCameraPicture(const QString &name) const;
    QString videoStatus(const QString &elapsed) const;
    QString videoNotRecorded() const;
    QString videoWeakLink() const;
    QString videoMuteMicrophone() const;
    QString videoUnmuteMicrophone() const;
    QString videoTurnCameraOff() const;
    QString videoTurnCameraOn() const;
    QString videoSwitchCamera() const;
    QString videoBackToVoice() const;
    QString videoEndCall() const;
    QString videoYou() const;
    QString videoCameraOff() const;
    QString videoWaitingFor(const QString &name) const;
    QString videoWantsVideo(const QString &name) const;
    QString videoIfYouAgree() const;
    QString videoStayWithVoice() const;
    // Only the name is passed, not a gender. Polish verbs in the past tense show the gender of the
    // subject, so a Polish sentence with such a verb about this person would be wrong for some
    // names. Rewording has to keep clear of that.
    QString videoNoticeDeclined(const QString &name) const;
    QString videoNoticePeerOutsideNetwork(const QString &name) const;
    QString videoNoticePeerNoCamera(const QString &name) const;
    QString videoNoticeAskedOutsideNetwork(const QString &name) const;
    QString videoNoticeFailed() const;
    QString videoUnavailableExternal() const;
    QString videoUnavailableOutsideNetwork() const;
    QString videoUnavailablePeerWithoutVideo(const QString &name) const;
    // The caller states the kind of device: true for the computer wording and false for the phone
    // wording, the same meaning the flag has in device(). It is not read from the running system.
    QString videoUnavailableNoCamera(bool desktop) const;

    // Chat (texts/chat_texts.cpp).
    QString chatErrorNoConnection() const;
    QString chatErrorDisabled() const;
    QString chatErrorNoActor() const;
    QString chatErrorNotFound() const;
    QString chatErrorForbidden() const;
    QString chatErrorConflict() const;
    QString chatErrorMessageTooLong() const;
    QString chatErrorGroupCreationRestricted() const;
    // No limit is passed in, so the text cannot follow a limit that varies. chatGroupLimit is the
    // member that takes the limit as an argument.
    QString chatErrorGroupTooLarge() const;
    QString chatErrorEditWindowClosed() const;
    QString chatErrorNotAuthor() const;
    QString chatErrorReadOnly() const;
    QString chatErrorFallback() const;
    // The word of the mention that notifies everyone in a conversation.
    QString chatMentionEveryone() const;
    // The composer and its mention picker (texts/composer_texts.cpp).
    QString composerWriteTo(const QString &name) const;
    QString composerAttach() const;
    QString composerRecord() const;
    QString composerSend() const;
    QString composerEditing() const;
    QString composerCancelEdit() const;
    QString composerAlsoToConversation() const;
    QString composerChangeSaved() const;
    QString composerEditNeedsConnection() const;
    QString composerKeyHint() const;
    QString composerRecordFailed() const;
    QString composerRecordingTooShort() const;
    QString mentionPickerTitle() const;
    QString mentionPickerQuery(const QString &query) const;
    QString mentionPickerNoMatch(const QString &query) const;
    QString mentionEveryoneNotifies(double count) const;
    QString mentionChipsLead() const;
    QString mentionRemove(const QString &label) const;
    // Views every chat page shares (texts/chat_views_texts.cpp).
    QString chatOfflineBanner() const;
    QString chatLinkUnavailableTitle() const;
    QString chatReactionAgree() const;
    QString chatReactionDone() const;
    QString chatReactionThanks() const;
    QString chatReactionSeen() const;
    QString chatReactionQuestion() const;
    // The kind becomes part of a sentence, so it has to be a word fit for display and in this
    // language, such as the text from chatReactionAgree(), and not an internal key.
    QString chatReactionAdd(const QString &kind) const;
    QString chatReactionRemove(const QString &kind) const;
    QString chatReactions() const;
    // "only you" for 1, else the count with "including you"; others are teamPeopleCount.
    QString chatReactionCountWithYou(double count) const;
    // Shares its name with an overload for qint64 further down, which has its own wording. An int
    // argument converts equally well to either type, so such a call is ambiguous and does not
    // compile. Pass a real double or a real qint64, and choose the type by the wording you want.
    QString chatThreadReplies(double count) const;
    QString chatThreadLastReply(const QString &time) const;
    QString chatOpenThread() const;
    QString chatTypingOne(const QString &name) const;
    // The number of people typing decides the member: one name, two names, or chatTypingSeveral,
    // which takes no names at all. With nobody typing none of the three fits, so the view has to
    // hide the line instead of asking for a text.
    QString chatTypingTwo(const QString &first, const QString &second) const;
    QString chatTypingSeveral() const;
    QString chatForwardedFrom(const QString &author, const QString &date) const;
    QString chatEdited() const;
    QString chatEditedDetails() const;
    QString chatEditedTitle() const;
    // Both moments are plain strings, with the edit first and the sending second. Swapped
    // arguments compile and produce a message that seems to be edited before it was sent.
    QString chatEditedWhen(const QString &edited, const QString &sent) const;
    QString chatEditedNote() const;
    QString chatEditedClose() const;
    // Voice notes: the recorder bar and the voice message (texts/chat_voice_texts.cpp).
    QString chatVoiceDeleteRecording() const;
    QString chatVoiceRecordingAt(const QString &time) const;
    QString chatVoiceStopAndSend() const;
    // The minutes come as text, while plural() needs a number. A wording for this member therefore
    // cannot vary with the count through plural() and has to read correctly for whichever value is
    // put in.
    QString chatVoiceLimitReached(const QString &minutes) const;
    QString chatVoiceSlideToLock() const;
    QString chatVoiceTapSend(const QString &minutes) const;
    QString chatVoicePlay() const;
    QString chatVoicePause() const;
    // Position first, total second. The two are formatted separately by the caller and should use
    // the same pattern, since they end up in one sentence: 0:05 beside 1:20, for example.
    QString chatVoicePlayed(const QString &position, const QString &total) const;
    QString chatVoiceMessage(const QString &total) const;
    QString chatVoiceInCall() const;
    QString chatVoicePlayFailed() const;
    // The conversation timeline, its message rows and call cards
    // (texts/chat_timeline_texts.cpp).
    QString chatMessageDeleted() const;
    QString chatYou() const;
    // Overloads chatVoiceMessage(total) from the voice notes section; the number of arguments
    // decides which one is called. Taking the address of the member needs a cast to the wanted
    // signature, because the name alone does not say which is meant.
    QString chatVoiceMessage() const;
    QString chatForwardedMessageFrom(const QString &author) const;
    QString chatShowActions() const;
    QString chatSentAt(const QString &time) const;
    QString chatReadAt(const QString &time) const;
    QString chatSending() const;
    QString chatNotSent() const;
    QString chatReplyInThread() const;
    // "1" only for one; every other count, zero included, in the form with the number.
    QString chatRepliesInThread(qint64 count) const;
    QString chatRepliesOpenInPanel(qint64 count) const;
    // Expects whole percent, from 0 to 100. A share such as 0.42 converts silently to 0 in the
    // call, so multiply by 100 and round first: 0.42 becomes 42.
    QString chatUploadPercent(qint64 percent) const;
    QString chatGoToLatest() const;
    QString chatNewMessages() const;
    QString chatMissedCall() const;
    QString chatIncomingCall() const;
    QString chatOutgoingCall() const;
    QString chatCallBusy() const;
    QString chatCallCouldNotConnect() const;
    QString chatCallNoAnswer() const;
    QString chatCallSeconds(qint64 seconds) const;
    // The caller splits the duration, with minutes first and seconds second. For 125 seconds, 125
    // / 60 gives 2 and 125 % 60 gives 5. Both parameters have the same type, so a swapped pair
    // compiles and reads as 5 minutes and 2 seconds.
    QString chatCallMinutesSeconds(qint64 minutes, qint64 seconds) const;
    QString chatCallPreviewBusy() const;
    QString chatCallPreviewFailed() const;
    QString chatCallPreviewNotAnswered() const;
    // The talk time is finished text, so the duration has to be worded first and then passed in.
    // Both steps should use the same object, or one line mixes two languages.
    QString chatCallPreviewTalked(const QString &talkTime) const;
    QString chatCallMinutes(qint64 minutes) const;
    QString chatCallBack() const;
    QString chatCallAgain() const;
    QString chatCallFrom(const QString &name) const;
    QString chatCallTo(const QString &name) const;
    QString chatShowCallDetails() const;
    // The conversation and thread pages and their headers (texts/chat_screen_texts.cpp).
    QString chatConversationGone() const;
    QString chatConversationGoneBody() const;
    QString chatBackToConversations() const;
    QString chatMessagesOffline() const;
    QString chatMessagesFailed() const;
    QString chatConversationStarts() const;
    QString chatFirstMessageToGroup() const;
    QString chatFirstMessageTo(const QString &name) const;
    QString chatPeerDeparted() const;
    QString chatAccountInactive() const;
    // The name is inserted unchanged. When the person is renamed, a label built earlier keeps the
    // old name until the view asks again.
    QString chatCallPerson(const QString &name) const;
    QString chatConversationDetails() const;
    // "2 available" ("1 dostępna", "2 dostępne", "5 dostępnych").
    QString chatAvailableCount(double count) const;
    QString chatGroupFiles() const;
    QString chatHidePanel() const;
    QString chatShowDetailsPanel() const;
    QString chatThread() const;
    QString chatCloseThread() const;
    QString chatThreadUnavailable() const;
    QString chatThreadFailed() const;
    QString chatThreadEmpty() const;
    // "No replies", "1 reply", "12 replies".
    QString chatThreadReplies(qint64 count) const;
    // Message actions and the forward screen (texts/chat_actions_texts.cpp).
    QString chatActionEdit() const;
    QString chatActionEditDetail() const;
    QString chatActionForward() const;
    QString chatActionReplyInThread() const;
    QString chatActionCopy() const;
    QString chatActionCopyText() const;
    QString chatActionRetry() const;
    QString chatActionDeleteMessage() const;
    QString chatActionDelete() const;
    QString chatActionsOthersNote() const;
    QString chatCopied() const;
    QString chatReactionNoConnection() const;
    // The people picker, the new conversation sheet and the new group screen.
    QString chatPeopleSearchHint() const;
    QString chatPeopleOffline() const;
    QString chatPeopleUnreadable() const;
    QString chatPeopleTryAgain() const;
    QString chatPeopleNoResults() const;
    QString chatPeopleNobody() const;
    QString chatPeopleNumber(const QString &number) const;
    QString chatPeopleClose() const;
    QString chatNewConversationTitle() const;
    QString chatNewConversationHint() const;
    QString chatNewGroup() const;
    QString chatNewGroupDetail() const;
    QString chatNewConversationFooter() const;
    QString chatGroupName() const;
    QString chatGroupNameHint() const;
    QString chatGroupSearchHint() const;
    QString chatGroupChosen(qint64 count) const;
    QString chatGroupTeam() const;
    QString chatGroupChoose() const;
    // Takes a double while chatGroupChosen takes a qint64. Neither has an overload, so one int
    // count can be passed to both without a cast, unlike a call to chatThreadReplies.
    QString chatGroupCreate(double count) const;
    QString chatGroupLimit(qint64 limit) const;
    QString chatGroupRemoveChosen(const QString &name) const;
    // The conversation details, its members and the add-member sheet.
    QString chatDetailsBack() const;
    QString chatDetailsClose() const;
    QString chatDetailsMembers(double count) const;
    QString chatDetailsRename() const;
    QString chatDetailsSave() const;
    QString chatDetailsCancel() const;
    QString chatDetailsCall() const;
    // The rest is text made beforehand that completes the line. It has to be in the language of
    // this object, so take it from the same reference and build the line again whenever the chosen
    // level changes.
    QString chatDetailsNotifications(const QString &rest) const;
    QString chatNotifyAll() const;
    QString chatNotifyMentions() const;
    QString chatNotifyNone() const;
    QString chatNotifyAllDetail() const;
    QString chatNotifyMentionsDetail() const;
    QString chatNotifyNoneDetail() const;
    QString chatDetailsLevelSubtitle() const;
    QString chatDetailsLevelFootnote() const;
    QString chatDetailsLeave() const;
    QString chatDetailsLeaveTitle() const;
    QString chatDetailsLeaveBody() const;
    // The title takes the name but the body below does not. A dialog that uses the two together
    // has to name the person in its title, as the body cannot tell whom it is about.
    QString chatDetailsRemoveTitle(const QString &name) const;
    QString chatDetailsRemoveBody() const;
    QString chatDetailsRemove() const;
    QString chatMembers() const;
    QString chatMembersUnreadable() const;
    QString chatMembersAdd() const;
    QString chatMembersYou(const QString &name) const;
    QString chatMembersOwner() const;
    QString chatForwardTitle() const;
    QString chatForwardClose() const;
    QString chatForwardSelected(qint64 count) const;
    // Author and time are both strings, with the author first, so a swap goes unnoticed by the
    // compiler. The time has to be formatted in this object's language before the call.
    QString chatForwardFrom(const QString &author, const QString &sentAt) const;
    QString chatForwardFilesOff() const;
    QString chatForwardOffline() const;
    QString chatForwardSearchHint() const;
    QString chatForwardRecent() const;
    // The limit is not a parameter. If the wording states a figure, that figure stands in the text
    // table in both languages and has to be changed together with the code that applies the limit.
    QString chatForwardLimit() const;
    QString chatForwardNotFound(const QString &query) const;
    QString chatForwardComment() const;
    QString chatForwardNote() const;
    QString chatForwardedTo(qint64 count) const;
    QString chatForwardNotReached(const QString &title) const;
    // Its name differs from chatForwardedTo by two letters and the signature is the same, so using
    // one for the other compiles. Check the wording in the table when touching a call to either of
    // them.
    QString chatForwardTo(qint64 count) const;
    QString chatForwardChoose() const;
    QString chatForwardReadOnly() const;
    QString chatForwardGroupMembers(qint64 count) const;
    // Chat notices (texts/chat_notice_texts.cpp); they never carry the message itself.
    QString chatNoticeNewMessage() const;
    // These notices take no arguments, which is how the rule above is kept: no message text can be
    // passed in. A parameter for an excerpt would let the content of a conversation appear in a
    // notice.
    QString chatNoticeMention() const;

    // Shared files (texts/files_texts.cpp).

    // Team directory, history, voicemail and queues (texts/directory_texts.cpp).
    QString presenceAvailable() const;
    QString presenceRinging() const;
    QString presenceOnCall() const;
    QString presenceOnBreak() const;
    QString presenceDoNotDisturb() const;
    QString presenceUnavailable() const;
    QString presenceUnknown() const;
    QString teamYou() const;
    QString teamOnThisCall() const;
    QString contactsSearchHint() const;
    QString contactsTeam() const;
    QString contactsClients() const;
    QString contactsPhone() const;
    QString contactsTeamEmpty() const;
    QString contactsNoResults() const;
    // Takes the name so that each row can have a label of its own. A list that reused one label
    // for its rows would make them sound alike when they are read out.
    QString contactsCall(const QString &name) const;
    QString contactsMessage(const QString &name) const;
    QString contactsListUnreadable() const;
    QString contactsListOffline() const;
    QString contactsClientsIntro() const;
    QString contactsClientsEmpty() const;
    QString contactsNoLetter() const;
    QString phoneContactsTitle() const;
    QString phoneContactsLead() const;
    QString phoneContactsThroughPbx() const;
    QString phoneContactsStayOnPhone() const;
    QString phoneContactsDenied() const;
    QString phoneContactsBlocked() const;
    QString phoneContactsOpenSettings() const;
    QString phoneContactsShow() const;
    QString phoneContactsUnreadable() const;
    QString phoneContactsEmptyTitle() const;
    QString phoneContactsEmptyBody() const;
    QString phoneContactsOutboundOffTitle() const;
    QString phoneContactsOutboundOffBody() const;
    QString phoneContactsLimited() const;
    QString phoneKindMobile() const;
    QString phoneKindWork() const;
    QString phoneKindHome() const;
    QString phoneKindOther() const;
    // The label comes first and the number second, both as strings. The label has to be a display
    // text in this language, such as phoneKindMobile() returns, since nothing here translates it.
    QString phoneContactChoice(const QString &label, const QString &number) const;
    QString phoneContactsCompanyNumberNote() const;
    QString phoneContactsPbxUnreachable() const;
    QString phoneContactsNotAllowed() const;
    QString phoneContactsHandsetTitle(const QString &number) const;
    QString phoneContactsHandsetBody() const;
    QString phoneContactsOpenCard() const;
    QString phoneContactsCardFailed() const;

    // Call history, call detail and conference rooms (texts/history_texts.cpp).
    QString historyAll() const;
    QString historyMissed() const;
    QString historyOffline() const;
    QString historyUnreadable() const;
    QString historySourceUnavailable() const;
    QString historyNoMissedTitle() const;
    QString historyNoMissedBody() const;
    QString historyEmptyTitle() const;
    QString historyEmptyBody(const QString &number) const;
    QString historyOpenKeypad() const;
    QString historyCallTeam() const;
    QString historyShowMore() const;
    QString historyCallBack() const;
    QString historyToday() const;
    QString historyYesterday() const;
    QString historyOutgoing() const;
    QString historyIncoming() const;
    QString historyOutgoingNoAnswer() const;
    // Joins a finished text for the kind of call with a duration split by the caller: 125 seconds
    // go in as minutes 2 and seconds 5. The kind has to come from the same object, so that both
    // halves of the line are in one language.
    QString historyKindWithDuration(const QString &kind, qint64 minutes, qint64 seconds) const;
    QString historyUnknownNumber() const;
    QString historyCloseDetails() const;
    QString historyDetailTitle() const;
    QString historyCall() const;
    QString historyCopyNumber() const;
    QString historyNumberCopied() const;
    QString historyThisCall() const;
    QString historyDirection() const;
    QString historyWhen() const;
    QString historyDuration() const;
    // Gives a duration without the kind of call. The split follows the rule of
    // historyKindWithDuration, so the seconds should be 0 to 59; a raw total of 125 passed as
    // seconds would not be carried over into minutes by the caller's side of the bargain.
    QString historyDurationValue(qint64 minutes, qint64 seconds) const;
    QString historyEarlier() const;
    QString conferenceNew() const;
    QString conferenceNewLine() const;
    QString conferenceAdHocName() const;
    QString conferenceCompanyRooms() const;
    QString conferenceOffline() const;
    QString conferenceUnreadable() const;
    QString conferenceEmpty() const;
    QString conferencePinHint() const;
    QString conferenceJoin(const QString &name) const;
    // The number stays text because it is dialled and may start with a zero, whereas the limit is
    // a quantity. Formatting the number is left to the caller.
    QString conferenceNumberLimit(const QString &number, qint64 limit) const;
    QString conferenceRequiresPin() const;
    QString conferencePin() const;
    // Queues (texts/queue_texts.cpp).
    QString queueLoadFailedTitle() const;
    QString queueLoadFailedBody() const;
    QString queueNotInAnyQueue(const QString &number) const;
    QString queueNotInAnyQueueBody() const;
    QString queueOffline() const;
    QString queueMyQueues() const;
    QString queueLoginAll() const;
    QString queueWaitingNow() const;
    QString queueBreak() const;
    QString queueBreakBody(const QString &number) const;
    QString queueBackToWork() const;
    QString queueAfterCall() const;
    QString queueAfterCallBody() const;
    QString queueCanRing() const;
    QString queueNotLoggedIn() const;
    // Both counts are strings, with the active ones first and the total second. As text they
    // cannot steer plural(), so the wording has to fit each pair, for example 1 and 5 as well as 2
    // and 2.
    QString queueLoggedInCount(const QString &active, const QString &total) const;
    QString queueTakeBreak() const;
    QString queueLogoutAll() const;
    QString queueNotConfirmedAll() const;
    QString queueNotConfirmedOne(const QString &name) const;
    QString queueRejected() const;
    QString queueConflict() const;
    QString queueRuntimeUnavailable() const;
    QString queueWaitingForActivation() const;
    QString queueWaitingLine(const QString &n, const QString &clock) const;
    QString queueNobodyWaiting() const;
    QString queueWaitingForConfirmation() const;
    QString queuePermanentMember() const;
    QString queueLogOutOf(const QString &name) const;
    QString queueLogInTo(const QString &name) const;
    QString queueWaitingUnavailable() const;
    QString queuePosition(const QString &position) const;
    QString queueWaitingLong() const;
    QString queueWaitingNote() const;
    QString queueStateNotConfirmed() const;
    QString queueStateLoggedOut() const;
    QString queueStateLoggedIn() const;
    QString queueStatePermanent() const;
    QString queueHiddenNumber() const;
    QString queuePauseTitle() const;
    QString queuePauseBody(const QString &number) const;
    QString queuePauseStart() const;
    QString queueTodayTitle() const;
    QString queueTodayTileSubtitle() const;
    QString queueTodayIntro() const;
    QString queueTodayClose() const;
    QString queueTodayFailed() const;
    QString queueTodayUnavailable() const;
    QString queueTodayAnswered() const;
    QString queueTodayMissed() const;
    QString queueTodayTotalTalk() const;
    QString queueTodayAverageCall() const;
    QString queueTodayAverageWait() const;
    QString queueTodayBreaks() const;
    // The count of breaks comes first, then the minutes. Both are ready-made strings, so a swap
    // compiles: 3 breaks of 20 minutes in all would read as 20 breaks and 3 minutes.
    QString queueTodayBreaksValue(const QString &count, const QString &minutes) const;

    // Shared files: the transfer strip, the attachment card and the refusals
    // (texts/files_texts.cpp).
    QString filesWaiting() const;
    QString filesPercent(int percent) const;
    QString filesOpenFile(const QString &name) const;
    QString filesMoreInQueue(double count) const;
    QString filesUploaded() const;
    QString filesDownloaded() const;
    QString filesWaitingForConnection() const;
    // Percent and sizes are passed separately and nothing here compares them. Derive them from one
    // reading of the transfer, such as 50 with 5 MB of 10 MB, or the line can contradict itself.
    QString filesProgress(int percent, const QString &done, const QString &size) const;
    QString filesInQueue() const;
    QString filesRetry() const;
    QString filesHide(const QString &name) const;
    QString filesCancel(const QString &name) const;
    QString filesQuotaInMine(const QString &missing, const QString &quota) const;
    // The name of the space stands between the two amounts. Coming from filesQuotaInMine, insert
    // it in the middle; adding it at the end would put the quota where the name belongs, and the
    // compiler accepts that.
    QString filesQuotaInSpace(const QString &missing, const QString &space,
                              const QString &quota) const;
    QString filesPoolFull() const;
    QString filesDiskFull() const;
    // The size of the file comes first and the limit second. Both are formatted text, so use the
    // same unit for the two, or the reader cannot see at a glance by how much the file is over.
    QString filesTooLarge(const QString &size, const QString &limit) const;
    QString filesRemoteDisabled() const;
    // The limit comes first here and the size second, the reverse of filesTooLarge. Both are
    // strings, so arguments copied from a call to that member compile and then present the file's
    // size as the limit.
    QString filesRemoteTooLarge(const QString &limit, const QString &size) const;
    QString filesTypeBlocked() const;
    QString filesNameConflict() const;
    QString filesDamaged() const;
    QString filesNoPermission() const;
    QString filesTransferFailed() const;
    QString filesNoConnection() const;
    QString filesChangedMeanwhile() const;
    QString filesNoSpace() const;
    QString filesNoLongerHere() const;
    QString filesTurnedOff() const;
    QString filesDidNotWork() const;

    // Shared files: the root, folder and trash screens and the pickers over the spaces
    // (texts/file_screens_texts.cpp).
    QString filesNoActorTitle() const;
    QString filesNoActorBody() const;
    QString filesOffline() const;
    QString filesUnreadable() const;
    QString filesNoSpaceTitle() const;
    QString filesNoSpaceBody() const;
    QString filesYours() const;
    QString filesShared() const;
    QString filesMyFiles() const;
    QString filesGroupUsed(const QString &used) const;
    QString filesSharedNumberUsed(const QString &used) const;
    QString filesNumber(const QString &number) const;
    // Used space comes first, the quota second. The two are formatted apart from each other, and
    // the text does not work out a share or notice that the used amount is above the quota.
    QString filesUsedOf(const QString &used, const QString &quota) const;
    QString filesTrash() const;
    QString filesAdd() const;
    QString filesReadOnly() const;
    QString filesEmptyTop() const;
    QString filesEmptyFolder() const;
    QString filesReadOnlyEmpty() const;
    QString filesUploadFile() const;
    QString filesAddPhoto() const;
    QString filesPhoto() const;
    QString filesNewFolder() const;
    QString filesRemoteLimit(const QString &size) const;
    QString filesFolderName() const;
    QString filesCreateFolder() const;
    QString filesCancelAction() const;
    QString filesRename() const;
    QString filesName() const;
    QString filesSave() const;
    QString filesOpen() const;
    QString filesSendInConversation() const;
    QString filesMove() const;
    QString filesMoveToTrash() const;
    QString filesMoveToTrashDetail() const;
    QString filesMoveTitle(const QString &name) const;
    QString filesMoved(const QString &name) const;
    QString filesMovedToTrash(const QString &name) const;
    QString filesUndo() const;
    QString filesSentTo(const QString &conversation) const;
    QString filesFolder() const;
    QString filesFile() const;
    QString filesMoreActions(const QString &name) const;
    QString filesTrashRetentionUnknown() const;
    // Needs a real number of days. When the number is not known, filesTrashRetentionUnknown takes
    // its place, so there is no need to pass 0, which would read as an actual period.
    QString filesTrashRetention(double days) const;
    QString filesTrashEmptyTitle() const;
    QString filesTrashEmptyBody() const;
    QString filesRestore() const;
    QString filesRestoreNamed(const QString &name) const;
    QString filesRestored(const QString &name) const;
    QString filesAttachFromMine() const;
    QString filesBack() const;
    QString filesClose() const;
    QString filesToConversation(const QString &name) const;
    QString filesSearchMine() const;
    QString filesNoFolders() const;
    QString filesChooseFiles() const;
    // The count can change with each file the user ticks, and the label may need another plural
    // form as it does, not just another digit. Fetch the whole text again instead of replacing the
    // number in it.
    QString filesAddCount(double count) const;
    QString filesTotalCopy(const QString &size) const;
    QString filesMoveHere() const;
    QString filesNoConversations() const;

    // Voicemail (texts/voicemail_texts.cpp).
    QString voicemailYours(const QString &number) const;
    QString voicemailAllMailboxes() const;
    QString voicemailYourMailbox(const QString &number) const;
    QString voicemailSharedMailbox(const QString &chip) const;
    QString voicemailHiddenNumber() const;
    QString voicemailNoNumber() const;
    QString voicemailExtension(const QString &number) const;
    QString voicemailYesterday() const;
    QString voicemailDeletedFrom(const QString &caller) const;
    QString voicemailUndo() const;
    QString voicemailMarkedNotHeard() const;
    QString voicemailAll() const;
    // The moment is a finished phrase, for example what momentTodayAt returns, and not a bare
    // date. The sentence around it has to read well with a phrase like "today at" as well as with
    // a date.
    QString voicemailContentFrom(const QString &moment) const;
    QString voicemailOffline() const;
    QString voicemailMailboxUnreadable(const QString &chip) const;
    QString voicemailChangeRefused() const;
    QString voicemailNoMailboxTitle(const QString &number) const;
    QString voicemailNoMailboxBody() const;
    QString voicemailEmptyTitle() const;
    QString voicemailEmptyBody(const QString &number) const;
    QString voicemailNotHeard() const;
    QString voicemailPlay() const;
    QString voicemailPause() const;
    QString voicemailPlaybackPosition() const;
    QString voicemailRateNormal() const;
    QString voicemailRateFast() const;
    QString voicemailPlaybackSpeed() const;
    QString voicemailPlaybackFailed() const;
    QString voicemailCallBack() const;
    QString voicemailWrite() const;
    QString voicemailMarkNotHeard() const;
    QString voicemailDeleteMessage() const;
    QString voicemailNoAccessTitle() const;
    QString voicemailNoAccessBody() const;
    QString voicemailLoadFailedTitle() const;
    QString voicemailLoadFailedBody() const;

    // Onboarding and account (texts/account_texts.cpp).
    QString availabilityAvailable() const;
    QString availabilityBreak() const;
    QString availabilityOffline() const;
    QString availabilityAvailableDetail() const;
    QString availabilityBreakDetail() const;
    QString availabilityOfflineDetail() const;
    QString availabilityTitle() const;
    QString availabilitySubtitle() const;
    QString availabilityFootnote() const;
    QString deviceConfirm() const;
    QString deviceDisconnect() const;
    QString deviceDisconnectQuestion(const QString &name) const;
    QString deviceDisconnectBody() const;
    QString deviceDisconnected(const QString &name) const;
    QString deviceConfirmed(const QString &name) const;
    QString deviceNotFound() const;
    QString deviceWaitingForConfirmation(const QString &name) const;
    QString deviceNewOnNumber(const QString &number) const;
    QString devicePendingUndated() const;
    // For a request whose date is known. devicePendingUndated covers the other case, so test for
    // the date before choosing, and do not pass an empty moment.
    QString devicePendingAdded(const QString &moment) const;
    QString devicePendingAsk(const QString &name) const;
    // The dated counterpart of devicePendingAsk, with the name first and the moment second. Both
    // are strings, so the order is not checked by the compiler.
    QString devicePendingAskAdded(const QString &name, const QString &moment) const;
    QString accountNumber(const QString &number) const;
    QString accountClose() const;
    QString accountLanguage() const;
    QString accountAppLanguage() const;
    QString accountLanguageFootnote() const;
    QString accountLanguageNow(const QString &language) const;
    QString accountLanguageNowPolish() const;
    QString accountLanguageNowEnglish() const;
    // The detail under a language's own name: the name in the other language, when it differs.
    QString accountLanguagePolishDetail() const;
    QString accountLanguageEnglishDetail() const;
    QString accountAvailabilityFailed() const;
    QString accountDevicesHeading() const;
    QString accountThisComputer() const;
    QString accountThisPhone() const;
    QString accountActiveNow(const QString &version) const;
    // Shares its signature with accountFullLastSeen. The level of access is expressed by the
    // choice of member, so the caller has to test it; passing the moment to the wrong one still
    // compiles and misstates the device's access.
    QString accountLimitedLastSeen(const QString &moment) const;
    QString accountFullLastSeen(const QString &moment) const;
    QString accountContentFrom(const QString &moment) const;
    QString accountContentSincePairing() const;
    QString accountDisconnectThisComputer() const;
    QString accountDisconnectThisPhone() const;
    QString accountSignOut() const;
    // The computer and phone wordings are separate members here, not a bool parameter as in
    // confirmTitle. A dialog has to take its question and its body from the same pair, or it asks
    // about one device and explains another.
    QString accountDisconnectComputerQuestion() const;
    QString accountDisconnectComputerBody() const;
    QString accountDisconnectPhoneQuestion() const;
    QString accountDisconnectPhoneBody() const;
    QString accountDisconnectPhoneRinging(const QString &number) const;
    QString accountDisconnectPhoneContent() const;
    QString accountDisconnectPhoneNewCode() const;
    QString desktopAccountDevicesOn(const QString &number) const;
    QString desktopAccountPendingAsk(const QString &name) const;
    QString desktopAccountPendingAdded(const QString &moment) const;
    QString desktopAccountFullAccess(const QString &seen) const;
    QString desktopAccountActive(const QString &when) const;

    // Onboarding: pairing code and link, confirm page (texts/connect_texts.cpp).
    QString connectPbx() const;
    QString connectInternalNumber() const;
    QString connectInsecureAddress() const;
    QString pairingCodeOutdated() const;
    QString pairingCodeNotOurs() const;
    QString pairingCodeNotOursPasted() const;
    QString pairLinkRejectedTitle() const;
    QString pairLinkRejectedBody() const;
    QString pairLinkSentNothing() const;
    QString pairLinkClose() const;
    // The flag means the same as in device(): true gives the computer wording. Here the caller
    // decides, whereas onDevice() goes by the running system. A page that uses several of these
    // members should pass one value to all of them.
    QString confirmTitle(bool desktop) const;
    QString confirmSubtitle(bool desktop) const;
    QString confirmOpenedFromPortal() const;
    QString confirmWorksOnce() const;
    // Needs a number to be filled in besides the device wording. device() on its own fills no
    // placeholders, so a text of this kind has to choose the computer or phone form and then go
    // through the text() overload that takes values.
    QString confirmRingsTogether(bool desktop, const QString &number) const;
    QString confirmConnecting() const;
    QString confirmConnect(bool desktop) const;
    QString confirmAnotherCode(bool desktop) const;

    // Onboarding: the desktop sign-in frame and first run (texts/connect_texts.cpp).
    QString authFrameHeadline() const;
    QString authFrameBody() const;
    QString authFrameVersion(const QString &version) const;
    QString firstRunStep() const;
    QString firstRunTitle() const;
    QString firstRunLead() const;
    QString firstRunCodeLabel() const;
    QString firstRunCodeHint() const;
    QString firstRunCheck() const;
    QString firstRunPaste() const;
    QString firstRunCopyStep() const;
    QString firstRunPasteStep() const;
    QString firstRunReviewStep() const;
    QString firstRunNoCode() const;
    QString firstRunUseAddress() const;
    QString firstRunEmpty() const;
    QString firstRunClipboardEmpty() const;

    // Onboarding: connect, address, login and offline pages (texts/sign_in_texts.cpp).
    QString connectHeadline() const;
    QString connectTagline() const;
    QString connectTitle() const;
    QString connectLead() const;
    QString connectScanQr() const;
    QString connectEnterAddress() const;
    QString connectWhereQr() const;
    QString connectWhereQrBody() const;
    QString addressTitle() const;
    QString addressSubtitle() const;
    // The example is handed in and not kept in the translations, so one example can serve both
    // languages and be changed in a single place.
    QString addressHint(const QString &example) const;
    QString addressNote() const;
    QString addressCheckOneByOne() const;
    QString addressSameAsMessage() const;
    QString addressHaveCode(bool desktop) const;
    QString addressCodeFills() const;
    // Take the flag from the same source as for addressHaveCode, whose sentence also depends on
    // the device. Different values would describe a computer in one and a phone in the other.
    QString addressCodeButton(bool desktop) const;
    QString addressUnreachableCodeButton(bool desktop) const;
    QString addressChecking() const;
    QString addressCheck() const;
    QString addressInvalid() const;
    QString addressNoAnswer() const;
    QString loginStep() const;
    QString loginTitle() const;
    QString loginLead() const;
    QString loginChange() const;
    QString loginPassword() const;
    QString loginShowPassword() const;
    QString loginHidePassword() const;
    QString loginNumberInvalid() const;
    QString loginPasswordEmpty() const;
    QString loginFirstUseTitle() const;
    QString loginFingerprint(const QString &fingerprint) const;
    QString loginPasswordNote() const;
    QString loginBack() const;
    QString loginSigningIn() const;
    QString loginFingerprintMatches() const;
    QString offlineTitle() const;
    QString offlineHttpsTitle() const;
    QString offlineCertificateTitle() const;
    QString offlineInsecureTitle() const;
    QString offlineWhatYouCanDo() const;
    QString offlineStepWait() const;
    QString offlineStepAskAdmin() const;
    QString offlineWifiHint() const;
    QString offlineSignOut() const;

    // Onboarding: the QR scanner (texts/sign_in_texts.cpp).
    QString scanDeniedTitle() const;
    QString scanDeniedSubtitle() const;
    QString scanHowToTurnOn() const;
    QString scanStepOpenSettings() const;
    QString scanStepSwitchOn() const;
    QString scanStepComeBack() const;
    QString scanOpenSettings() const;
    QString scanClose() const;
    QString scanTorchOn() const;
    QString scanTorchOff() const;
    QString scanPointCamera() const;
    QString scanLead() const;
    QString scanCameraFailed() const;
    QString scanCameraStuck() const;
    QString scanWaitingPermission() const;
    QString scanStarting() const;

    // Desktop shell and settings (texts/desktop_shell_texts.cpp).
    QString desktopConversations() const;
    QString desktopSettings() const;
    QString desktopMainNavigation() const;
    QString desktopChooseConversation() const;
    QString desktopChooseConversationBody() const;
    // "Search  (Ctrl K)": two spaces, then the key cap of the primary modifier and K.
    QString desktopSearchOpener(const QString &keyCap) const;
    QString desktopSearchOpenerLabel() const;
    QString desktopPaneBack() const;
    QString desktopTitleMinimize() const;
    QString desktopTitleMaximize() const;
    QString desktopTitleClose() const;
    QString desktopTitleCall() const;
    QString desktopTitleConsultation() const;

    // The desktop settings screen (texts/desktop_settings_texts.cpp).
    QString settingsSections() const;
    QString settingsAccount() const;
    QString settingsSound() const;
    QString settingsNotifications() const;
    QString settingsShortcuts() const;
    QString settingsGeneral() const;
    QString settingsSoundLead() const;
    QString settingsRingtone() const;
    QString settingsRingTitle() const;
    QString settingsRingBody() const;
    QString settingsPlayTestSound() const;
    QString settingsMicrophoneNote() const;
    // The time is text without a date. If the quiet period ends on another day, the caller has to
    // put that into the string, since nothing else here can tell the reader.
    QString settingsQuietUntil(const QString &time) const;
    QString settingsQuietOff() const;
    QString settingsQuietOn(const QString &number) const;
    QString settingsQuietExplained() const;
    QString settingsForOneHour() const;
    QString settingsUntilTomorrow() const;
    QString settingsTurnOffNow() const;
    QString settingsDeclineWhenQuiet() const;
    QString settingsDeclineWhenQuietBody() const;
    QString settingsChat() const;
    QString settingsChatSound() const;
    QString settingsCalls() const;
    QString settingsIncomingOnTop() const;
    QString settingsIncomingOnTopBody() const;
    QString settingsMiniWindow() const;
    QString settingsMiniWindowBody() const;
    QString settingsRingsTitle() const;
    // Where the app stays in the background on this system; the own number when signed in.
    QString settingsRingsBody(HostSystem system, const std::optional<QString> &number) const;
    QString settingsStartup() const;
    // The wording depends on the system, which BilingualText cannot express because it separates
    // languages only. The definition has to choose the pair by system first. A new HostSystem
    // value needs a look at each settings text that takes the system as a parameter.
    QString settingsOpenAtLogin(HostSystem system) const;
    QString settingsOpenAtLoginBody(HostSystem system) const;
    QString settingsKeepInBackground(HostSystem system) const;
    QString settingsKeepInBackgroundBody() const;
    QString settingsAppearance() const;
    QString settingsTheme() const;
    QString settingsThemeLight() const;
    QString settingsThemeDark() const;
    QString settingsThemeSystem() const;
    QString settingsLanguage() const;
    QString settingsLanguageSystem() const;
    QString settingsVoicePromptsNote() const;
    QString settingsUpdates() const;
    QString settingsVersion(const QString &version) const;
    QString settingsPrivacy() const;
    QString settingsThisComputer() const;
    QString settingsNumber() const;
    QString settingsPbx() const;

    // Keyboard shortcuts, quick search and the desktop history (texts/desktop_search_texts.cpp).
    QString desktopCommandSearch() const;
    QString desktopCommandNewConversation() const;
    QString desktopCommandOpenChat() const;
    QString desktopCommandOpenCalls() const;
    QString desktopCommandOpenContacts() const;
    QString desktopCommandOpenFiles() const;
    QString desktopCommandSettings() const;
    QString desktopCommandShortcutList() const;
    QString desktopCommandDial() const;
    QString desktopCommandAnswer() const;
    QString desktopCommandEndCall() const;
    QString desktopCommandMute() const;
    QString desktopCommandHold() const;
    QString desktopShortcutSend() const;
    QString desktopShortcutNewLine() const;
    QString desktopShortcutGroupGeneral() const;
    QString desktopShortcutGroupCalls() const;
    QString desktopShortcutGroupChat() const;
    QString desktopShortcutsOpenWith() const;
    QString desktopShortcutsClose() const;
    QString desktopShortcutsFooter() const;
    QString desktopShortcutsOpenSettings() const;
    QString desktopSearchHint() const;
    QString desktopSearchNothing() const;
    QString desktopSearchConversations() const;
    QString desktopSearchPeople() const;
    QString desktopSearchOpenConversation() const;
    // "Call, " and the number.
    QString desktopSearchCall(const QString &number) const;
    QString desktopSearchChoose() const;
    QString desktopSearchOpen() const;
    QString desktopSearchScope() const;
    QString desktopSearchKeysLabel() const;
    QString desktopHistoryTitle() const;
    QString desktopHistorySearchHint() const;
    QString desktopHistoryEmptyBody() const;
    // "Call " and the name of the other party.
    QString desktopHistoryCallName(const QString &name) const;
    // The answered kind with ", internal".
    QString desktopHistoryInternal(const QString &kind) const;
    QString desktopHistoryWho() const;
    QString desktopHistoryNumber() const;
    QString desktopHistoryType() const;
    QString desktopHistoryTime() const;
    QString desktopHistoryLength() const;

    // Desktop calls: call notice, call dock, transfer panel, sound devices
    // (texts/desktop_calls_texts.cpp).
    QString desktopCallNoticeTitle() const;
    QString desktopCallAnswer() const;
    QString desktopCallDecline() const;
    QString desktopCallUnknownNumber() const;
    QString desktopDockLabel() const;
    QString desktopDockEndCall() const;
    QString desktopDockConnected() const;
    QString desktopDockOnHold() const;
    QString desktopDockMutedStrip() const;
    QString desktopDockAdding(const QString &target) const;
    QString desktopDockMerging() const;
    QString desktopDockCancel() const;
    QString desktopDockConsultationTitle() const;
    QString desktopDockConsultRinging() const;
    QString desktopDockConsultTalking() const;
    QString desktopDockConsultTransferring() const;
    QString desktopDockClientWaiting() const;
    QString desktopDockClientOnHold(const QString &name) const;
    QString desktopDockConnectClient() const;
    QString desktopDockBackToClient() const;
    QString desktopDockConsultFooter() const;
    QString desktopDockClosePanel() const;
    QString desktopDockKeypad() const;
    // The dock has its own members for words that the call screens and the mini window also name,
    // such as callMute and desktopMiniMute. They can be worded apart from one another, so a change
    // of term has to be checked in all three places.
    QString desktopDockMute() const;
    QString desktopDockMuted() const;
    QString desktopDockUnmute() const;
    QString desktopDockHold() const;
    QString desktopDockResume() const;
    QString desktopDockTransfer() const;
    QString desktopDockAdd() const;
    QString desktopDockAddPerson() const;
    QString desktopDockSound() const;
    QString desktopDockHoldFailed() const;
    QString desktopDockTransferFailed() const;
    QString desktopDockAddFailed() const;
    QString desktopDockConferenceFailed() const;
    QString desktopTransferTitle() const;
    QString desktopAddTitle() const;
    QString desktopTransferHint() const;
    QString desktopAddHint() const;
    QString desktopTransferTalkFirst() const;
    QString desktopAddCallAndAdd() const;
    QString desktopTransferNow() const;
    // Takes no name, unlike transferBusyNote, so the sentence cannot say who is busy. Switching a
    // view from one to the other needs a first name, not just another member.
    QString desktopTransferBusyNote() const;
    QString desktopTransferWaitNote() const;
    QString desktopAddNote() const;
    QString desktopTransferNumberRow(const QString &number) const;
    QString desktopTransferListFailed() const;
    QString desktopTransferNoResults() const;
    QString desktopTransferConference() const;
    QString desktopTransferOnThisCall() const;
    QString desktopSoundDevicesFailed() const;
    QString desktopSoundMicrophone() const;
    QString desktopSoundCallSpeaker() const;
    QString desktopSoundSystemDefault() const;
    QString desktopSoundUnnamedDevice() const;

    // Desktop feature views (texts/desktop_views_texts.cpp).
    // The calls area and its phone dock.
    QString desktopCallsColumn() const;
    QString desktopCallsVoicemail() const;
    // The waiting callers' count as the Queues item reads it out: "3 waiting".
    QString desktopCallsWaiting(qint64 count) const;
    QString desktopDockPbxNote() const;
    QString desktopDockHideKeypad() const;
    QString desktopDockShowKeypad() const;
    QString desktopDockNumberOrName() const;
    QString desktopDockKeyboardHint() const;
    // The call detail page and the recent calls beside it.
    QString desktopDetailTitle() const;
    QString desktopDetailClient() const;
    QString desktopDetailDate() const;
    QString desktopDetailTalkTime() const;
    QString desktopDetailCourse() const;
    QString desktopDetailIncomingCall() const;
    QString desktopDetailOutgoingCall() const;
    QString desktopDetailConversation() const;
    QString desktopDetailCourseNote() const;
    QString desktopDetailNote() const;
    QString desktopDetailNoNotes() const;
    QString desktopDetailSameNumber() const;
    QString desktopDetailFirstCall() const;
    QString desktopRecentToday() const;
    // The conferences view.
    QString desktopRoomsRoom() const;
    QString desktopRoomsName() const;
    QString desktopRoomsParticipants() const;
    QString desktopRoomsAccess() const;
    QString desktopRoomsNoPin() const;
    QString desktopRoomsJoin() const;
    QString desktopRoomsJoinCall() const;
    QString desktopRoomsNewNote() const;
    QString desktopRoomsPinHint() const;
    QString desktopRoomsOpenHint() const;
    // A room row as assistive technology reads it: name, number, limit and the PIN when asked.
    QString desktopRoomsRowLabel(const QString &name, const QString &number, qint64 limit,
                                 bool pinRequired) const;
    // The queues view's tables.
    QString desktopQueuesQueue() const;
    QString desktopQueuesMyState() const;
    QString desktopQueuesNow() const;
    QString desktopQueuesLogin() const;
    QString desktopQueuesCaller() const;
    QString desktopQueuesPosition() const;
    QString desktopQueuesWaiting() const;
    // "Waiting now, 3".
    QString desktopQueuesWaitingTitle(qint64 count) const;

    // The desktop contacts view (texts/desktop_contacts_texts.cpp).
    QString desktopContactsSearchHint() const;
    // "1 person", "5 people" ("1 osoba", "3 osoby", "5 osób").
    QString desktopContactsPeople(double count) const;
    QString desktopContactsChoose() const;
    QString desktopContactsChooseBody() const;
    QString desktopContactsMessage() const;
    // "number 101": the colleague's detail line.
    QString desktopContactsNumber(const QString &number) const;
    QString desktopContactsContactCard() const;
    QString desktopContactsRecentCalls() const;
    QString desktopContactsNumbers() const;
    QString desktopContactsClientCalls() const;
    QString desktopContactsInternalNumber() const;
    QString desktopContactsDepartment() const;
    QString desktopContactsMainNumber() const;
    // "2 min 5 s".
    QString desktopContactsDuration(qint64 minutes, qint64 seconds) const;
    // A recent-calls list's today, shorter in Polish than the history's day headings.
    QString recentCallsToday() const;

    // The desktop voicemail view (texts/desktop_voicemail_texts.cpp).
    QString desktopVoicemailTitle() const;
    QString desktopVoicemailRefresh() const;
    QString desktopVoicemailChoose() const;
    QString desktopVoicemailBack() const;
    QString desktopVoicemailForward() const;
    QString desktopVoicemailDelete() const;
    QString desktopVoicemailMailbox() const;
    QString desktopVoicemailRecorded() const;
    QString desktopVoicemailLength() const;
    // The shared mailbox's note, naming its number (or its label).
    QString desktopVoicemailSharedNote(const QString &number) const;
    // The key names are fixed texts and are not read from the key bindings. When a binding in the
    // desktop voicemail view changes, the name here and the hint that goes with it have to be
    // changed by hand.
    QString desktopVoicemailKeySpace() const;
    QString desktopVoicemailKeyU() const;
    QString desktopVoicemailKeyDelete() const;
    QString desktopVoicemailKeyArrows() const;
    QString desktopVoicemailHintPlay() const;
    QString desktopVoicemailHintNotHeard() const;
    QString desktopVoicemailHintDelete() const;
    QString desktopVoicemailHintSeek() const;

    // Desktop services: notices, tray, sounds, updates (texts/desktop_services_texts.cpp).
    QString updateRailLabel() const;
    QString updateVersionAvailableTitle(const QString &version) const;
    QString updateNudgeOfferBody() const;
    QString updateLater() const;
    QString updateWhatsNewAndUpdate() const;
    // Holds no timer. A countdown has to ask for the text again with each new value, and take the
    // whole sentence, because the form of the word for seconds can differ between 5, 2 and 1.
    QString updateRestartsIn(int seconds) const;
    QString updateCheckedBody(const QString &version) const;
    QString updateRestartNow() const;
    QString updateYouHave(const QString &version) const;
    QString updateDownloadSize(const QString &size) const;
    QString updateOfferTitle(const QString &version) const;
    QString updateRestartsAfterDownloadTitle() const;
    QString updateRestartsAfterDownloadText() const;
    QString updateNotNow() const;
    QString updateAndRestart() const;
    QString updateAfterCallTitle() const;
    QString updateAfterCallText() const;
    QString updateAfterCallButton() const;
    QString updateDownloadingTitle(const QString &version) const;
    QString updateKeepWorking() const;
    QString updateWaitingBody(const QString &version) const;
    QString updateClose() const;
    QString updateReadyTitle(const QString &version) const;
    QString updateRestarting() const;
    QString updateInstallingBody(const QString &version) const;
    QString updateSignatureChecked() const;
    QString updateFailedTitle() const;
    QString updateFailedNetworkBody(const QString &appVersion) const;
    QString updateRejectedTitle() const;
    QString updateRejectedBody() const;
    QString updateFailedOtherBody(const QString &appVersion) const;
    QString updateGeneralTitle() const;
    QString updateGeneralBody() const;
    QString updateWhatsNew() const;
    QString updateFixesAndImprovements() const;
    // The amount received comes first and the total second, both already formatted. When the total
    // is not known there is no text for it here, so the caller needs a figure or has to leave the
    // line out.
    QString updateProgressOf(const QString &received, const QString &total) const;
    QString updateAppVersion(const QString &version) const;
    QString updateChecking() const;
    QString updateLatestCheckedAt(const QString &time) const;
    QString updateCheckFailed() const;
    QString updateVersionAvailableLine(const QString &version) const;
    QString updateButton() const;
    QString updateCheckButton() const;

    // Desktop incoming call card and mini call window (texts/desktop_call_windows_texts.cpp).
    QString desktopCardIncomingTo(const QString &number) const;
    QString desktopCardNow() const;
    QString desktopCardClient() const;
    QString desktopCardLastToday(const QString &time) const;
    // For a last call on a day other than today; desktopCardLastToday takes the time alone. The
    // caller compares the dates, and then may append desktopCardLastLength, whose text starts with
    // its own comma, so no separator is to be added in between.
    QString desktopCardLastOn(const QString &date, const QString &time) const;
    // ", 2 min 5 s": appended to the last-call line.
    QString desktopCardLastLength(qint64 minutes, qint64 seconds) const;
    QString desktopCardDecline() const;
    QString desktopCardAnswer() const;
    // "Answer: Ctrl Shift A", with Cmd in place of Ctrl on a Mac.
    QString desktopCardAnswerHint(bool mac) const;
    QString desktopCardSilence() const;
    QString desktopMiniLine(const QString &number) const;
    QString desktopMiniOpenMain() const;
    QString desktopMiniConnected() const;
    QString desktopMiniResume() const;
    QString desktopMiniMutedStrip() const;
    QString desktopMiniMute() const;
    QString desktopMiniUnmute() const;
    QString desktopMiniHold() const;
    QString desktopMiniKeypad() const;
    QString desktopMiniTransfer() const;
    QString desktopMiniEndCall() const;

    // Tray icon and menu (texts/desktop_tray_texts.cpp).
    QString trayTooltip(const QString &status) const;
    // trayTooltip takes its status as text, and one of these can be passed to it. Take both from
    // the same object. The tooltip does not follow the phone's state, so it has to be built again
    // when that state changes.
    QString trayCallInProgress() const;
    QString trayPhoneUnreachable() const;
    QString trayReady() const;
    QString trayPhoneOff() const;
    QString trayConnecting() const;
    // The name comes first and the number second. Both are inserted as given, so an entry without
    // a name needs another solution at the call site than an empty first argument.
    QString trayWho(const QString &name, const QString &number) const;
    QString trayDial() const;
    QString trayOpen() const;
    QString traySettings() const;
    QString trayQuit() const;

protected:
    // Protected, so an object comes into being through one of the two derived classes, and
    // explicit, so a bare Language does not turn into a localisation by itself. The locale name is
    // derived from the same argument, which keeps both fields in agreement.
    explicit AppLocalizations(Language language);

private:
    // Lets the device sentences use the private helpers below and thereby the same choice of
    // language. The friendship reaches the fields too, so a change to a private member or helper
    // signature has to be checked against DeviceCopy as well.
    friend class DeviceCopy;

    // The only ways a table turns its forms into the text of this language.
    QString text(const BilingualText &forms) const;
    // Each pair is a placeholder's name without braces and the value for it, such as {u"name",
    // name}. The views and the list need to live just until the call returns, because the result
    // is a QString of its own. Both languages receive the same pairs.
    QString text(const BilingualText &forms,
                 std::initializer_list<std::pair<QStringView, QStringView>> values) const;
    // Narrows four forms to the two for the device and leaves the language to text(): desktop
    // false in Polish ends at phonePl. It uses the overload without values, so a placeholder in a
    // DeviceText would stay in the result as written.
    QString device(bool desktop, const DeviceText &forms) const;
    // Picks the form for the count in this language and fills {count} (and {size}).
    QString plural(double count, const BilingualPlural &forms, QStringView size = {}) const;

    // Set in the constructor and not changed by any member. text() and plural() read it at each
    // call, so the whole object speaks one language for its lifetime.
    Language m_language;
    // "pl" for Polish and "en" for English, derived from the language by localeNameOf. It serves
    // plural selection, locale() and the scope property, so it has to remain a name that
    // lookupAppLocalizations accepts; otherwise of() throws for a scope that was set correctly.
    // localeName() returns a reference to this field, which stays valid as long as the object
    // does.
    QString m_localeName;
};

// The two languages. They differ only in the language they were made with, so a view can still
// tell them apart by type as the toolkit's localisation variants can.
class AppLocalizationsEn final : public AppLocalizations
{
public:
    // Takes no argument, so the type and the language cannot disagree. Views normally receive the
    // shared object from lookupAppLocalizations and have no need to construct another.
    AppLocalizationsEn();
};

// Adds no fields or overrides; the constructor passing Language::pl is its whole difference from
// the base. Code holding a base reference therefore gets Polish texts without knowing this type.
class AppLocalizationsPl final : public AppLocalizations
{
public:
    AppLocalizationsPl();
};

// The language tag ("en", "pl") dates and numbers are formatted in for a view.
QString localeOf(const QObject *view);

// Makes the view a localisation scope: it and every view below it find these texts through
// AppLocalizations::of. Setting it again (the user switched language) replaces them.
void setLocalizationScope(QObject *view, const AppLocalizations &l10n);

// The scope of every view with no scope above it: the dialogs, menus, sheets and snacks of the
// overlay that stands beside the root view in its window, and windows of their own. The root
// view keeps it at the chosen language while it lives; nullptr takes it away.
void setApplicationLocalizationScope(const AppLocalizations *l10n);

// True for a locale whose language code is "en" or "pl" (region and script do not matter).
bool isSupportedLocale(QStringView localeName);

// The localisation object for a locale, chosen by its language code only. The objects live for
// the whole run. Any language other than English or Polish is a programming error: resolve
// first (see locale_resolution.h). Throws std::invalid_argument.
const AppLocalizations &lookupAppLocalizations(QStringView localeName);

} // namespace halvestra
