#pragma once

#include "app/desktop_updates/update_view_content.h"

#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace halvestra {

class ProviderContainer;

// The floating card that offers a new version or counts down to the restart. It places itself
// 96 px from the left and the bottom of its parent and hides when it has nothing to say.
class DesktopUpdateNudge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 340;
    static constexpr int inset = 96;
    // Room around the card for its raised shadow, which falls 16 px lower than the card and
    // blurs 20 px out; a smaller room would cut the shadow off at a hard edge.
    static constexpr QMargins shadowRoom{20, 4, 20, 36};

    explicit DesktopUpdateNudge(ProviderContainer &container, QWidget *parent);
    const std::optional<UpdateNudgeContent> &content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void place();

    ProviderContainer &m_container;
    std::optional<UpdateNudgeContent> m_content;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_outer;
};

} // namespace halvestra
