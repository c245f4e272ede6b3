#pragma once

#include <QWidget>

class QLineEdit;

namespace halvestra {

class PbxText;
struct PbxColors;

// The colours of a frameless line edit on a field the caller paints: transparent ground, the
// theme's text, subtle hints and the soft primary selection.
void applyPbxEditColors(QLineEdit *edit, const PbxColors &colors);

// The themed one-line text field: filled, rounded 12, with the border telling its state
// (rest, focused, error, focused with error, disabled) and an error text under it. The search
// variant is filled `muted`, has a leading search glyph and no error line.
class PbxTextField : public QWidget
{
    Q_OBJECT
public:
    enum class Variant { form, search };
    explicit PbxTextField(Variant variant = Variant::form, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    void setHint(const QString &hint);
    void setErrorText(const QString &error);
    QString errorText() const { return m_error; }

    struct Border
    {
        qreal width;
        QColor color;
    };
    Border border() const;
    // The field box (without the error line).
    QRect fieldRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void textChanged(const QString &text);
    // The keyboard's done action.
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void syncPalette();
    void place();
    int fieldHeight() const;

    Variant m_variant;
    QLineEdit *m_edit;
    PbxText *m_errorView = nullptr;
    QString m_error;
    QColor m_syncedText;
    QColor m_syncedSelection;
};

} // namespace halvestra
