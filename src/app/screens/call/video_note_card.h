#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvestra {

// A button of a video note: at least 44 x 44 with a thin border; the primary one inverted.
struct VideoNoteAction
{
    QString label;
    std::function<void()> action;
    bool primary = false;
};

// The card that carries a video request, question or explanation on the call's brand
// background: at most 420 px wide, an optional leading spinner, an optional title above the
// text, its buttons right-aligned and wrapping below, a warning border on request. It is
// announced as a live region, by its title when it announces one.
struct VideoNoteContent
{
    QString text;
    QString title;
    bool spinner = false;
    QList<VideoNoteAction> actions;
    bool announceTitle = false;
    bool warning = false;
};

QWidget *videoNoteCard(const VideoNoteContent &content);

} // namespace halvestra
