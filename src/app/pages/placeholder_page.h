#pragma once

#include <QWidget>

namespace halvestra {

// Stands for a page whose own screen is not built yet: users see the loading state its lists
// show (placeholder rows); the name and the location it serves are for the router and tests.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &name, const QString &location, QWidget *parent = nullptr);
    QString name() const { return m_name; }
    QString location() const { return m_location; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_location;
};

} // namespace halvestra
