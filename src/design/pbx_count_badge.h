/*
 * Declares a count widget along with static functions that measure and paint the same pill, so
 * other painting code can draw one without creating a widget.
 */
#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

enum class PbxBadgeTone { primary, quiet, danger };

// The count pill: the count below 100, else "99+"; at least 20 x 20.
class PbxCountBadge : public QWidget
{
    Q_OBJECT
public:
    PbxCountBadge(int count, bool quiet = false, std::optional<PbxBadgeTone> tone = {},
                  QWidget *parent = nullptr);
    static QString textFor(int count);
    static QSizeF sizeFor(int count);
    PbxBadgeTone effectiveTone() const;
    QSize sizeHint() const override;
    static void paint(QPainter &painter, const QRectF &rect, int count, PbxBadgeTone tone,
                      const PbxTheme &theme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    // Read only while m_tone is empty; an explicit tone wins over it.
    bool m_quiet;
    std::optional<PbxBadgeTone> m_tone;
};

} // namespace halvestra
