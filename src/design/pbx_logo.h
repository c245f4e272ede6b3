#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace halvestra {

struct PbxTheme;
class PbxText;

// The product logo for brand surfaces: the application mark and the two-run wordmark.
class PbxLogo : public QWidget
{
    Q_OBJECT
public:
    explicit PbxLogo(int size, QWidget *parent = nullptr);
    // The wordmark's two runs (the first ends in a space).
    static QString firstRun();
    static QString secondRun();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace halvestra
