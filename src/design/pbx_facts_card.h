#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxBox;

struct PbxFact
{
    QString label;
    QString value;
    // Addresses, numbers and identifiers, set in the monospaced face.
    bool technical = false;
};

// A bordered card of label/value rows with inset dividers between them.
class PbxFactsCard : public QWidget
{
    Q_OBJECT
public:
    PbxFactsCard(const QList<PbxFact> &facts, int minRowHeight, qreal labelSize, qreal valueSize,
                 QWidget *parent = nullptr);
    // Line height of a non-technical value at a value size.
    static qreal valueLineHeight(qreal valueSize) { return valueSize >= 16 ? 22 : 20; }
    int dividerCount() const { return m_dividers; }

private:
    int m_dividers = 0;
};

} // namespace halvestra
