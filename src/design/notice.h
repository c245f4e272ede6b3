#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace halvestra {

struct PbxTheme;
class PbxText;

// An inline message: information (muted) or error (danger); a live region.
class Notice : public QWidget
{
    Q_OBJECT
public:
    Notice(const QString &text, bool isError, QWidget *parent = nullptr);
    void setNotice(const QString &text, bool isError);
    bool isError() const { return m_error; }
    const QString &text() const { return m_text; }
    char32_t glyph() const;

private:
    QString m_text;
    bool m_error;
    PbxText *m_view;
    class PbxIcon *m_icon;
};

} // namespace halvestra
