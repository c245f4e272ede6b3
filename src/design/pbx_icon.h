/*
 * Names the icon glyphs by code point and declares two ways to draw them: a function for code that
 * already has a painter, and a view for use in layouts. Both take the glyph as a char32_t, so a
 * constant from the list fits either. The view stores a colour function instead of a colour and
 * resolves it against its theme when it paints.
 */
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// Used only by reference in this header, so a declaration is enough and includers need not pull in
// QPainter.
class QPainter;

namespace halvestra {

struct PbxTheme;

// Code points of the Lucide glyphs the app draws.
namespace lucide {
// The codes lie in Unicode's private use area, which has no standard characters, so they show the
// named picture only in the matching icon font. They don't follow the order of the list: a new
// entry needs its own code from the font, not the next number. As inline constants they can be
// included in many sources without duplicate definitions.
inline constexpr char32_t arrowDown = 0xE042;
inline constexpr char32_t arrowUp = 0xE04A;
inline constexpr char32_t atSign = 0xE04E;
inline constexpr char32_t check = 0xE06C;
inline constexpr char32_t chevronDown = 0xE06D;
inline constexpr char32_t chevronLeft = 0xE06E;
inline constexpr char32_t chevronRight = 0xE06F;
inline constexpr char32_t chevronUp = 0xE070;
inline constexpr char32_t circleExclamation = 0xE077;
inline constexpr char32_t circleHelp = 0xE082;
inline constexpr char32_t clock = 0xE087;
inline constexpr char32_t copy = 0xE09E;
inline constexpr char32_t moreVertical = 0xE0B7;
inline constexpr char32_t eye = 0xE0BA;
inline constexpr char32_t file = 0xE0C0;
inline constexpr char32_t folder = 0xE0D7;
inline constexpr char32_t info = 0xE0F9;
inline constexpr char32_t loader = 0xE10A;
inline constexpr char32_t lock = 0xE10B;
inline constexpr char32_t messageSquare = 0xE117;
inline constexpr char32_t monitor = 0xE11D;
inline constexpr char32_t mic = 0xE118;
inline constexpr char32_t phoneIncoming = 0xE136;
inline constexpr char32_t phoneOutgoing = 0xE139;
inline constexpr char32_t grid3x3 = 0xE0E9;
inline constexpr char32_t phone = 0xE133;
inline constexpr char32_t phoneOff = 0xE138;
inline constexpr char32_t search = 0xE151;
inline constexpr char32_t smartphone = 0xE163;
inline constexpr char32_t penSquare = 0xE172;
inline constexpr char32_t trash = 0xE18E;
inline constexpr char32_t triangleAlert = 0xE193;
inline constexpr char32_t user = 0xE19F;
inline constexpr char32_t users = 0xE1A4;
inline constexpr char32_t wifiOff = 0xE1AF;
inline constexpr char32_t x = 0xE1B2;
inline constexpr char32_t pencil = 0xE1F9;
inline constexpr char32_t qrCode = 0xE1DF;
inline constexpr char32_t chevronsUpDown = 0xE211;
inline constexpr char32_t messageSquareOff = 0xE571;
inline constexpr char32_t link = 0xE102;
inline constexpr char32_t server = 0xE153;
inline constexpr char32_t ticket = 0xE20F;
inline constexpr char32_t bellRing = 0xE224;
inline constexpr char32_t clipboardPaste = 0xE3E8;
inline constexpr char32_t coffee = 0xE096;
inline constexpr char32_t refreshCw = 0xE145;
inline constexpr char32_t chartBar = 0xE2A2;
inline constexpr char32_t hourglass = 0xE296;
inline constexpr char32_t play = 0xE13C;
inline constexpr char32_t pause = 0xE12E;
inline constexpr char32_t voicemail = 0xE1A8;
inline constexpr char32_t eyeOff = 0xE0BB;
// Chat: the reaction kinds (agree, thanks; done is check, seen eye, question circleHelp), the
// thread link and the forwarded mark.
inline constexpr char32_t thumbsUp = 0xE18A;
inline constexpr char32_t heart = 0xE0F2;
inline constexpr char32_t messagesSquare = 0xE40D;
inline constexpr char32_t forward = 0xE229;
inline constexpr char32_t panelRight = 0xE431;
inline constexpr char32_t userRoundX = 0xE46D;
inline constexpr char32_t rotateCcw = 0xE148;
inline constexpr char32_t paperclip = 0xE12D;
inline constexpr char32_t fileX = 0xE0CD;
} // namespace lucide

// Draws one Lucide glyph at the given size, centred in rect.
void paintPbxIcon(QPainter &painter, const QRectF &rect, char32_t glyph, qreal size,
                  const QColor &color);

// A glyph of the icon font as a view: size x size, excluded from assistive technology.
class PbxIcon : public QWidget
{
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const PbxTheme &)>;
    // The size sets both the square widget and the glyph in it. The colour function may be empty,
    // which color() handles.
    PbxIcon(char32_t glyph, int size, ColorFn color, QWidget *parent = nullptr);

    char32_t glyph() const { return m_glyph; }
    // Both setters only schedule a repaint; neither affects the layout, as the size doesn't depend
    // on the glyph or the colour.
    void setGlyph(char32_t glyph);
    void setColorFn(ColorFn color);
    // Evaluated anew on each call, so the result follows the theme in force at that moment.
    QColor color() const;
    // Matches the fixed size set in the constructor, so layouts get the same answer from both.
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_glyph;
    // Has no setter: changing it would also need a new fixed size for the widget.
    int m_size;
    ColorFn m_color;
};

} // namespace halvestra
