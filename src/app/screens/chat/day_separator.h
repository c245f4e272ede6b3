#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

namespace halvestra {

// The label of a local day ("Today", "Yesterday", "5 March") between two thin rules, in a
// message list. Now comes from the app clock through the owner. The parent must already sit
// below a localisation scope.
class DaySeparator : public QWidget
{
    Q_OBJECT
public:
    DaySeparator(QDate day, const QDateTime &now, QWidget *parent);

    QString label() const { return m_label; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

} // namespace halvestra
