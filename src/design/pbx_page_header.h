#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

namespace halvestra {

class PbxText;

// Title row of a page (headline, one line) with action views, and an optional banner under it.
class PbxPageHeader : public QWidget
{
    Q_OBJECT
public:
    PbxPageHeader(const QString &title, QList<QWidget *> actions = {}, QWidget *banner = nullptr,
                  QWidget *parent = nullptr);
    PbxText *titleView() const { return m_title; }
    QWidget *titleRow() const { return m_row; }

private:
    PbxText *m_title;
    QWidget *m_row;
};

} // namespace halvestra
