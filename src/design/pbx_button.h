#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace halvestra {

struct PbxColors;
struct PbxTheme;

enum class PbxButtonKind { filled, outlined, text, icon };

struct PbxButtonStates
{
    bool disabled = false;
    bool pressed = false;
    bool hovered = false;
    bool focused = false;
};

// What a button looks like in a set of states; the first state that holds decides.
struct PbxButtonLook
{
    QColor background; // transparent when none
    QColor foreground;
    qreal borderWidth = 0;
    QColor border;
};

PbxButtonLook resolvePbxButtonLook(PbxButtonKind kind, const PbxColors &colors,
                                   const PbxButtonStates &states, bool destructive = false);

class PbxButton;
// An outlined or text button of a destructive action: its label in the danger colour.
void setPbxDangerLabel(PbxButton *button);

// The themed buttons: filled, outlined, text and icon buttons, optionally destructive (danger
// fill) and small (compact label and size). Rounded 12, no ripple, a 2-px focus ring while the
// keyboard focus is on it.
class PbxButton : public QAbstractButton
{
    Q_OBJECT
public:
    PbxButton(PbxButtonKind kind, const QString &label, QWidget *parent = nullptr);
    // An icon button showing a glyph.
    static PbxButton *iconButton(char32_t glyph, const QString &accessibleName,
                                 QWidget *parent = nullptr);

    PbxButtonKind kind() const { return m_kind; }
    void setDestructive(bool on);
    void setSmall(bool on);
    void setGlyph(char32_t glyph);
    // The label (and icon) colour regardless of state, e.g. for a status line's danger action.
    void setForegroundFn(std::function<QColor(const PbxTheme &)> color);
    void setMinimumHeightOverride(int height);
    void setHorizontalPadding(int padding);
    void setLabelStyleSize(qreal size, qreal lineHeight);

    PbxButtonStates states() const;
    PbxButtonLook look() const;
    bool focusRingVisible() const { return hasFocus() && m_keyboardFocus; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int padding() const;
    QSize minimum() const;

    PbxButtonKind m_kind;
    bool m_destructive = false;
    bool m_small = false;
    char32_t m_glyph = 0;
    std::function<QColor(const PbxTheme &)> m_foregroundFn;
    int m_minHeightOverride = -1;
    int m_paddingOverride = -1;
    qreal m_labelSize = 0;
    qreal m_labelLineHeight = 0;
    bool m_keyboardFocus = false;
};

} // namespace halvestra
