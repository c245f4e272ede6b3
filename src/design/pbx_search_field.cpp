/*
 * Configures a text field as a search input, with the hint doubling as accessible name and an
 * optional focus on first show.
 */
#include "design/pbx_search_field.h"

#include <QLineEdit>

namespace halvestra {

PbxSearchField::PbxSearchField(const QString &hint, std::function<void(const QString &)> onChanged,
                               bool autofocus, QWidget *parent)
    : PbxTextField(Variant::search, parent)
    , m_autofocus(autofocus)
{
    setHint(hint);
    setAccessibleName(hint);
    if (onChanged)
        connect(this, &PbxTextField::textChanged, this, std::move(onChanged));
}

void PbxSearchField::showEvent(QShowEvent *event)
{
    PbxTextField::showEvent(event);
    if (m_autofocus) {
        // Cleared on first use, so hiding and showing the field again does not pull the focus
        // back.
        m_autofocus = false;
        edit()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace halvestra
