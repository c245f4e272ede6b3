#pragma once

#include "design/pbx_button.h"

#include <QList>
#include <QString>
#include <QWidget>

// What a screen test looks for in the window it shows its screen in. A fixture names that
// window in screenWindow().
class ScreenFinders
{
protected:
    virtual ~ScreenFinders() = default;
    virtual QWidget *screenWindow() const = 0;

    // The widgets of that kind the user can see, in tree order; Qt's own inner widgets
    // ("qt_..."), which no screen makes, are left out.
    template<typename W>
    QList<W *> visible() const
    {
        QWidget *window = screenWindow();
        QList<W *> shown;
        for (W *w : window->findChildren<W *>()) {
            if (w->isVisibleTo(window) && !w->objectName().startsWith(u"qt_"))
                shown.append(w);
        }
        return shown;
    }

    // The visible button with this text or accessible name; none when there is none.
    halvestra::PbxButton *buttonNamed(const QString &name) const
    {
        for (halvestra::PbxButton *b : visible<halvestra::PbxButton>()) {
            if (b->text() == name || b->accessibleName() == name)
                return b;
        }
        return nullptr;
    }
};
