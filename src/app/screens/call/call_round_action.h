#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace halvestra {

struct PbxTheme;

// A round control of the call screen: a filled circle with a glyph and a label under it, 88 px
// wide and tappable anywhere. Without an action it is disabled and drawn faded.
class CallRoundAction : public QAbstractButton
{
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const PbxTheme &)>;
    struct Look
    {
        char32_t glyph = 0;
        QString label;
        QString assistiveLabel; // empty: the label
        ColorFn fill;
        ColorFn content;
        int diameter = 72;
        bool emphasised = false;
        bool selected = false;
    };

    CallRoundAction(Look look, std::function<void()> action, QWidget *parent = nullptr);
    // A toggle of the controls row: 72 px, drawn inverted while active.
    static CallRoundAction *toggle(char32_t glyph, const QString &label,
                                   const QString &assistiveLabel, bool active,
                                   std::function<void()> action, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace halvestra
