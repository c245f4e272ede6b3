#pragma once

#include "design/pbx_text_style.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// A name and, after a space, a number in the muted label style, on one line cut with an
// ellipsis at its end. Both are drawn as plain text.
class NameAndNumber : public QWidget
{
    Q_OBJECT
public:
    using StyleFn = std::function<PbxTextStyle(const PbxTheme &)>;
    // The name takes the small title style unless given one.
    NameAndNumber(const QString &name, const std::optional<QString> &number = std::nullopt,
                  StyleFn nameStyle = {}, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QString number() const { return m_number; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PbxTextStyle nameStyle() const;
    PbxTextStyle numberStyle() const;

    QString m_name;
    QString m_number;
    StyleFn m_nameStyle;
};

} // namespace halvestra
