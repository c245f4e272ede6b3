#pragma once

#include "design/pbx_list_row.h"
#include "features/chat/actor_ref.h"
#include "runtime/clock/app_clock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class PbxSearchField;
class ProviderContainer;

// A search field that hands on its trimmed text 250 ms after the last change, on the app clock.
// Nothing is handed on once the field is gone.
class PeopleSearchField : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pause{250};

    PeopleSearchField(ProviderContainer &container, const std::optional<QString> &hint,
                      std::function<void(const QString &)> onQuery, QWidget *parent = nullptr);
    PbxSearchField *field() const { return m_field; }

private:
    ProviderContainer &m_container;
    std::function<void(const QString &)> m_onQuery;
    PbxSearchField *m_field;
    AppTimer m_pending;
};

// One colleague: avatar with presence, name and number, department and presence; a tap runs
// the handler. Screen readers hear one button.
class PersonRow : public PbxListRow
{
    Q_OBJECT
public:
    PersonRow(const Person &person, std::function<void()> onTap, QWidget *trailing = nullptr,
              std::optional<bool> selected = std::nullopt, QWidget *parent = nullptr);

    const QString &actorId() const { return m_actorId; }
    // What a screen reader says for the row.
    QString spokenLabel() const { return m_spoken; }

private:
    QString m_actorId;
    QString m_spoken;
};

// The chat people for a search text as one scrolling list: the caller's leading views, then one
// row per person not left out (built by the caller), or the loading, failure or empty forms.
// Rows are rebuilt when the people change or the caller asks.
class PeopleResults : public QWidget
{
    Q_OBJECT
public:
    using RowBuilder = std::function<PersonRow *(const Person &, QWidget *parent)>;
    using LeadingBuilder = std::function<QList<QWidget *>(QWidget *parent)>;

    PeopleResults(ProviderContainer &container, RowBuilder rowBuilder, LeadingBuilder leading = {},
                  QWidget *parent = nullptr);

    void setQuery(const QString &query);
    const QString &query() const { return m_query; }
    void setLeftOut(QSet<QString> actorIds);
    // Builds the list again (the caller's state changed).
    void refresh();
    // The people rows now shown, in order.
    QList<PersonRow *> rows() const;

private:
    ProviderContainer &m_container;
    RowBuilder m_rowBuilder;
    LeadingBuilder m_leading;
    QString m_query;
    QSet<QString> m_leftOut;
    QVBoxLayout *m_column;
};

} // namespace halvestra
