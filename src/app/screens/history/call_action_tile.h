#pragma once

#include <QAbstractButton>

#include <functional>

namespace halvestra {

// One of the two big buttons of a call's detail: icon above label, 64 px high. Without an
// action it is disabled; the primary one is filled.
class CallActionTile : public QAbstractButton
{
    Q_OBJECT
public:
    CallActionTile(char32_t icon, const QString &label, std::function<void()> action, bool primary,
                   QWidget *parent = nullptr);

    bool primary() const { return m_primary; }
    // Enabled only while it has an action and this holds (the phone can dial, say).
    void setAllowed(bool allowed);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    bool m_primary;
    bool m_hasAction;
};

} // namespace halvestra
