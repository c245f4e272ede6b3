#pragma once

#include <QWidget>

namespace halvestra {

class PbxLogo;
class PbxSpinner;

// Shown while the stored session is restored: the brand colour, the logo and a spinner.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    PbxLogo *logo() const { return m_logo; }
    PbxSpinner *spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PbxLogo *m_logo;
    PbxSpinner *m_spinner;
};

} // namespace halvestra
