/*
 * Turns typed text into a list of colleagues. The search field reports its text through a callback
 * and knows nothing of the list, so their owner has to pass it on to setQuery. A new query, a new
 * set of left-out people and a change in the people provider all end in refresh, which empties the
 * column and fills it again from the current state. Nothing is updated in place, so the result of
 * rows() describes only the latest build.
 */
#include "app/screens/chat/people_picker.h"

#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/cleared_layout.h"
#include "app/screens/contacts/presence_style.h"
#include "design/notice.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_search_field.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/chat/people_queries.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/providers/provider_container.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Rethrows the error to sort it by type, so it must not be null. Status 0 gives the offline text;
// another status, such as 500, or another exception type falls through to the general one.
QString failureText(const AppLocalizations &l10n, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.statusCode() == 0)
            return l10n.chatPeopleOffline();
    } catch (...) {
    }
    return l10n.chatPeopleUnreadable();
}

} // namespace

PeopleSearchField::PeopleSearchField(ProviderContainer &container,
                                     const std::optional<QString> &hint,
                                     std::function<void(const QString &)> onQuery, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onQuery(std::move(onQuery))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A hint that is present is used even if empty; only an absent one brings the default.
    m_field = new PbxSearchField(
        hint ? *hint : AppLocalizations::of(this).chatPeopleSearchHint(),
        [this](const QString &text) {
            // The timer is a member: it is cancelled with the field.
            m_pending = m_container.read(appClockProvider)->singleShot(pause, [this, text] {
                // Trimming here means that "ann" and "ann " give the same query, which setQuery
                // then drops without a rebuild.
                m_onQuery(text.trimmed());
            });
        });
    layout->addWidget(m_field);
}

PersonRow::PersonRow(const Person &person, std::function<void()> onTap, QWidget *trailing,
                     std::optional<bool> selected, QWidget *parent)
    : PbxListRow(person.displayName, parent)
    , m_actorId(person.id)
{
    setObjectName(QStringLiteral("person-row"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The label wins over the subscriber number. With neither, the row shows no number and speaks
    // none.
    const std::optional<QString> number =
        person.numberLabel ? person.numberLabel : person.subscriberNumber;
    const QString presence = presenceStyle(l10n, pbxThemeOf(this).colors, person.presence).label;
    QStringList detail;
    // A missing or empty department is skipped, so the line reads "Sales, Available" or just
    // "Available", with no stray comma.
    if (person.departmentName && !person.departmentName->isEmpty())
        detail << *person.departmentName;
    detail << presence;
    const QString detailLine = detail.join(QStringLiteral(", "));
    setMinHeight(64);
    setLeading(new ActorAvatar(person.displayName, person.presence, 44));
    if (number)
        setMeta(*number);
    setSubtitle(detailLine);
    if (trailing) {
        // The row's own accessible name speaks for the whole row, so the trailing widget is kept
        // from screen readers.
        setPbxAccessibleRole(trailing, PbxAccessibleRole::hidden);
        addTrailing(trailing);
    }
    QStringList spoken{person.displayName};
    if (number)
        spoken << l10n.chatPeopleNumber(*number);
    spoken << detailLine;
    m_spoken = spoken.join(QStringLiteral(", "));
    setAccessibleName(m_spoken);
    // Unset differs from false: unset leaves the row without a selected state, false marks it as
    // not selected.
    if (selected)
        setPbxAccessibleSelected(this, *selected);
    setOnTap(std::move(onTap));
}

// The row builder is called unchecked and must be set; the leading builder may be empty.
PeopleResults::PeopleResults(ProviderContainer &container, RowBuilder rowBuilder,
                             LeadingBuilder leading, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_rowBuilder(std::move(rowBuilder))
    , m_leading(std::move(leading))
{
    setObjectName(QStringLiteral("people-results"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_column = new QVBoxLayout;
    m_column->setSpacing(0);
    outer->addLayout(m_column);
    // Takes up the spare height, so a short list stays at the top.
    outer->addStretch(1);
    layout->addWidget(pbxScrollColumn(body, this));
    container.watch(this, chatPeopleProvider, [this](const auto &) { refresh(); });
    refresh();
}

void PeopleResults::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refresh();
}

// Rebuilds even when the set is unchanged, unlike setQuery.
void PeopleResults::setLeftOut(QSet<QString> actorIds)
{
    m_leftOut = std::move(actorIds);
    refresh();
}

QList<PersonRow *> PeopleResults::rows() const
{
    // The cast drops the leading views, notices and skeleton that share the column, leaving the
    // rows in layout order.
    QList<PersonRow *> shown;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto *row = qobject_cast<PersonRow *>(m_column->itemAt(i)->widget()))
            shown.append(row);
    return shown;
}

void PeopleResults::refresh()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const ChatPeopleQueries::People people = m_container.read(chatPeopleProvider)->read(m_query);
    clearLayout(m_column);
    // Neither value nor error means still loading. This returns before the leading views are
    // built, so they are absent until there is a result or a failure.
    if (!people.hasValue() && !people.hasError()) {
        m_column->addWidget(new SkeletonRows(8, false, false, true));
        return;
    }
    if (m_leading)
        for (QWidget *view : m_leading(this))
            m_column->addWidget(view);
    // An error counts only when there is no value; if both are present, the people are shown.
    if (!people.hasValue()) {
        auto *notice = new Notice(failureText(l10n, people.error), true);
        notice->setObjectName(QStringLiteral("people-failure"));
        m_column->addWidget(notice);
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.chatPeopleTryAgain());
        retry->setObjectName(QStringLiteral("people-retry"));
        // Copied so that the button retries the query whose failure it stands under.
        const QString query = m_query;
        connect(retry, &QAbstractButton::clicked, this,
                [this, query] { m_container.read(chatPeopleProvider)->retry(query); });
        m_column->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    // Counts rows after leaving people out: if three are found and all three are left out, the
    // empty notice still appears.
    int shown = 0;
    for (const Person &person : *people.value) {
        if (m_leftOut.contains(person.id))
            continue;
        m_column->addWidget(m_rowBuilder(person, this));
        ++shown;
    }
    if (shown == 0) {
        auto *notice = new Notice(
            m_query.isEmpty() ? l10n.chatPeopleNobody() : l10n.chatPeopleNoResults(), false);
        notice->setObjectName(QStringLiteral("people-empty"));
        m_column->addWidget(notice);
    }
}

} // namespace halvestra
