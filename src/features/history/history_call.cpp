/*
 * Reads calls and pages from the PBX's JSON and writes calls back. HistoryPage::fromJson passes
 * each item to HistoryCall::fromJson, which keeps the direction texts and derives flow, outcome
 * and answered from what it reads. A malformed record throws and so fails its whole page, whereas
 * an unfamiliar direction or disposition is accepted and given a fallback value.
 */
#include "features/history/history_call.h"

#include "runtime/format_exception.h"
#include "runtime/json/json_fields.h"
#include "runtime/json/ordered_json.h"

#include <cmath>

namespace halvestra {

namespace {

// The texts are compared exactly, so anything else, a different letter case included, counts as
// internal.
CallFlow flowOf(const QString &deciding)
{
    if (deciding == u"inbound")
        return CallFlow::incoming;
    if (deciding == u"outbound")
        return CallFlow::outgoing;
    return CallFlow::internal;
}

// Truncated toward zero; 2^63 and beyond have no 64-bit value (casting them is undefined).
qint64 wholeNumber(const QJsonValue &value, const QString &key)
{
    // This is 2^63, which a double holds exactly. The largest qint64 is one less and has no exact
    // double, so the upper bound is excluded with >= while -2^63 itself is still allowed.
    constexpr double limit = 9223372036854775808.0;
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number >= limit || number < -limit)
        throw FormatException(QStringLiteral("Expected a number at \"%1\".").arg(key));
    // Cuts the fraction: 12.9 gives 12 and -12.9 gives -12.
    return qint64(std::trunc(number));
}

qint64 requireWholeNumber(const QJsonObject &json, const QString &key)
{
    // A missing key yields an undefined value, which fails the isDouble test and throws just like
    // a wrong type.
    return wholeNumber(json.value(key), key);
}

} // namespace

QString dispositionOf(CallOutcome outcome)
{
    // failed leaves the switch for the last return, so each path yields a text. These texts must
    // stay the ones parseDisposition recognises, or a call written by toJson would be read back
    // with another outcome.
    switch (outcome) {
    case CallOutcome::answered:
        return QStringLiteral("answered");
    case CallOutcome::noAnswer:
        return QStringLiteral("no_answer");
    case CallOutcome::busy:
        return QStringLiteral("busy");
    case CallOutcome::failed:
        break;
    }
    return QStringLiteral("failed");
}

CallOutcome parseDisposition(const QJsonValue &disposition)
{
    // A value that isn't a string becomes a null text, which equals none of the words below and so
    // ends as failed.
    const QString text = disposition.isString() ? disposition.toString() : QString();
    if (text == u"answered")
        return CallOutcome::answered;
    if (text == u"no_answer")
        return CallOutcome::noAnswer;
    if (text == u"busy")
        return CallOutcome::busy;
    return CallOutcome::failed;
}

HistoryCall HistoryCall::fromJson(const QJsonObject &json)
{
    HistoryCall call;
    call.personDirection = optionalString(json, QStringLiteral("personDirection"));
    call.direction = requireString(json, QStringLiteral("direction"));
    // personDirection decides when present: "inbound" there makes the call incoming even if
    // direction says "outbound".
    call.flow = flowOf(call.personDirection.value_or(call.direction));
    call.outcome = parseDisposition(json.value(QStringLiteral("disposition")));
    // Derived from outcome, so code that changes one of the two fields must change the other;
    // missed() looks at answered only.
    call.answered = call.outcome == CallOutcome::answered;

    // All three must be texts or null, whichever one the flow uses.
    const auto counterparty = optionalString(json, QStringLiteral("counterparty"));
    const auto source = optionalString(json, QStringLiteral("source"));
    const auto destination = optionalString(json, QStringLiteral("destination"));
    const bool incoming = call.flow == CallFlow::incoming;
    // The PBX's own counterparty wins. Without it the far end is chosen by flow: with source "204"
    // and destination "310", an incoming call gets "204" and any other "310".
    call.counterparty = counterparty.value_or(incoming ? source.value_or(QString())
                                                       : destination.value_or(QString()));
    if (!incoming)
        call.destinationName = optionalString(json, QStringLiteral("destinationName"));

    call.id = requireString(json, QStringLiteral("id"));
    const QString started = requireString(json, QStringLiteral("startedAt"));
    const std::optional<ChatTime> startedAt = ChatTime::parse(started);
    // A time that can't be parsed rejects the record, as every call needs a start to be placed
    // under a day.
    if (!startedAt)
        throw FormatException(QStringLiteral("Invalid date: %1").arg(started));
    call.startedAt = *startedAt;
    call.billableSeconds = requireWholeNumber(json, QStringLiteral("billableSeconds"));
    return call;
}

// source and destination aren't written, because counterparty already holds the one that was
// chosen and fromJson prefers it. flow and answered are left out too, being derived again on
// reading.
OrderedJsonObject HistoryCall::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("direction"), direction);
    // Left out when absent, so that reading the record back falls through to direction again.
    if (personDirection)
        json.insert(QStringLiteral("personDirection"), *personDirection);
    json.insert(QStringLiteral("disposition"), dispositionOf(outcome));
    json.insert(QStringLiteral("counterparty"), counterparty);
    if (destinationName)
        json.insert(QStringLiteral("destinationName"), *destinationName);
    json.insert(QStringLiteral("startedAt"), startedAt.toWire());
    json.insert(QStringLiteral("billableSeconds"), QJsonValue(billableSeconds));
    return json;
}

// Works on a copy and leaves this call unchanged; passing no name removes the one it had.
HistoryCall HistoryCall::withName(std::optional<QString> name) const
{
    HistoryCall named = *this;
    named.destinationName = std::move(name);
    return named;
}

HistoryPage HistoryPage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireJsonObject(json);
    HistoryPage page;
    const QJsonValue items = object.value(QStringLiteral("items"));
    for (const QJsonValue &item : requireJsonArray(items))
        page.items.append(HistoryCall::fromJson(requireJsonObject(item)));
    const QJsonValue total = object.value(QStringLiteral("total"));
    // A missing or null total keeps the default 0, while any other type throws. It is never worked
    // out from the items, which are just one page.
    if (total.isDouble())
        page.total = wholeNumber(total, QStringLiteral("total"));
    else if (!total.isNull() && !total.isUndefined())
        throw FormatException(QStringLiteral("Expected a number at \"total\"."));
    const QJsonValue available = object.value(QStringLiteral("sourceAvailable"));
    // A missing or null flag keeps the default true, so only an explicit false reports the source
    // as unavailable.
    if (available.isBool())
        page.sourceAvailable = available.toBool();
    else if (!available.isNull() && !available.isUndefined())
        throw FormatException(QStringLiteral("Expected a boolean at \"sourceAvailable\"."));
    return page;
}

} // namespace halvestra
