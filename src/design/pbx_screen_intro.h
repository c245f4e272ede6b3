#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

namespace halvestra {

class PbxText;

// Headline and lead paragraph at the top of step and status screens.
class PbxScreenIntro : public QWidget
{
    Q_OBJECT
public:
    PbxScreenIntro(const QString &title, const QString &lead, QWidget *parent = nullptr);
};

} // namespace halvestra
