#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace halvestra {

struct PbxTheme;
class PbxText;

// The spoked, turning activity indicator, 24 across.
class PbxSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit PbxSpinner(QWidget *parent = nullptr);
    void setColor(std::optional<QColor> color);
    QColor color() const;
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<QColor> m_color;
    QVariantAnimation *m_turn;
};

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

// An inline message: information (muted) or error (danger); a live region.
class Notice : public QWidget
{
    Q_OBJECT
public:
    Notice(const QString &text, bool isError, QWidget *parent = nullptr);
    void setNotice(const QString &text, bool isError);
    bool isError() const { return m_error; }
    char32_t glyph() const;

private:
    QString m_text;
    bool m_error;
    PbxText *m_view;
    class PbxIcon *m_icon;
};

} // namespace halvestra
