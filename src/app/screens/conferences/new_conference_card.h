#pragma once

#include <QAbstractButton>

namespace halvestra {

// "New conference": opens the user's own private room. Filled with the primary colour while
// the phone can dial, muted otherwise.
class NewConferenceCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit NewConferenceCard(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_line;
};

} // namespace halvestra
