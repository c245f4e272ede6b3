/*
 * Lays out and paints a telephone keypad of round keys in three columns. Keypad creates its keys
 * from a table, adopts the caller's extra widgets as children and passes each tap to onKey with
 * the key's label. One key size, derived from the width, decides the height, the gaps and the cell
 * positions. resizeEvent hands that size on to the keys, which scale their labels by it when they
 * paint.
 */
#include "app/screens/call/keypad.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kRowGap = 12;
constexpr int kLettersLine = 14;

struct KeyFace
{
    const char16_t *label;
    const char16_t *letters;
};

constexpr KeyFace kKeys[] = {
    {u"1", u""},     {u"2", u"ABC"}, {u"3", u"DEF"},  {u"4", u"GHI"},
    {u"5", u"JKL"},  {u"6", u"MNO"}, {u"7", u"PQRS"}, {u"8", u"TUV"},
    {u"9", u"WXYZ"}, {u"*", u""},    {u"0", u"+"},    {u"#", u""},
};

} // namespace

KeypadKey::KeypadKey(QString label, QString letters, bool onBrand, QWidget *parent)
    : LongPressButton(parent)
    , m_label(std::move(label))
    , m_letters(std::move(letters))
    , m_onBrand(onBrand)
{
    setText(m_label);
    setAccessibleName(m_label);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Affects only the painted label; the widget's geometry is set separately by Keypad::resizeEvent.
void KeypadKey::setKeySize(int size)
{
    m_size = size;
    update();
}

void KeypadKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    painter.setPen(Qt::NoPen);
    QColor fill = m_onBrand ? c.brandFill : c.muted;
    if (isDown())
        fill = fill.darker(110);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));

    // The label scales with the key: size 72 gives 28 on a line of 32, size 52 about 20 on a line
    // of 23.
    const qreal labelSize = m_size * 28.0 / 72.0;
    const qreal labelLine = labelSize * 8.0 / 7.0;
    const PbxTextStyle labelStyle = theme.text.headlineMedium.resized(labelSize, labelLine)
                                        .withWeight(400)
                                        .withColor(m_onBrand ? c.onBrand : c.text);
    PbxTextStyle lettersStyle = theme.text.labelSmall.resized(12, kLettersLine)
                                    .withWeight(600)
                                    .withColor(m_onBrand ? c.onBrandMuted : c.textMuted);
    lettersStyle.letterSpacing = 1;
    // The letters' line is reserved even for keys without letters, so the labels of a row sit at
    // the same height. For a key of 72 the top is (72 - 32 - 14) / 2 = 13.
    const qreal top = (height() - labelLine - kLettersLine) / 2;
    paintPbxLine(painter, QRectF(0, top, width(), labelLine), m_label, labelStyle,
                 Qt::AlignHCenter);
    paintPbxLine(painter, QRectF(0, top + labelLine, width(), kLettersLine), m_letters,
                 lettersStyle, Qt::AlignHCenter);
}

Keypad::Keypad(std::function<void(const QString &)> onKey, bool onBrand, QList<QWidget *> bottomRow,
               int maxKeySize, QWidget *parent)
    : QWidget(parent)
    , m_onBrand(onBrand)
    , m_bottomRow(std::move(bottomRow))
    , m_maxKeySize(std::max(kSmallestKey, maxKeySize))
{
    setObjectName(QStringLiteral("keypad"));
    for (const KeyFace &face : kKeys) {
        auto *key = new KeypadKey(QString::fromUtf16(face.label), QString::fromUtf16(face.letters),
                                  onBrand, this);
        connect(key, &QAbstractButton::clicked, this, [onKey, key] { onKey(key->label()); });
        // Only the dialer's zero types "+" when held; the in-call keypad sends tones only.
        if (!onBrand && key->label() == u"0")
            connect(key, &KeypadKey::longPressed, this, [onKey] { onKey(QStringLiteral("+")); });
        m_keys.append(key);
    }
    for (QWidget *cell : m_bottomRow)
        cell->setParent(this);
    // With a fixed vertical policy and height for width, a layout gives the keypad the height its
    // key size needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A width of 260 gives 204 / 3 = 68; 200 gives 48, raised to 52. The inner max keeps the upper
// bound from falling below the lower one, which std::clamp requires.
int Keypad::keySizeFor(int width, int maxKeySize)
{
    return std::clamp((width - 56) / 3, kSmallestKey, std::max(kSmallestKey, maxKeySize));
}

int Keypad::keyGapFor(int keySize)
{
    return keySize >= 64 ? 28 : 20;
}

KeypadKey *Keypad::key(const QString &label) const
{
    for (KeypadKey *k : m_keys) {
        if (k->label() == label)
            return k;
    }
    return nullptr;
}

// The caller's widgets count as one row however many there are, so more than three would be placed
// below the reported height.
int Keypad::rows() const
{
    return m_bottomRow.isEmpty() ? 4 : 5;
}

int Keypad::heightForWidth(int width) const
{
    const int size = keySizeFor(width, m_maxKeySize);
    return rows() * size + (rows() - 1) * kRowGap;
}

QSize Keypad::sizeHint() const
{
    const int size = m_maxKeySize;
    const int w = 3 * size + 2 * keyGapFor(size);
    return QSize(w, rows() * size + (rows() - 1) * kRowGap);
}

void Keypad::resizeEvent(QResizeEvent *)
{
    const int size = keySize();
    const int gap = keyGapFor(size);
    // Centres the block: at width 360 with keys of 72 and gaps of 28 it is 272 wide and starts at
    // 44.
    const int left = (width() - (3 * size + 2 * gap)) / 2;
    // The extra widgets follow the twelve keys in the same grid, so index 13 lands in row 4,
    // column 1, and they get the key size too.
    QList<QWidget *> cells(m_keys.begin(), m_keys.end());
    cells += m_bottomRow;
    for (int i = 0; i < cells.size(); ++i) {
        const int row = i / 3;
        const int col = i % 3;
        cells[i]->setGeometry(left + col * (size + gap), row * (size + kRowGap), size, size);
    }
    for (KeypadKey *k : m_keys)
        k->setKeySize(size);
}

} // namespace halvestra
