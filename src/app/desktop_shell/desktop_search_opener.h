#pragma once

#include <QAbstractButton>

namespace halvestra {

// Looks like a search field; its owner opens the quick search when it is clicked. It reads
// "Search  (Ctrl K)" on the muted fill.
class DesktopSearchOpener : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int fieldHeight = 36;

    explicit DesktopSearchOpener(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int topPadding() const;
};

} // namespace halvestra
