#pragma once

#include <QWidget>

namespace halvestra {

// A square tile on the soft primary fill holding a short text (initials, a room number) in the
// on-soft-primary colour, or a muted glyph when the text is empty.
class PbxTextTile : public QWidget
{
    Q_OBJECT
public:
    PbxTextTile(const QString &text, int side, qreal radius, char32_t fallback,
                QWidget *parent = nullptr);

    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    qreal m_radius;
    char32_t m_fallback;
};

} // namespace halvestra
