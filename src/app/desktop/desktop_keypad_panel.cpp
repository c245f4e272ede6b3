/*
 * Joins a keypad to a text line that only grows: it holds the keys pressed since the panel was
 * made, in order, and is never cleared here.
 */
#include "app/desktop/desktop_keypad_panel.h"

#include "app/screens/call/keypad.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_controller.h"

#include <QVBoxLayout>

namespace halvestra {

DesktopKeypadPanel::DesktopKeypadPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-keypad-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_display = new PbxText;
    m_display->setObjectName(QStringLiteral("keypad-display"));
    m_display->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    m_display->setAlignment(Qt::AlignHCenter);
    // Holds room for the still empty display, so the first key need not push the keypad down.
    m_display->setMinimumHeight(28);
    column->addWidget(m_display);
    // The container is captured by reference and read at each press, so it must outlive the panel.
    m_keypad = new Keypad(
        [this, &container](const QString &key) {
            m_display->setText(m_display->text() + key);
            container.read(phoneControllerProvider)->sendDtmf(key);
        },
        false, {}, 56);
    m_keypad->setMaximumWidth(260);
    column->addWidget(m_keypad, 0, Qt::AlignHCenter);
}

QString DesktopKeypadPanel::display() const
{
    return m_display->text();
}

} // namespace halvestra
