#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxBox;
class PbxButton;
class PbxText;
enum class PbxTileTone;

// A quiet rounded box with an icon and one paragraph (bold title, muted body).
class PbxInfoBanner : public QWidget
{
    Q_OBJECT
public:
    PbxInfoBanner(const QString &title, const QString &body, char32_t icon,
                  QWidget *action = nullptr, bool warning = false, QWidget *parent = nullptr);
    PbxBox *box() const { return m_box; }

private:
    PbxBox *m_box;
};

} // namespace halvestra
