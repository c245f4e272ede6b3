#pragma once

#include <QWidget>

#include <optional>

namespace halvestra {

// One step of the course of a call: the time in its own column, a dot on the connecting line,
// the title and an optional detail. The first step's line starts 6 px down; the last one's line
// only reaches the dot and no space follows it; a done step has a filled muted dot instead of
// an outlined accent one.
class DesktopTimelineStep : public QWidget
{
    Q_OBJECT
public:
    struct Flags
    {
        bool first = false;
        bool last = false;
        bool done = false;
    };

    DesktopTimelineStep(std::optional<QString> time, const QString &title,
                        std::optional<QString> detail, Flags flags, QWidget *parent = nullptr);

    const std::optional<QString> &time() const { return m_time; }
    const QString &title() const { return m_title; }
    const std::optional<QString> &detail() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_time;
    QString m_title;
    std::optional<QString> m_detail;
    Flags m_flags;
};

} // namespace halvestra
