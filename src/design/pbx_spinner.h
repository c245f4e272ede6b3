/*
 * Declares an indicator that turns by itself while shown, so callers need only place it and may
 * set a colour.
 */
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace halvestra {

struct PbxTheme;
class PbxText;

// The spoked, turning activity indicator, 24 across.
class PbxSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit PbxSpinner(QWidget *parent = nullptr);
    void setColor(std::optional<QColor> color);
    QColor color() const;
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // When empty, color() looks up the theme's muted text colour on each call.
    std::optional<QColor> m_color;
    QVariantAnimation *m_turn;
};

} // namespace halvestra
