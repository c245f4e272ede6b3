#pragma once

#include <QAbstractButton>

#include <functional>

namespace halvestra {

struct PbxColors;

// One control of the call dock: a glyph over a label on the brand surface. Without an action
// it is drawn at half opacity and does nothing; toggled draws it inverted, selected gives it an
// accent border. Its toggled state is reported to assistive technology only when on.
class DesktopDockControl : public QAbstractButton
{
    Q_OBJECT
public:
    DesktopDockControl(char32_t glyph, const QString &label, const QString &accessibleLabel,
                       std::function<void()> action, bool toggled, bool selected,
                       QWidget *parent = nullptr);
    char32_t glyph() const { return m_glyph; }
    bool toggled() const { return m_toggled; }
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_glyph;
    bool m_toggled;
    bool m_selected;
};

// A full-width filled button of the dock in a colour of the brand surface (Answer, Decline,
// End call, Connect to the client).
class DesktopDockButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Fill = QColor (*)(const PbxColors &);
    DesktopDockButton(const QString &label, Fill fill, std::function<void()> action,
                      QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Fill m_fill;
};

} // namespace halvestra
