#pragma once

#include "app/desktop_updates/update_view_content.h"
#include "design/pbx_box.h"

#include <QCoroTask>

#include <functional>

class QVBoxLayout;

namespace halvestra {

class PbxButton;
class ProviderContainer;

// The update dialog's body: one layout per phase, rebuilt whenever the update state or the
// call changes, so it stays open across phases.
class DesktopUpdatePanel : public PbxBox
{
    Q_OBJECT
public:
    DesktopUpdatePanel(ProviderContainer &container, std::function<void()> close,
                       QWidget *parent = nullptr);

    const UpdatePanelContent &content() const { return m_content; }
    QList<PbxButton *> buttons() const { return m_buttons; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void rebuilt();

private:
    void render();
    QWidget *header(QWidget *parent);
    void addBody(QVBoxLayout *column, QWidget *parent);
    QWidget *notes(QWidget *parent);
    QWidget *notice(QWidget *parent);

    ProviderContainer &m_container;
    std::function<void()> m_close;
    UpdatePanelContent m_content;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_outer;
    QList<PbxButton *> m_buttons;
};

// Opens the update dialog over the context's window, in the context's theme (so the view that
// asks for it is the context, not the window around the root view); completes when it closes.
QCoro::Task<void> showDesktopUpdateDialog(QWidget *context, ProviderContainer &container);

} // namespace halvestra
