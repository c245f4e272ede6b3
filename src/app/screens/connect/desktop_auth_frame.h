#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

class ProviderContainer;

// The frame around every desktop sign-in page: from 760 pixels wide a 380-wide brand panel on
// the left (logo, headline, the version and the language menu) and the page on the right, at
// most 640 wide; narrower, the page alone.
class DesktopAuthFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideFrom = 760;

    // The page is made inside the frame, so that it finds the frame's texts and theme.
    DesktopAuthFrame(ProviderContainer &container,
                     const std::function<QWidget *(QWidget *parent)> &makePage,
                     QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    QWidget *brandPanel() const { return m_brand; }
    bool isWide() const { return m_wide; }
    // As narrow as the page alone: the brand panel goes away below 760 pixels.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyWidth(int width);

    QWidget *m_page;
    QWidget *m_brand;
    bool m_wide = false;
};

} // namespace halvestra
