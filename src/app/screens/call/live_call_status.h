#pragma once

#include "design/pbx_text_style.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace halvestra {

struct PbxTheme;

// A call's status in one line on the brand surface; while the call is live a dot in
// `brandSuccess` comes first. The call screen and the call dock draw their status with it.
qreal liveCallStatusWidth(const QString &text, const PbxTextStyle &style, bool live);
void paintLiveCallStatus(QPainter &painter, const QRectF &rect, const QString &text,
                         const PbxTextStyle &style, const PbxTheme &theme, bool live,
                         Qt::Alignment alignment);

// The status above as a view that is as wide as its text (and dot): it is never cut.
class LiveCallStatusText : public QWidget
{
    Q_OBJECT
public:
    LiveCallStatusText(std::function<PbxTextStyle(const PbxTheme &)> style, Qt::Alignment alignment,
                       QWidget *parent = nullptr);

    void setStatus(const QString &text, bool live);
    QString text() const { return m_text; }
    bool live() const { return m_live; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<PbxTextStyle(const PbxTheme &)> m_style;
    Qt::Alignment m_alignment;
    QString m_text;
    bool m_live = false;
};

} // namespace halvestra
