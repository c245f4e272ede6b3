#pragma once

#include "design/pbx_choice_records.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace halvestra {

// What an option list, menu or select field shows of one option (the value stays with the
// caller, who maps the chosen index back to it).
struct PbxOptionView
{
    QString label;
    QString detail = {};
    // Builds the view shown before the label (a presence mark), when the option has one.
    PbxViewFactory leading = {};
    int badgeCount = 0;
    QString badgeLabel = {};
};

// What an action list shows of one action.
struct PbxActionView
{
    QString label;
    char32_t icon = 0;
    bool destructive = false;
    QString detail = {};
};

// The accessible name of a row: the label, then ", " and the detail when there is one.
inline QString pbxRowName(const QString &label, const QString &detail)
{
    return detail.isEmpty() ? label : label + QStringLiteral(", ") + detail;
}

// Mapping helpers for the typed forms; detail may be a text or an optional text, leading a
// builder or absent.
inline QString pbxTextOf(const QString &text)
{
    return text;
}
inline QString pbxTextOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace halvestra
