// korvel_artwork: draws the program's own artwork and writes it into a folder.
//
//   korvel_artwork OUTPUT_FOLDER
//   korvel_artwork --check FOLDER
//
// Writes toolbar.png (the 11 toolbar images, 220 x 20), splash.bmp (330 x 305, 8 bits per pixel
// with a 256-colour palette), korvel-N.png (the program icon), gesture-document-N.png (the icon
// of gesture packages) and emoticon-document-N.png (the icon of emoticon packages) for N in 16,
// 32, 48, 64, 128, 256. Everything is drawn here from code: no font, no outside picture, so a
// given build writes the same bytes on every run. Not on every machine, though: Qt's rasterizer
// picks its code by the processor it runs on, so an antialiased edge can come out a level or two
// apart. --check therefore compares the images in FOLDER with what it draws as far as it matters
// (see checkArtwork()) instead of byte for byte. tools/make-artwork.sh runs it into, and checks,
// resources/images/, where the images are committed (the program's resources and the installed
// icons are those files).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <string_view>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// ---------------------------------------------------------------------------------------------
// Pixel art
// ---------------------------------------------------------------------------------------------

/// One colour of the 16-colour pixel-art palette and the character that stands for it in the
/// art below.
struct PaletteEntry {
    char key;
    QRgb colour;
};

// The classic 16 colours. Light grey is the toolbar's background colour; it is written with alpha
// 0, so an image's alpha channel is its silhouette (the program fills it with one colour to draw
// a disabled button). That is why the art never uses light grey inside a picture.
constexpr std::array<PaletteEntry, 16> kPalette{{
    {'.', qRgba(0xC0, 0xC0, 0xC0, 0x00)}, // background, transparent
    {'k', qRgb(0x00, 0x00, 0x00)},        // black
    {'r', qRgb(0x80, 0x00, 0x00)},        // maroon
    {'g', qRgb(0x00, 0x80, 0x00)},        // green
    {'o', qRgb(0x80, 0x80, 0x00)},        // olive
    {'n', qRgb(0x00, 0x00, 0x80)},        // navy
    {'p', qRgb(0x80, 0x00, 0x80)},        // purple
    {'t', qRgb(0x00, 0x80, 0x80)},        // teal
    {'d', qRgb(0x80, 0x80, 0x80)},        // dark grey
    {'R', qRgb(0xFF, 0x00, 0x00)},        // red
    {'G', qRgb(0x00, 0xFF, 0x00)},        // lime
    {'Y', qRgb(0xFF, 0xFF, 0x00)},        // yellow
    {'B', qRgb(0x00, 0x00, 0xFF)},        // blue
    {'M', qRgb(0xFF, 0x00, 0xFF)},        // fuchsia
    {'C', qRgb(0x00, 0xFF, 0xFF)},        // aqua
    {'w', qRgb(0xFF, 0xFF, 0xFF)},        // white
}};

template <std::size_t N> constexpr int keyIndex(const std::array<PaletteEntry, N>& palette, char key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (palette[i].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

constexpr int paletteIndex(char key) {
    return keyIndex(kPalette, key);
}

constexpr int kToolSize = 20;
constexpr int kToolCount = 11;
using ToolArt = std::array<std::string_view, kToolSize>;

// The toolbar images, in the order of the toolbar: image n belongs to the n-th button.
constexpr std::array<ToolArt, kToolCount> kToolArt{{
    // 0: blank page (New)
    {{
        "....................", //
        "....................", //
        "....kkkkkkkkk.......", //
        "....kwwwwwwwkk......", //
        "....kwwwwwwwkwk.....", //
        "....kwwwwwwwkwwk....", //
        "....kwwwwwwwkkkkk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwwwwwwwwwwdk...", //
        "....kwddddddddddk...", //
        "....kkkkkkkkkkkkk...", //
        "....................", //
        "....................", //
    }},
    // 1: open folder with an arrow (Open)
    {{
        "....................", //
        "....................", //
        "...........kkk......", //
        "..........k...k.....", //
        ".........k.....k....", //
        ".........k...kkkkk..", //
        "..kkkk...k....kkk...", //
        ".kYwYwk........k....", //
        ".kwYwYwkkkkkk.......", //
        ".kYwYwYwYwYwk.......", //
        ".kwYwYwYwYwYk.......", //
        ".kYwYkkkkkkkkkkkkk..", //
        ".kwYkYYYYYYYYYYYk...", //
        ".kYkYYYYYYYYYYYk....", //
        ".kkYYYYYYYYYYYk.....", //
        ".kkoooooooooook.....", //
        ".kkkkkkkkkkkkk......", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 2: floppy disk (Save)
    {{
        "....................", //
        "....................", //
        "..kkkkkkkkkkkkkkkk..", //
        "..knkwwwwwwwwwwknk..", //
        "..knkwwwwwwwwwwknk..", //
        "..knkwddddddddwknk..", //
        "..knkwwwwwwwwwwknk..", //
        "..knkwddddddddwknk..", //
        "..knkwwwwwwwwwwknk..", //
        "..knnkkkkkkkkkknnk..", //
        "..knnnnnnnnnnnnnnk..", //
        "..knnnnnnnnnnnnnnk..", //
        "..knnnddddddddnnnk..", //
        "..knnnddkkddddnnnk..", //
        "..knnnddkkddddnnnk..", //
        "..knnnddkkddddnnnk..", //
        "..kknnddddddddnnnk..", //
        "...kkkkkkkkkkkkkkk..", //
        "....................", //
        "....................", //
    }},
    // 3: black cross (Delete Gesture)
    {{
        "....................", //
        "....................", //
        "....................", //
        "...kk..........kk...", //
        "...kkk........kkk...", //
        "....kkk......kkk....", //
        ".....kkk....kkk.....", //
        "......kkk..kkk......", //
        ".......kkkkkk.......", //
        "........kkkk........", //
        "........kkkk........", //
        ".......kkkkkk.......", //
        "......kkk..kkk......", //
        ".....kkk....kkk.....", //
        "....kkk......kkk....", //
        "...kkk........kkk...", //
        "...kk..........kk...", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 4: flat push button (Save Button)
    {{
        "....................", //
        "....................", //
        "....................", //
        "....................", //
        "....................", //
        "..kkkkkkkkkkkkkkkk..", //
        ".kCCCCCCCCCCCCCCCCk.", //
        ".kCttttttttttttttnk.", //
        ".kCtttwwwtwtwttttnk.", //
        ".kCtttwtwtwtwttttnk.", //
        ".kCtttwtwtwwtttttnk.", //
        ".kCtttwtwtwtwttttnk.", //
        ".kCtttwwwtwtwttttnk.", //
        ".kCttttttttttttttnk.", //
        ".knnnnnnnnnnnnnnnnk.", //
        "..kkkkkkkkkkkkkkkk..", //
        "....................", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 5: film camera (Save Animation)
    {{
        "....................", //
        "....................", //
        "....................", //
        "...kkkk...kkkk......", //
        "..kddddk.kddddk.....", //
        "..kdwwdk.kdwwdk.....", //
        "..kdwwdk.kdwwdk.....", //
        "..kddddk.kddddk.....", //
        "...kkkk...kkkk......", //
        "..kkkkkkkkkkkkk.....", //
        "..knnnnnnnnnnnk...k.", //
        "..knRnnnnnnnnnk..kk.", //
        "..knnnnnnnnnnnkkkdk.", //
        "..knnnnnnnnnnnkdddk.", //
        "..knnnnnnnnnnnkkkdk.", //
        "..knnnnnnnnnnnk..kk.", //
        "..kkkkkkkkkkkkk...k.", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 6: loudspeaker with sound waves (Save Sound File)
    {{
        "....................", //
        "....................", //
        "....................", //
        ".........k......k...", //
        "........kk.......k..", //
        ".......kwk...k...k..", //
        "......kwdk....k...k.", //
        "..kkkkwddk.k...k..k.", //
        "..kddkwddk..k..k..k.", //
        "..kddkwddk..k..k..k.", //
        "..kddkwddk..k..k..k.", //
        "..kddkwddk..k..k..k.", //
        "..kkkkwddk.k...k..k.", //
        "......kwdk....k...k.", //
        ".......kdk...k...k..", //
        "........kk.......k..", //
        ".........k......k...", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 7: property sheet (Properties)
    {{
        "....................", //
        "....................", //
        "....................", //
        "...kkkk.kkkk........", //
        "..kwwwwkddddk.......", //
        "..kwwwwkkkkkkkkkkk..", //
        "..kwwwwwwwwwwwwwwkd.", //
        "..kwwwwwwdddddddwkd.", //
        "..kwnnnnwdwwwwwdwkd.", //
        "..kwwwwwwdddddddwkd.", //
        "..kwwwwwwwwwwwwwwkd.", //
        "..kwwwwwwdddddddwkd.", //
        "..kwnnnnwdwwwwwdwkd.", //
        "..kwwwwwwdddddddwkd.", //
        "..kwwwwwwwwwwwwwwkd.", //
        "..kkkkkkkkkkkkkkkkd.", //
        "...dddddddddddddddd.", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 8: yellow smiling face (Emoticon Creator)
    {{
        "....................", //
        "....................", //
        "......kkkkkkkk......", //
        ".....kkYYYYYYkk.....", //
        "....kYYwwYYYYYYk....", //
        "...kYYwYYYYYYYYYk...", //
        "..kkYYkkYYYYkkYYkk..", //
        "..kYYYkkYYYYkkYYYk..", //
        "..kYYYkkYYYYkkYYYk..", //
        "..kYYYYYYYYYYYYYYk..", //
        "..kYYYYYYYYYYYYYYk..", //
        "..kYkYYYYYYYYYYkYk..", //
        "..kYYkYYYYYYYYkYok..", //
        "..kkYYkkYYYYkkYYkk..", //
        "...kYYYYkkkkYYYok...", //
        "....kYYYYYYYYYok....", //
        ".....kkYYYYookk.....", //
        "......kkkkkkkk......", //
        "....................", //
        "....................", //
    }},
    // 9: small multicoloured emblem (Zandro Chat on the web): a striped speech bubble
    {{
        "....................", //
        "....................", //
        "....................", //
        ".....kkkkkkkkkk.....", //
        "....kRRRRRRRRRRk....", //
        "...kRRRRRRRRRRRRk...", //
        "...kYYYYYYYYYYYYk...", //
        "...kYYYYYYYYYYYYk...", //
        "...kGGGGGGGGGGGGk...", //
        "...kGGGGGGGGGGGGk...", //
        "...kCCCCCCCCCCCCk...", //
        "...kBBBBBBBBBBBBk...", //
        "....kBBBBBBBBBBk....", //
        ".....kBBkkkkkkk.....", //
        ".....kBk............", //
        ".....kk.............", //
        "....................", //
        "....................", //
        "....................", //
        "....................", //
    }},
    // 10: yellow question mark (About)
    {{
        "....................", //
        "....................", //
        ".......kkkkk........", //
        "......kYYYYYk.......", //
        ".....kYYYYYYYk......", //
        "....kYYYkkkYYok.....", //
        "....kYYok.kYYok.....", //
        ".....kkk..kYYok.....", //
        ".........kYYok......", //
        "........kYYok.......", //
        ".......kYYok........", //
        ".......kYYok........", //
        ".......kYYok........", //
        "........kkk.........", //
        ".......kYYok........", //
        ".......kYYok........", //
        "........kkk.........", //
        "....................", //
        "....................", //
        "....................", //
    }},
}};

constexpr bool isValidArt(const ToolArt& art) {
    for (std::string_view row : art) {
        if (row.size() != kToolSize)
            return false;
        for (char c : row) {
            if (paletteIndex(c) < 0)
                return false;
        }
    }
    return true;
}

constexpr bool allArtValid() {
    for (const ToolArt& art : kToolArt) {
        if (!isValidArt(art))
            return false;
    }
    return true;
}
static_assert(allArtValid(), "every toolbar row is 20 palette characters");

/// The toolbar strip: 16-colour indexed image, light grey background transparent.
QImage drawToolbar() {
    QImage strip(kToolSize * kToolCount, kToolSize, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (const PaletteEntry& entry : kPalette)
        colours.append(entry.colour);
    strip.setColorTable(colours);
    std::memset(strip.bits(), 0, static_cast<std::size_t>(strip.sizeInBytes()));
    for (int image = 0; image < kToolCount; ++image) {
        for (int y = 0; y < kToolSize; ++y) {
            for (int x = 0; x < kToolSize; ++x)
                strip.setPixel(image * kToolSize + x, y,
                               static_cast<uint>(paletteIndex(kToolArt[image][y][x])));
        }
    }
    return strip;
}

// ---------------------------------------------------------------------------------------------
// Shapes shared by the splash and the icons
// ---------------------------------------------------------------------------------------------

const QColor kInk(0x1A, 0x10, 0x3A);        // outlines
const QColor kIndigo(0x3B, 0x2A, 0x8F);     // the program's colour
const QColor kIndigoDark(0x24, 0x18, 0x5E); // splash background
const QColor kSunYellow(0xFF, 0xD2, 0x3F);  // faces, title
const QColor kSunOrange(0xF5, 0x9E, 0x1B);  // shading of the faces
const QColor kPink(0xFF, 0x4F, 0x9A);
const QColor kAqua(0x3F, 0xE0, 0xD0);
const QColor kLime(0x9B, 0xE5, 0x3A);
const QColor kPaper(0xFF, 0xFF, 0xFF);

/// A smiling face. @p r is the radius in pixels; @p line the outline width.
void drawSmiley(QPainter& p, QPointF c, qreal r, qreal line, bool wink) {
    p.save();
    p.setPen(QPen(kInk, line));
    p.setBrush(kSunYellow);
    p.drawEllipse(c, r - line / 2, r - line / 2);

    // A crescent of shade on the lower right gives the face some roundness.
    QPainterPath face;
    face.addEllipse(c, r - line, r - line);
    QPainterPath lit;
    lit.addEllipse(c - QPointF(r * 0.12, r * 0.12), r * 0.94, r * 0.94);
    p.setPen(Qt::NoPen);
    p.setBrush(kSunOrange);
    p.drawPath(face.subtracted(lit));

    p.setBrush(kInk);
    const qreal eyeW = r * 0.16;
    const qreal eyeH = r * 0.26;
    const QPointF leftEye = c + QPointF(-r * 0.33, -r * 0.25);
    const QPointF rightEye = c + QPointF(r * 0.33, -r * 0.25);
    p.drawEllipse(leftEye, eyeW, eyeH);
    if (wink) {
        p.setPen(QPen(kInk, line * 1.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath lid;
        lid.moveTo(rightEye + QPointF(-eyeW * 1.4, eyeH * 0.1));
        lid.quadTo(rightEye + QPointF(0, -eyeH * 0.9), rightEye + QPointF(eyeW * 1.4, eyeH * 0.1));
        p.drawPath(lid);
    } else {
        p.drawEllipse(rightEye, eyeW, eyeH);
    }

    p.setPen(QPen(kInk, std::max(1.0, line * 1.3), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath smile;
    smile.moveTo(c + QPointF(-r * 0.55, r * 0.18));
    smile.cubicTo(c + QPointF(-r * 0.3, r * 0.72), c + QPointF(r * 0.3, r * 0.72),
                  c + QPointF(r * 0.55, r * 0.18));
    p.drawPath(smile);
    p.restore();
}

/// A star with @p points tips, tip radius @p outer and notch radius @p inner.
QPolygonF starPolygon(QPointF c, qreal outer, qreal inner, int points, qreal turn = 0) {
    QPolygonF star;
    for (int i = 0; i < points * 2; ++i) {
        const qreal angle = turn + std::numbers::pi * i / points - std::numbers::pi / 2;
        const qreal radius = (i % 2 == 0) ? outer : inner;
        star << c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    }
    return star;
}

// ---------------------------------------------------------------------------------------------
// Splash picture
// ---------------------------------------------------------------------------------------------

constexpr int kSplashWidth = 330;
constexpr int kSplashHeight = 305;

/// A 5 x 7 pixel font with just the letters the splash needs.
struct Glyph {
    char ch;
    std::array<std::string_view, 7> rows;
};

constexpr std::array<Glyph, 24> kFont{{
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
}};

constexpr const Glyph* findGlyph(char ch) {
    for (const Glyph& glyph : kFont) {
        if (glyph.ch == ch)
            return &glyph;
    }
    return nullptr;
}

constexpr bool isValidFont() {
    for (const Glyph& glyph : kFont) {
        for (std::string_view row : glyph.rows) {
            if (row.size() != 5 || row.find_first_not_of(".#") != std::string_view::npos)
                return false;
        }
    }
    return true;
}
static_assert(isValidFont(), "every glyph row is 5 cells of '.' or '#'");

constexpr bool hasGlyphs(std::string_view text) {
    for (char ch : text) {
        if (findGlyph(ch) == nullptr)
            return false;
    }
    return true;
}

constexpr std::string_view kTitleTop = "ZANDRO";
constexpr std::string_view kTitleBottom = "KORVEL";
constexpr std::string_view kTagline = "Gestures for Zandro Chat";
static_assert(hasGlyphs(kTitleTop) && hasGlyphs(kTitleBottom) && hasGlyphs(kTagline));

constexpr int textWidth(std::string_view text, int cell) {
    return static_cast<int>(text.size()) * 6 * cell - cell;
}

/// The lit cells of @p text set in the pixel font, as squares of @p cell pixels from @p origin.
std::vector<QRect> textCells(std::string_view text, QPoint origin, int cell) {
    std::vector<QRect> cells;
    int x = origin.x();
    for (char ch : text) {
        const Glyph* glyph = findGlyph(ch);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (glyph->rows[row][col] == '#')
                    cells.emplace_back(x + col * cell, origin.y() + row * cell, cell, cell);
            }
        }
        x += 6 * cell;
    }
    return cells;
}

void fillCells(QPainter& p, const std::vector<QRect>& cells, const QColor& colour, int grow = 0,
               QPoint offset = {}) {
    for (const QRect& cell : cells)
        p.fillRect(cell.adjusted(-grow, -grow, grow, grow).translated(offset), colour);
}

/// The outline of @p text in the pixel font as one path: the lit cells, with the notches between
/// diagonal neighbours filled, so that slanted strokes read as one band rather than a staircase.
QPainterPath textShape(std::string_view text, QPoint origin, int cell) {
    QPainterPath shape;
    int x0 = origin.x();
    for (char ch : text) {
        const Glyph* glyph = findGlyph(ch);
        auto lit = [&](int col, int row) {
            return col >= 0 && col < 5 && row >= 0 && row < 7 && glyph->rows[row][col] == '#';
        };
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                const qreal x = x0 + col * cell;
                const qreal y = origin.y() + row * cell;
                if (lit(col, row))
                    shape.addRect(QRectF(x, y, cell, cell));
                // A cell and its lower-right neighbour, with nothing between them.
                if (lit(col, row) && lit(col + 1, row + 1) && !lit(col + 1, row) && !lit(col, row + 1)) {
                    shape.addPolygon(QPolygonF{{QPointF(x + cell, y), QPointF(x + 2 * cell, y + cell),
                                                QPointF(x + cell, y + cell)}});
                    shape.addPolygon(QPolygonF{{QPointF(x, y + cell), QPointF(x + cell, y + cell),
                                                QPointF(x + cell, y + 2 * cell)}});
                }
                // A cell and its lower-left neighbour.
                if (lit(col, row) && lit(col - 1, row + 1) && !lit(col - 1, row) && !lit(col, row + 1)) {
                    shape.addPolygon(
                        QPolygonF{{QPointF(x, y), QPointF(x, y + cell), QPointF(x - cell, y + cell)}});
                    shape.addPolygon(QPolygonF{
                        {QPointF(x, y + cell), QPointF(x + cell, y + cell), QPointF(x, y + 2 * cell)}});
                }
            }
        }
        x0 += 6 * cell;
    }
    shape.setFillRule(Qt::WindingFill);
    return shape.simplified();
}

/// One line of the title: chunky letters in three bands of yellow, outlined, over an outlined
/// pink extrusion.
void drawTitleLine(QPainter& p, std::string_view text, int y) {
    constexpr int cell = 6;
    constexpr qreal outline = 4; // half of it lies outside the letters
    const QPoint origin((kSplashWidth - textWidth(text, cell)) / 2, y);
    const QPainterPath shape = textShape(text, origin, cell);
    const QPainterPath shadow = shape.translated(4, 4);

    p.save();
    p.setPen(QPen(kInk, outline, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shadow);
    p.setPen(Qt::NoPen);
    p.setBrush(kPink);
    p.drawPath(shadow);
    p.setPen(QPen(kInk, outline, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The fill goes on last and covers the inner half of the outline.
    p.setClipPath(shape);
    p.fillRect(QRect(0, y, kSplashWidth, 2 * cell), QColor(0xFF, 0xF0, 0x8A));
    p.fillRect(QRect(0, y + 2 * cell, kSplashWidth, 3 * cell), kSunYellow);
    p.fillRect(QRect(0, y + 5 * cell, kSplashWidth, 2 * cell), kSunOrange);
    p.restore();
}

/// A short strip of film, three frames, turned by @p angle degrees around @p centre.
void drawFilmStrip(QPainter& p, QPointF centre, qreal angle) {
    p.save();
    p.translate(centre);
    p.rotate(angle);
    const QRectF strip(-45, -17, 90, 34);
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(0x2A, 0x2A, 0x33));
    p.drawRect(strip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xE8, 0xF0));
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-41 + i * 11, -14, 5, 4));
        p.drawRect(QRectF(-41 + i * 11, 10, 5, 4));
    }
    const std::array<QColor, 3> frames{kAqua, kPink, kLime};
    for (int i = 0; i < 3; ++i) {
        const QRectF frame(-41 + i * 28, -8, 26, 16);
        p.setBrush(frames[i]);
        p.drawRect(frame);
        // A little ball bouncing across the three frames.
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(frame.left() + 7 + i * 6, frame.top() + 5 + (i == 1 ? 6 : 0)), 3, 3);
    }
    p.restore();
}

/// Two beamed notes in @p colour, with their heads at @p base.
void drawNotes(QPainter& p, QPointF base, const QColor& colour) {
    p.save();
    p.setPen(QPen(kInk, 2));
    p.setBrush(colour);
    const QPointF second = base + QPointF(24, -6);
    QPolygonF beam;
    beam << base + QPointF(6, -34) << second + QPointF(6, -34) << second + QPointF(6, -26)
         << base + QPointF(6, -26);
    p.drawPolygon(beam);
    p.drawRect(QRectF(base + QPointF(4, -32), QSizeF(3, 32)));
    p.drawRect(QRectF(second + QPointF(4, -32), QSizeF(3, 32)));
    for (QPointF head : {base, second}) {
        p.save();
        p.translate(head);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 8, 6);
        p.restore();
    }
    p.restore();
}

/// The gesture button: a 16 x 16 pixel picture on a small raised button, drawn big.
void drawGestureButton(QPainter& p, QPoint topLeft) {
    constexpr int scale = 2;
    const ToolArt& face = kToolArt[8];
    const QRect button(topLeft, QSize(20 * scale + 8, 20 * scale + 8));
    p.fillRect(button.adjusted(-2, -2, 2, 2), kInk);
    p.fillRect(button, QColor(0xD4, 0xD0, 0xE8));
    p.fillRect(QRect(button.left(), button.top(), button.width(), 3), kPaper);
    p.fillRect(QRect(button.left(), button.top(), 3, button.height()), kPaper);
    p.fillRect(QRect(button.left(), button.bottom() - 2, button.width(), 3), QColor(0x80, 0x7A, 0xA0));
    p.fillRect(QRect(button.right() - 2, button.top(), 3, button.height()), QColor(0x80, 0x7A, 0xA0));
    for (int y = 0; y < kToolSize; ++y) {
        for (int x = 0; x < kToolSize; ++x) {
            const QRgb colour = kPalette[paletteIndex(face[y][x])].colour;
            if (qAlpha(colour) != 0)
                p.fillRect(QRect(button.left() + 4 + x * scale, button.top() + 4 + y * scale, scale, scale),
                           QColor::fromRgb(colour));
        }
    }
}

QImage drawSplash() {
    QImage image(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    image.fill(kIndigoDark);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Sunburst behind the face.
    const QPointF sun(165, 78);
    p.setPen(Qt::NoPen);
    p.setBrush(kIndigo);
    constexpr int rays = 18;
    for (int i = 0; i < rays; ++i) {
        const qreal a0 = 2 * std::numbers::pi * i / rays;
        const qreal a1 = a0 + std::numbers::pi / rays;
        QPolygonF ray;
        ray << sun << sun + QPointF(std::cos(a0), std::sin(a0)) * 500
            << sun + QPointF(std::cos(a1), std::sin(a1)) * 500;
        p.drawPolygon(ray);
    }

    // Confetti.
    struct Dot {
        qreal x, y, r;
        QColor colour;
    };
    const std::array<Dot, 12> dots{{{28, 30, 4, kPink},
                                    {234, 36, 5, kAqua},
                                    {62, 132, 3, kLime},
                                    {272, 140, 4, kSunYellow},
                                    {18, 200, 5, kAqua},
                                    {312, 210, 3, kPink},
                                    {40, 286, 4, kSunYellow},
                                    {292, 284, 5, kLime},
                                    {120, 20, 3, kSunYellow},
                                    {214, 16, 3, kPink},
                                    {16, 100, 3, kSunYellow},
                                    {318, 96, 4, kLime}}};
    p.setPen(QPen(kInk, 1.5));
    for (const Dot& dot : dots) {
        p.setBrush(dot.colour);
        p.drawEllipse(QPointF(dot.x, dot.y), dot.r, dot.r);
    }
    p.setBrush(kSunYellow);
    p.drawPolygon(starPolygon({92, 34}, 11, 4.5, 4));
    p.setBrush(kPaper);
    p.drawPolygon(starPolygon({302, 106}, 9, 3.5, 4, 0.3));
    p.setBrush(kAqua);
    p.drawPolygon(starPolygon({36, 236}, 8, 3.2, 5));
    p.setBrush(kPink);
    p.drawPolygon(starPolygon({298, 248}, 8, 3.2, 5, 0.4));

    // The parts of a gesture around the face: the button, the animation and the sound.
    drawFilmStrip(p, {62, 86}, -14);
    drawNotes(p, {228, 116}, kAqua);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawGestureButton(p, {252, 22});
    p.setRenderHint(QPainter::Antialiasing);
    drawSmiley(p, sun, 46, 3, true);

    // Title and tagline in the pixel font. The title's edges lie on whole pixels, so only its
    // slanted strokes are antialiased; the small tagline is drawn without, to stay crisp.
    drawTitleLine(p, kTitleTop, 146);
    drawTitleLine(p, kTitleBottom, 200);
    p.setRenderHint(QPainter::Antialiasing, false);
    {
        constexpr int cell = 2;
        const QPoint origin((kSplashWidth - textWidth(kTagline, cell)) / 2, 264);
        const std::vector<QRect> cells = textCells(kTagline, origin, cell);
        fillCells(p, cells, kInk, 1, {1, 1});
        fillCells(p, cells, kPaper);
    }

    // A frame, as the splash window itself has no border.
    p.setPen(Qt::NoPen);
    p.fillRect(QRect(0, 0, kSplashWidth, 3), kInk);
    p.fillRect(QRect(0, kSplashHeight - 3, kSplashWidth, 3), kInk);
    p.fillRect(QRect(0, 0, 3, kSplashHeight), kInk);
    p.fillRect(QRect(kSplashWidth - 3, 0, 3, kSplashHeight), kInk);
    p.fillRect(QRect(3, 3, kSplashWidth - 6, 1), kSunYellow);
    p.fillRect(QRect(3, kSplashHeight - 4, kSplashWidth - 6, 1), kSunYellow);
    p.fillRect(QRect(3, 3, 1, kSplashHeight - 6), kSunYellow);
    p.fillRect(QRect(kSplashWidth - 4, 3, 1, kSplashHeight - 6), kSunYellow);
    return image;
}

/// How far apart two colours look, squared, for choosing a palette's nearest colour: weighted
/// towards green, as the eye is. Alpha is left out.
int colourDistance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

/// Maps a true-colour picture onto 256 colours: the most frequent colours become the palette
/// (ties broken by colour value, so the result is fixed) and every other pixel takes the nearest
/// of them. The art is mostly flat colour, so the flat areas come through exactly and only
/// antialiased edges move by a shade. No dithering: it would only add noise to flat areas.
QImage toIndexed8(const QImage& source) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    std::vector<std::pair<QRgb, int>> byCount(counts.begin(), counts.end());
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    QList<QRgb> palette;
    for (std::size_t i = 0; i < byCount.size() && palette.size() < 256; ++i)
        palette.append(byCount[i].first);
    // The file always carries a full 256-entry table; unused entries are black.
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));

    std::map<QRgb, uint> nearest;
    auto indexOf = [&](QRgb colour) {
        auto found = nearest.find(colour);
        if (found != nearest.end())
            return found->second;
        uint best = 0;
        int bestDistance = INT32_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const int distance = colourDistance(colour, palette[i]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<uint>(i);
            }
        }
        nearest.emplace(colour, best);
        return best;
    };

    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    // The BMP writer copies whole scan lines, padding included, and QImage::fill() leaves the
    // padding alone: clear the memory itself, or the file would carry whatever it held.
    std::memset(indexed.bits(), 0, static_cast<std::size_t>(indexed.sizeInBytes()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = static_cast<uchar>(indexOf(line[x] | 0xFF000000u));
    }
    return indexed;
}

// ---------------------------------------------------------------------------------------------
// Icons
// ---------------------------------------------------------------------------------------------

constexpr std::array<int, 6> kIconSizes{16, 32, 48, 64, 128, 256};

// At 16 pixels a drawn face turns to mush, so the icons are set pixel by pixel there, in the
// icons' own colours.
constexpr std::array<PaletteEntry, 11> kIconPalette{{
    {'.', qRgba(0, 0, 0, 0)},
    {'k', qRgb(0x1A, 0x10, 0x3A)}, // outline (kInk)
    {'i', qRgb(0x3B, 0x2A, 0x8F)}, // tile (kIndigo)
    {'l', qRgb(0x52, 0x40, 0xB0)}, // tile, lit top
    {'y', qRgb(0xFF, 0xD2, 0x3F)}, // face (kSunYellow)
    {'o', qRgb(0xF5, 0x9E, 0x1B)}, // face, shade (kSunOrange)
    {'w', qRgb(0xFF, 0xFF, 0xFF)}, // paper
    {'g', qRgb(0x4A, 0x46, 0x60)}, // page outline
    {'f', qRgb(0xD8, 0xD6, 0xE8)}, // folded corner
    {'b', qRgb(0xB8, 0xB4, 0xD0)}, // lines of text
    {'p', qRgb(0xFF, 0x4F, 0x9A)}, // sparkle (kPink)
}};

using SmallIconArt = std::array<std::string_view, 16>;

constexpr SmallIconArt kProgramIcon16{{
    ".kkkkkkkkkkkkkk.", //
    "kllllllllllllllk", //
    "klllllkkkklllllk", //
    "klllkkyyyykklllk", //
    "kllkyyyyyyyykllk", //
    "klkyyyyyyyyyyklk", //
    "kikyyykyykyyykik", //
    "kikyyykyykyyykik", //
    "kikyyyyyyyyyykik", //
    "kikykyyyyyykykik", //
    "kikyykyyyykyykik", //
    "kikyyykkkkyyokik", //
    "kiikyyyyyyookiik", //
    "kiiikkyyookkiiik", //
    "kiiiiikkkkiiiiik", //
    ".kkkkkkkkkkkkkk.", //
}};

constexpr SmallIconArt kDocumentIcon16{{
    "..gggggggg......", //
    "..gwwwwwwgg.....", //
    "..gwbbbbwgfg....", //
    "..gwwwwwwgffg...", //
    "..gwbbbwwggggg..", //
    "..gwwwwwwwwwwg..", //
    "..gwwwkkkkwwwg..", //
    "..gwwkyyyykwwg..", //
    "..gwkykyykykwg..", //
    "..gwkykyykykwg..", //
    "..gwkkyyyykkwg..", //
    "..gwkykkkkokwg..", //
    "..gwwkyyookwwg..", //
    "..gwwwkkkkwwwg..", //
    "..gwwwwwwwwwwg..", //
    "..gggggggggggg..", //
}};

// The emoticon page: a pink speech bubble with a winking face where the gesture page has text.
constexpr SmallIconArt kEmoticonIcon16{{
    "..gggggggg......", //
    "..gwwwwwwgg.....", //
    "..gwppppwgfg....", //
    "..gwppppwgffg...", //
    "..gwpwwwwggggg..", //
    "..gwwwwwwwwwwg..", //
    "..gwwwkkkkwwwg..", //
    "..gwwkyyyykwwg..", //
    "..gwkykyyyykwg..", //
    "..gwkykykkykwg..", //
    "..gwkkyyyykkwg..", //
    "..gwkykkkkokwg..", //
    "..gwwkyyookwwg..", //
    "..gwwwkkkkwwwg..", //
    "..gwwwwwwwwwwg..", //
    "..gggggggggggg..", //
}};

constexpr bool isValidSmallIcon(const SmallIconArt& art) {
    for (std::string_view row : art) {
        if (row.size() != 16)
            return false;
        for (char c : row) {
            if (keyIndex(kIconPalette, c) < 0)
                return false;
        }
    }
    return true;
}
static_assert(isValidSmallIcon(kProgramIcon16) && isValidSmallIcon(kDocumentIcon16) &&
                  isValidSmallIcon(kEmoticonIcon16),
              "every small icon row is 16 palette characters");

QImage drawSmallIcon(const SmallIconArt& art) {
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, kIconPalette[keyIndex(kIconPalette, art[y][x])].colour);
    }
    return image;
}

/// Outline width for an icon of @p size pixels: one pixel at the small sizes, growing slowly.
qreal iconLine(int size) {
    return std::max(1.0, size / 32.0);
}

/// The program icon: a smiling face on an indigo tile, with a sparkle at the larger sizes.
QImage drawProgramIcon(int size) {
    if (size == 16)
        return drawSmallIcon(kProgramIcon16);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal line = iconLine(size);

    const QRectF tile = QRectF(0, 0, s, s).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setPen(QPen(kInk, line));
    p.setBrush(kIndigo);
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);
    if (size >= 32) {
        // A lighter band across the top of the tile.
        QPainterPath band;
        band.addRoundedRect(tile.adjusted(line, line, -line, -line), s * 0.17, s * 0.17);
        QPainterPath lower;
        lower.addRect(QRectF(0, s * 0.42, s, s));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x52, 0x40, 0xB0));
        p.drawPath(band.subtracted(lower));
    }

    drawSmiley(p, QPointF(s * 0.5, s * 0.54), s * 0.34, line, size >= 48);
    if (size >= 32) {
        p.setPen(QPen(kInk, line * 0.75));
        p.setBrush(kPaper);
        p.drawPolygon(starPolygon({s * 0.8, s * 0.2}, s * 0.13, s * 0.045, 4));
        p.setBrush(kPink);
        p.drawPolygon(starPolygon({s * 0.2, s * 0.22}, s * 0.08, s * 0.03, 4));
    }
    return image;
}

/// Which package a document icon stands for.
enum class DocumentKind { Gesture, Emoticon };

/// The document icon of packages: a page with a folded corner and a smiling face, under lines of
/// text for a gesture, under a speech bubble (and winking) for an emoticon.
QImage drawDocumentIcon(int size, DocumentKind kind) {
    const bool emoticon = kind == DocumentKind::Emoticon;
    if (size == 16)
        return drawSmallIcon(emoticon ? kEmoticonIcon16 : kDocumentIcon16);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal line = iconLine(size);

    const qreal left = std::round(s * 0.16) + line / 2;
    const qreal right = std::round(s * 0.84) - line / 2;
    const qreal top = line / 2;
    const qreal bottom = s - line / 2;
    const qreal fold = std::round(s * 0.24);

    QPainterPath page;
    page.moveTo(left, top);
    page.lineTo(right - fold, top);
    page.lineTo(right, top + fold);
    page.lineTo(right, bottom);
    page.lineTo(left, bottom);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x4A, 0x46, 0x60), line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(kPaper);
    p.drawPath(page);

    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xD8, 0xD6, 0xE8));
    p.drawPath(corner);

    if (size >= 32 && emoticon) {
        // A speech bubble with its tail pointing down at the face.
        QPainterPath bubble;
        const QRectF body(std::round(s * 0.24), std::round(s * 0.14), std::round(s * 0.36),
                          std::round(s * 0.2));
        bubble.addRoundedRect(body, s * 0.06, s * 0.06);
        QPolygonF tail;
        tail << QPointF(body.left() + s * 0.08, body.bottom() - line)
             << QPointF(body.left() + s * 0.18, body.bottom() - line)
             << QPointF(body.left() + s * 0.06, body.bottom() + s * 0.08);
        QPainterPath tailPath;
        tailPath.addPolygon(tail);
        tailPath.closeSubpath();
        p.setPen(QPen(kInk, line * 0.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kPink);
        p.drawPath(bubble.united(tailPath));
    } else if (size >= 32) {
        // Lines of "text" above the face.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB8, 0xB4, 0xD0));
        const qreal barH = std::max(1.0, std::round(s * 0.04));
        for (int i = 0; i < 2; ++i) {
            const qreal y = std::round(s * (0.2 + i * 0.1));
            p.drawRect(QRectF(std::round(s * 0.26), y, std::round(s * (i == 0 ? 0.3 : 0.22)), barH));
        }
    }
    drawSmiley(p, QPointF(s * 0.5, s * 0.64), s * (size >= 32 ? 0.24 : 0.28), line, emoticon && size >= 48);
    return image;
}

// ---------------------------------------------------------------------------------------------

bool writeImage(const QImage& image, const QDir& folder, const QString& name, const char* format) {
    const QString path = folder.filePath(name);
    QImageWriter writer(path, format);
    if (qstrcmp(format, "png") == 0)
        writer.setQuality(0); // smallest file; PNG is lossless, so this only costs time
    if (!writer.write(image)) {
        std::fprintf(stderr, "korvel_artwork: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

/// One image the generator writes: its file name and format, the image as it is written and,
/// for one mapped onto a palette of its own, the true-colour drawing it was mapped from.
struct Artwork {
    QString name;
    const char* format;
    QImage image;
    QImage drawn;
};

std::vector<Artwork> drawArtwork() {
    std::vector<Artwork> artwork;
    artwork.push_back({QStringLiteral("toolbar.png"), "png", drawToolbar(), {}});
    const QImage splash = drawSplash();
    artwork.push_back({QStringLiteral("splash.bmp"), "bmp", toIndexed8(splash), splash});
    for (int size : kIconSizes) {
        artwork.push_back({QStringLiteral("korvel-%1.png").arg(size),
                           "png",
                           drawProgramIcon(size).convertToFormat(QImage::Format_ARGB32),
                           {}});
        artwork.push_back(
            {QStringLiteral("gesture-document-%1.png").arg(size),
             "png",
             drawDocumentIcon(size, DocumentKind::Gesture).convertToFormat(QImage::Format_ARGB32),
             {}});
        artwork.push_back(
            {QStringLiteral("emoticon-document-%1.png").arg(size),
             "png",
             drawDocumentIcon(size, DocumentKind::Emoticon).convertToFormat(QImage::Format_ARGB32),
             {}});
    }
    return artwork;
}

// ---------------------------------------------------------------------------------------------
// Checking committed images against what is drawn
// ---------------------------------------------------------------------------------------------

/// How far, in levels of 255, a channel of a drawn pixel may lie from the committed one: Qt's
/// rasterizer rounds antialiased edges a level or two apart on another processor.
constexpr int kTolerance = 4;

/// An image as a file holds it: its file format (png, bmp) and what decodes from it.
struct StoredImage {
    QByteArray format;
    QImage image;
};

StoredImage readStored(QIODevice* device) {
    QImageReader reader(device);
    return {reader.format(), reader.read()};
}

QString describeFormat(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Indexed8:
        return QStringLiteral("8 bits per pixel with a palette of %1 colours").arg(image.colorCount());
    case QImage::Format_RGB32:
        return QStringLiteral("colour without alpha");
    case QImage::Format_ARGB32:
        return QStringLiteral("colour with alpha");
    default:
        return QStringLiteral("pixel format %1").arg(static_cast<int>(image.format()));
    }
}

/// The largest difference between two premultiplied pixels in any channel, alpha included.
int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

/// Whether the colour @p stored of a palette image fits the true-colour pixel @p drawn. The
/// committed image was mapped from a drawing whose pixels lay within kTolerance of these in each
/// channel, onto a palette of the most frequent colours, which a shade more or less can reorder:
/// so its colour need not be the one drawn, only no farther from it than the nearest colour of
/// its own palette is, plus twice the distance that kTolerance spans (the drawing moved, and the
/// colour chosen for the moved drawing). Distances are colourDistance()'s, as the mapping's.
bool fitsPalette(QRgb stored, QRgb drawn, double nearest) {
    const double slack =
        2 * std::sqrt(colourDistance(qRgb(0, 0, 0), qRgb(kTolerance, kTolerance, kTolerance)));
    return std::sqrt(colourDistance(stored, drawn)) <= nearest + slack;
}

/// Compares the image @p committed with the artwork @p art as it is written: the same file
/// format, size and pixel format (its palette, or its alpha channel, or none), and every pixel
/// within kTolerance of what is drawn. Colours are compared premultiplied, as they are drawn: a
/// pixel of alpha 1 whose colour is a level off is as good as the same, though it is 255 levels
/// off once the alpha is divided out. A palette image's pixels are held to fitsPalette() against
/// the true-colour drawing instead. Returns what differs, or nothing.
QString compareArtwork(const Artwork& art, const StoredImage& committed) {
    QBuffer written;
    written.open(QIODevice::ReadWrite);
    QImageWriter(&written, art.format).write(art.image);
    written.seek(0);
    const StoredImage expected = readStored(&written);

    if (committed.format != expected.format) {
        return QStringLiteral("is a %1 file, the generator writes %2")
            .arg(QString::fromLatin1(committed.format), QString::fromLatin1(expected.format));
    }
    const QImage& have = committed.image;
    const QImage& want = expected.image;
    if (have.size() != want.size()) {
        return QStringLiteral("is %1 x %2 pixels, the generator draws %3 x %4")
            .arg(have.width())
            .arg(have.height())
            .arg(want.width())
            .arg(want.height());
    }
    if (have.format() != want.format() || have.hasAlphaChannel() != want.hasAlphaChannel() ||
        have.colorCount() != want.colorCount()) {
        return QStringLiteral("is stored in %1, the generator writes %2")
            .arg(describeFormat(have), describeFormat(want));
    }

    const bool againstDrawing = have.format() == QImage::Format_Indexed8 && !art.drawn.isNull();
    const QImage a = (againstDrawing ? art.drawn : want).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = have.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QList<QRgb> palette = have.colorTable();
    std::map<QRgb, double> nearest; // of the committed palette to a drawn colour
    const auto nearestTo = [&](QRgb colour) {
        auto found = nearest.find(colour);
        if (found == nearest.end()) {
            int best = INT32_MAX;
            for (QRgb entry : palette)
                best = std::min(best, colourDistance(colour, entry));
            found = nearest.emplace(colour, std::sqrt(best)).first;
        }
        return found->second;
    };
    int off = 0;
    int worst = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y) {
        const auto* drawnLine = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* storedLine = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int distance = channelDistance(drawnLine[x], storedLine[x]);
            const bool fits = againstDrawing
                                  ? fitsPalette(storedLine[x], drawnLine[x], nearestTo(drawnLine[x]))
                                  : distance <= kTolerance;
            if (!fits) {
                if (off++ == 0)
                    first = QPoint(x, y);
                worst = std::max(worst, distance);
            }
        }
    }
    if (off > 0) {
        return QStringLiteral(
                   "differs from what the generator draws in %1 pixels, by up to %2 levels, the first "
                   "at %3,%4")
            .arg(off)
            .arg(worst)
            .arg(first.x())
            .arg(first.y());
    }
    return {};
}

/// Checks the images in @p folder against what is drawn (compareArtwork()); says on standard
/// error what differs. Returns whether all agree.
bool checkArtwork(const QDir& folder) {
    bool ok = true;
    for (const Artwork& art : drawArtwork()) {
        const QString path = folder.filePath(art.name);
        QFile file(path);
        const StoredImage committed = file.open(QIODevice::ReadOnly) ? readStored(&file) : StoredImage{};
        const QString problem =
            committed.image.isNull() ? QStringLiteral("cannot be read") : compareArtwork(art, committed);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s %s\n", qPrintable(path), qPrintable(problem));
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs no display; the offscreen platform lets this run on a build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        return checkArtwork(QDir(QString::fromLocal8Bit(argv[2]))) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel_artwork OUTPUT_FOLDER\n       korvel_artwork --check FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "korvel_artwork: cannot make the folder %s\n", argv[1]);
        return 1;
    }

    bool ok = true;
    for (const Artwork& art : drawArtwork()) {
        ok = writeImage(art.image, folder, art.name, art.format) && ok;
    }
    return ok ? 0 : 1;
}
