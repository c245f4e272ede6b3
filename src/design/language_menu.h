#pragma once

#include <QPointer>
#include <QWidget>

namespace halvestra {

class LocaleController;

// The compact language switch of the sign-in pages and the account settings: the current code
// ("PL", "EN") with a chevron; a tap offers Polski and English and hands the pick to the locale
// controller.
class LanguageMenu : public QWidget
{
    Q_OBJECT
public:
    LanguageMenu(LocaleController *controller, bool onBrand, QWidget *parent = nullptr);

    // The language code of the localisation in effect for this view ("en" or "pl").
    QString languageCode() const;
    void open();
    bool isOpen() const { return m_open; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void syncAccessibleName();

    QPointer<LocaleController> m_controller;
    bool m_onBrand;
    bool m_open = false;
};

} // namespace halvestra
