/*
 * Turns typing and presses into calls on the composer controller of one key, and draws the state
 * that comes back. The field's signals reach fieldChanged(), which writes the text to the
 * controller and works out the mention query. Controller changes reach stateChanged(), which
 * replaces the field's text only where it must, and refresh() derives the rest of the view.
 * Sending, saving and recording are coroutines that the view may not outlive, so they test a
 * QPointer after waiting and before touching members.
 */
#include "app/screens/chat/composer.h"

#include "app/screens/chat/composer_field.h"
#include "app/screens/chat/desktop_composer_frame.h"
#include "app/screens/chat/mention_chips.h"
#include "app/screens/chat/mention_picker.h"
#include "app/screens/chat/voice_recorder_bar.h"
#include "design/desktop_icon_button.h"
#include "design/notice.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation/composer_controller.h"
#include "features/chat/outbox/outbox_not_saved_exception.h"
#include "features/chat/voice/voice_recording_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The byte limit while no collaboration status is known.
constexpr qint64 defaultMaxMessageBytes = 8192;
// The field grows up to this many lines and scrolls beyond them.
constexpr int desktopMaxLines = 6;

// What the composer needs from outside its own state. The defaults stand while the collaboration
// status is unknown: no files, no own id and the default byte limit.
struct ComposerInputs
{
    std::optional<Conversation> conversation;
    bool filesEnabled = false;
    qint64 maxMessageBytes = defaultMaxMessageBytes;
    std::optional<QString> selfId;
};

// Reads the current values afresh on each call, so callers must not keep the result across a wait.
ComposerInputs inputsOf(ProviderContainer &container, const QString &conversationId)
{
    ComposerInputs inputs;
    inputs.conversation = container.read(chatControllerProvider)->state().byId(conversationId);
    if (const auto &status = container.read(collaborationProvider)->state().status) {
        inputs.filesEnabled = status->filesEnabled;
        inputs.maxMessageBytes = status->limits.maxMessageBytes;
        if (status->actor)
            inputs.selfId = status->actor->id;
    }
    return inputs;
}

// The limit counts UTF-8 bytes of the encoded text, not the characters on screen. At a limit of
// 8192, 4096 letters "é" take 8192 bytes and pass, while 4097 take 8194 and are too long.
bool tooLong(const ComposerState &state, qint64 maxMessageBytes)
{
    return state.encodedText().toUtf8().size() > maxMessageBytes;
}

// Reduces the edit to its id, so that two states can be compared for whether the same message is
// being edited.
std::optional<QString> editedId(const ComposerState &state)
{
    return state.editing ? std::optional<QString>(state.editing->id) : std::nullopt;
}

QWidget *newEditingBar(std::function<void()> onCancel, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("composer-editing-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new PbxIcon(
        lucide::pencil, 16, [](const PbxTheme &theme) { return theme.colors.primary; }, bar));
    row->addWidget(newPbxText(l10n.composerEditing(),
                              [](const PbxTheme &theme) {
                                  return theme.text.bodyMedium.withWeight(600).withColor(
                                      theme.colors.text);
                              }),
                   1);
    auto *close =
        new DesktopIconButton(lucide::x, l10n.composerCancelEdit(), std::move(onCancel), 18, bar);
    close->setObjectName(QStringLiteral("composer-cancel-edit"));
    close->setForeground([](const PbxTheme &theme) { return theme.colors.textMuted; });
    row->addWidget(close);
    return bar;
}

} // namespace

// The key is computed from the members, because the parameters have been moved from by then. This
// relies on the id and the thread root being declared before the key in the class.
Composer::Composer(ProviderContainer &container, QString conversationId,
                   std::optional<QString> threadRootId, std::function<void()> onSent,
                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_id(std::move(conversationId))
    , m_threadRootId(std::move(threadRootId))
    , m_key(composerKey(m_id, m_threadRootId))
    , m_onSent(std::move(onSent))
{
    setObjectName(QStringLiteral("composer"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_field = new ComposerField(desktopMaxLines, this);
    m_above = new QWidget(this);
    m_aboveColumn = new QVBoxLayout(m_above);
    m_aboveColumn->setContentsMargins(0, 0, 0, 0);
    m_aboveColumn->setSpacing(8);
    // The editing bar is added first and stays at index 0 of this column; showQuery() counts on
    // that when it inserts the picker at index 1.
    m_editingBar = newEditingBar([this] { controller()->cancelEdit(); }, m_above);
    m_editingBar->hide();
    m_aboveColumn->addWidget(m_editingBar);
    m_tooLong = new Notice(l10n.chatErrorMessageTooLong(), true, m_above);
    m_tooLong->setObjectName(QStringLiteral("composer-too-long"));
    m_tooLong->hide();
    m_aboveColumn->addWidget(m_tooLong);

    if (m_threadRootId) {
        m_also = new QCheckBox(l10n.composerAlsoToConversation(), this);
        m_also->setObjectName(QStringLiteral("composer-also-to-conversation"));
        m_also->setMinimumHeight(20);
        QFont font = m_also->font();
        font.setPixelSize(13);
        m_also->setFont(font);
        QPalette palette = m_also->palette();
        palette.setColor(QPalette::WindowText, pbxColorsOf(parent ? parent : this).textMuted);
        m_also->setPalette(palette);
        connect(m_also, &QCheckBox::toggled, this,
                [this](bool on) { controller()->setAlsoInConversation(on); });
    }
    // The frame takes the field, the area above it and the checkbox, so they must exist by now.
    // The checkbox is null in a conversation.
    m_frame = new DesktopComposerFrame(m_threadRootId.has_value(), m_field, m_above, m_also, this);
    m_frame->setOnSend([this] { unawaited(send(), ignoreTaskError); });
    column->addWidget(m_frame);

    const auto changed = [this](const auto &) { refresh(); };
    container.watch(this, collaborationProvider, changed);
    // Selects only this conversation, so the composer follows its name and kind and not the rest
    // of the chat state.
    container.select(
        this, chatControllerProvider,
        [id = m_id](const ChatState &state) { return state.byId(id); }, changed);
    container.watch(this, voiceRecordingProvider, [this](const auto &) {
        followRecording();
        refresh();
    });
    container.listen(this, composerProvider(m_key),
                     [this](const ComposerState &previous, const ComposerState &next) {
                         stateChanged(previous, next);
                     });

    // The saved draft comes back once the view stands; then the field reports every change.
    QTimer::singleShot(0, this, [this] {
        // The text is set before the signals are connected, so that restoring the draft is not
        // reported back to the controller as typing.
        setField(controller()->state().text, true);
        connect(m_field, &QPlainTextEdit::textChanged, this, [this] { fieldChanged(); });
        connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, [this] { fieldChanged(); });
        refresh();
    });
    // Gives the view its hint, buttons and notices at once, without waiting for the timer above.
    refresh();
}

ComposerController *Composer::controller() const
{
    return m_container.read(composerProvider(m_key));
}

// Equal text is left alone, because setPlainText() would reset the caret and the undo history and
// send another textChanged.
void Composer::setField(const QString &text, bool caretAtEnd)
{
    if (m_field->toPlainText() != text)
        m_field->setPlainText(text);
    if (caretAtEnd)
        m_field->moveCursor(QTextCursor::End);
}

// Runs for caret moves as well as for typing, since moving the caret can enter or leave a mention
// without changing the text. Writing the text to the controller may lead back into stateChanged(),
// which finds the field already equal and leaves it alone.
void Composer::fieldChanged()
{
    const QString text = m_field->toPlainText();
    controller()->setText(text);
    const std::optional<Conversation> conversation = inputsOf(m_container, m_id).conversation;
    std::optional<MentionQuery> query;
    // Only groups offer mentions; elsewhere the query stays empty and the picker closed.
    if (conversation && conversation->kind == ConversationKind::group)
        query = mentionQueryAt(text, m_field->textCursor().position());
    if (query != m_query)
        showQuery(query);
}

// An empty query closes the picker; any other one opens it or updates the one that is open.
// Callers compare with the current query first, so the picker is not updated for nothing.
void Composer::showQuery(std::optional<MentionQuery> query)
{
    m_query = std::move(query);
    if (!m_query) {
        // A pick closes the picker from inside its own row.
        if (m_picker) {
            m_picker->hide();
            m_picker->deleteLater();
        }
        // Cleared at once although the widget is deleted later, so that refresh() no longer counts
        // it and the next query makes a new picker.
        m_picker = nullptr;
        refresh();
        return;
    }
    if (!m_picker) {
        m_picker = new MentionPicker(
            m_container, m_id, inputsOf(m_container, m_id).selfId,
            [this](const ComposerMention &mention) { pickMention(mention); }, m_above);
        // Index 1 is right below the editing bar and above the chips and the notice.
        m_aboveColumn->insertWidget(1, m_picker);
    }
    m_picker->setQuery(m_query->query);
    refresh();
}

// The same edited id on both sides means ordinary typing or sending, where the field holds the
// newer text and must not be overwritten. A different id means an edit began, ended or moved to
// another message, so the field takes the state's text.
void Composer::stateChanged(const ComposerState &previous, const ComposerState &next)
{
    if (editedId(previous) == editedId(next)) {
        // A failed send put the text back while the field stands empty.
        if (next.text != m_field->toPlainText() && m_field->toPlainText().isEmpty())
            setField(next.text, true);
    } else {
        setField(next.text, true);
        if (next.editing)
            m_field->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

// Derives everything but the field's text from the current state, so it can be called at any time
// and as often as needed.
void Composer::refresh()
{
    const ComposerInputs inputs = inputsOf(m_container, m_id);
    const ComposerState state = controller()->state();
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool editing = state.editing.has_value();
    const bool thread = m_threadRootId.has_value();
    const bool overLimit = tooLong(state, inputs.maxMessageBytes);

    m_frame->setHint(thread ? l10n.chatActionReplyInThread()
                            : l10n.composerWriteTo(inputs.conversation
                                                       ? inputs.conversation->displayName()
                                                       : QString()));
    m_frame->setCanSend(!state.isEmpty() && !overLimit);
    m_frame->setOnCancelEdit(editing ? std::function<void()>([this] { controller()->cancelEdit(); })
                                     : std::function<void()>());
    const VoiceRecordingState recording = m_container.read(voiceRecordingProvider)->state();
    // A recording that belongs to this key does not count as busy; one started in another composer
    // does, and takes the record button away here.
    const bool busyElsewhere =
        recording.phase != VoiceRecordingPhase::idle && !recording.activeFor(m_key);
    // Recording is offered only for an empty draft with files enabled, outside an edit and in a
    // conversation. One typed character is enough to remove the button.
    const bool showRecord = !editing && inputs.filesEnabled && state.isEmpty() && !busyElsewhere;
    m_frame->setOnRecord(showRecord && !thread ? std::function<void()>([this] {
        unawaited(record(), ignoreTaskError);
    })
                                               : std::function<void()>());
    m_editingBar->setVisible(editing);
    m_tooLong->setVisible(overLimit);
    if (m_also && m_also->isChecked() != state.alsoInConversation) {
        // Without the blocker, setting the box from the state would fire toggled and write the
        // value back to the controller.
        const QSignalBlocker quiet(m_also);
        m_also->setChecked(state.alsoInConversation);
    }

    // The chips are rebuilt only when the mentions differ, so a refresh caused by typing keeps the
    // existing buttons.
    if (!m_chips || m_chips->mentions() != state.mentions) {
        // A chip's own button may be what removes them.
        if (m_chips) {
            m_chips->hide();
            m_chips->deleteLater();
        }
        m_chips = nullptr;
        if (!state.mentions.isEmpty()) {
            m_chips = new MentionChips(
                state.mentions, [this](const ComposerMention &mention) { removeMention(mention); },
                m_above);
            // Inserted at the notice's own index, which puts the chips directly above it whether
            // or not the picker is open.
            m_aboveColumn->insertWidget(m_aboveColumn->indexOf(m_tooLong), m_chips);
        }
    }
    // The area and its bottom margin of 8 go together, so an empty area leaves no gap above the
    // field.
    const bool anythingAbove = editing || m_picker || m_chips || overLimit;
    m_above->setVisible(anythingAbove);
    m_aboveColumn->setContentsMargins(0, 0, 0, anythingAbove ? 8 : 0);
}

// Replaces the range from the "@" to the end of the query. For "Hello @an" the start is 6 and the
// query has 2 characters, so with the caret at 9 the range ends at max(9, 6 + 2 + 1) = 9. A caret
// further on extends the range. Without an open query nothing happens.
void Composer::pickMention(const ComposerMention &mention)
{
    if (!m_query)
        return;
    const MentionQuery query = *m_query;
    // The mention is added before the text goes in, because insertText() reports the new text
    // through fieldChanged() and the controller should know the mention by then.
    controller()->addMention(mention);
    QTextCursor cursor = m_field->textCursor();
    const int caret = cursor.position();
    cursor.setPosition(int(query.start));
    cursor.setPosition(std::max(caret, int(query.start + query.query.size() + 1)),
                       QTextCursor::KeepAnchor);
    cursor.insertText(mention.label + QLatin1Char(' '));
    m_field->setTextCursor(cursor);
    m_field->setFocus(Qt::OtherFocusReason);
}

// Drops the first character of the label in the text. "Hi @Ana" with the caret at 7 becomes "Hi
// Ana", and the caret is held to min(7, 6) = 6, since a position past the end would be invalid. It
// is read before setField(), which resets it.
void Composer::removeMention(const ComposerMention &mention)
{
    controller()->removeMention(mention);
    QString text = m_field->toPlainText();
    text.replace(mention.label, mention.label.mid(1));
    QTextCursor cursor = m_field->textCursor();
    const int caret = cursor.position();
    setField(text, false);
    cursor = m_field->textCursor();
    cursor.setPosition(std::min(caret, int(text.size())));
    m_field->setTextCursor(cursor);
}

// An edit takes the other path and does not run m_onSent, as no new message enters the outbox.
QCoro::Task<void> Composer::send()
{
    ComposerController *writing = controller();
    if (writing->state().editing) {
        co_await saveEdit();
        co_return;
    }
    QPointer<Composer> self(this);
    // The send is started before the field is cleared. Clearing reports an empty text to the
    // controller through fieldChanged(), so in the other order there would be nothing left to
    // send.
    auto sending = writing->send();
    m_field->clear();
    bool notSaved = false;
    try {
        co_await std::move(sending);
    } catch (const OutboxNotSavedException &) {
        notSaved = true;
    }
    // The page may have closed during the wait; from here on members are used.
    if (!self)
        co_return;
    if (notSaved) {
        const QString restored = controller()->state().text;
        // stateChanged() may already have put the text back, in which case the field is left as it
        // is.
        if (restored != m_field->toPlainText())
            setField(restored, true);
        showPbxSnack(this, AppLocalizations::of(this).onDevice().chatNotSaved());
        co_return;
    }
    if (m_onSent)
        m_onSent();
}

// The error is kept until the view is known to exist, then mapped to a sentence. Status 0 is
// tested first and reported as a missing connection; a closed edit window has its own sentence,
// and other errors go through the general mapping.
QCoro::Task<void> Composer::saveEdit()
{
    QPointer<Composer> self(this);
    std::optional<ApiException> failure;
    try {
        co_await controller()->saveEdit();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    if (!failure)
        showPbxSnack(this, l10n.composerChangeSaved());
    else if (failure->statusCode() == 0)
        showPbxSnack(this, l10n.composerEditNeedsConnection());
    else if (failure->code() == u"CHAT_EDIT_WINDOW_CLOSED")
        showPbxSnack(this, l10n.chatErrorEditWindowClosed());
    else
        showPbxSnack(this, chatErrorMessage(l10n, *failure));
}

void Composer::followRecording()
{
    const bool recording = m_container.read(voiceRecordingProvider)->state().activeFor(m_key);
    // The recording state also changes while a recording runs. When the bar already matches it
    // there is nothing to do, and without this return a second bar would be built.
    if (recording == (m_recorder != nullptr))
        return;
    if (recording) {
        m_recorder = new VoiceRecorderBar(
            m_container, [this] { unawaited(sendRecording(), ignoreTaskError); },
            [this] {
                unawaited(m_container.read(voiceRecordingProvider)->cancel(), ignoreTaskError);
            },
            false, this);
        m_recorder->setObjectName(QStringLiteral("composer-recorder"));
        m_recorder->setContentsMargins(16, 8, 16, 8);
        layout()->addWidget(m_recorder);
    } else {
        // The bar's own send or delete may be what ended the recording.
        m_recorder->hide();
        m_recorder->deleteLater();
        m_recorder = nullptr;
    }
    m_frame->setVisible(!recording);
}

// Success needs no action here, because the watch on the recording state brings in the recorder
// bar through followRecording(). The other results each show their own sentence.
QCoro::Task<void> Composer::record()
{
    QPointer<Composer> self(this);
    const VoiceStartResult result = co_await m_container.read(voiceRecordingProvider)->start(m_key);
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    switch (result) {
    case VoiceStartResult::started:
        break;
    case VoiceStartResult::inCall:
        showPbxSnack(this, l10n.chatVoiceInCall());
        break;
    case VoiceStartResult::denied:
        showPbxSnack(this, l10n.onDevice().chatVoiceDenied());
        break;
    case VoiceStartResult::failed:
        showPbxSnack(this, l10n.composerRecordFailed());
        break;
    }
}

// Finishes the recording, then queues it. There are two waits, so the view is checked after each
// of them. The page's callback runs only when the voice message was queued.
QCoro::Task<void> Composer::sendRecording()
{
    QPointer<Composer> self(this);
    const std::optional<RecordedVoice> voice =
        co_await m_container.read(voiceRecordingProvider)->finish();
    if (!self)
        co_return;
    if (!voice) {
        showPbxSnack(this, AppLocalizations::of(this).composerRecordingTooShort());
        co_return;
    }
    // Read after the first wait, so that the message is sent with the conversation as it stands
    // now.
    const std::optional<Conversation> conversation = inputsOf(m_container, m_id).conversation;
    if (!conversation)
        co_return;
    bool queued = false;
    bool notSaved = false;
    try {
        queued = co_await controller()->sendVoice(*voice, *conversation);
    } catch (const OutboxNotSavedException &) {
        notSaved = true;
    }
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // An outbox that could not save is reported before a plain refusal, since queued is false in
    // both cases.
    if (notSaved)
        showPbxSnack(this, l10n.onDevice().chatNotSaved());
    else if (!queued)
        showPbxSnack(this, l10n.chatErrorFallback());
    else if (m_onSent)
        m_onSent();
}

} // namespace halvestra
