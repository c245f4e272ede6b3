#pragma once

#include <QWidget>

namespace halvestra {

// The router's own page for a location no route serves, or a redirect that could not settle.
class NotFoundPage : public QWidget
{
    Q_OBJECT
public:
    NotFoundPage(const QString &location, const QString &reason, QWidget *parent = nullptr);
    QString location() const { return m_location; }
    QString reason() const { return m_reason; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_location;
    QString m_reason;
};

} // namespace halvestra
