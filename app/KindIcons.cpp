// Drawing the pictures of the variable kinds: a coloured tile per kind family with a short sign,
// drawn once on first use.

#include "app/KindIcons.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// How one kind is drawn: a rounded tile in the kind's colour with a short sign on it. Kinds of a
// family share a colour (codes, numbers, dates and times, computed values) so that a list reads
// at a glance.

enum class TFigure
{
    None,
    Calendar,
    Clock,
    CalendarClock,
};

constexpr QRgb Grey = 0xff9e9e9e;
constexpr QRgb Blue = 0xff2f6fbf;
constexpr QRgb Green = 0xff3f8f3f;
constexpr QRgb Brown = 0xff9a6a2a;
constexpr QRgb Purple = 0xff7a4aa8;
constexpr QRgb Red = 0xffb83b3b;
constexpr QRgb Teal = 0xff2a8a8a;

struct TKindDrawing
{
    QRgb Tile;
    const char *Sign;
    TFigure Figure;
};

// Index = kind.
constexpr std::array<TKindDrawing, KindIconCount> Drawings = {{
    {Grey, "?", TFigure::None},             // 0 undefined
    {Blue, "C", TFigure::None},             // 1 categorical
    {Blue, "M", TFigure::None},             // 2 multiple response
    {Green, "9", TFigure::None},            // 3 numeric metric
    {Green, "1\u00ba", TFigure::None},      // 4 numeric ordinal
    {Brown, "A", TFigure::None},            // 5 text
    {Teal, nullptr, TFigure::Calendar},     // 6 date
    {Teal, nullptr, TFigure::Clock},        // 7 time
    {Teal, nullptr, TFigure::CalendarClock},// 8 date and time
    {Purple, "#", TFigure::None},           // 9 record order
    {Purple, "R", TFigure::None},           // 10 random number
    {Red, nullptr, TFigure::Calendar},      // 11 recording date
    {Grey, "=", TFigure::None},             // 12 synonym
    {Purple, "f", TFigure::None},           // 13 arithmetic expression
    {Purple, "V", TFigure::None},           // 14 virtual
    {Red, nullptr, TFigure::Clock},         // 15 recording time
    {Brown, "L", TFigure::None},            // 16 logical
}};

void DrawCalendar(QPainter &painter, const QRectF &box)
{
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.drawLine(QPointF(box.left(), box.top() + box.height() / 3),
                     QPointF(box.right(), box.top() + box.height() / 3));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(box.left() + box.width() / 2, box.top() + box.height() / 2,
                            box.width() / 4, box.height() / 4));
}

void DrawClock(QPainter &painter, const QRectF &box)
{
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
    const QPointF centre = box.center();
    painter.drawLine(centre, QPointF(centre.x(), box.top() + box.height() / 5));
    painter.drawLine(centre, QPointF(box.right() - box.width() / 5, centre.y()));
}

QImage DrawKind(int kind)
{
    const TKindDrawing &drawing = Drawings[static_cast<std::size_t>(kind)];
    QImage image(KindIconSize, KindIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(drawing.Tile).darker(140));
    painter.setBrush(QColor(drawing.Tile));
    painter.drawRoundedRect(QRectF(0.5, 0.5, KindIconSize - 1, KindIconSize - 1), 3, 3);

    const QRectF inner(3.5, 3.5, KindIconSize - 7, KindIconSize - 7);
    switch (drawing.Figure) {
    case TFigure::Calendar:
        DrawCalendar(painter, inner);
        break;
    case TFigure::Clock:
        DrawClock(painter, inner);
        break;
    case TFigure::CalendarClock:
        DrawCalendar(painter, QRectF(2.5, 2.5, 7, 7));
        DrawClock(painter, QRectF(7.5, 7.5, 6, 6));
        break;
    case TFigure::None: {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, KindIconSize, KindIconSize), Qt::AlignCenter,
                         QString::fromUtf8(drawing.Sign));
        break;
    }
    }
    painter.end();
    return image;
}

// Kept as images: the statics outlive the application object, which pixmaps must not.
const std::array<QImage, KindIconCount> &KindImages()
{
    static const std::array<QImage, KindIconCount> images = [] {
        std::array<QImage, KindIconCount> drawn;
        for (int kind = 0; kind < KindIconCount; ++kind)
            drawn[static_cast<std::size_t>(kind)] = DrawKind(kind);
        return drawn;
    }();
    return images;
}

} // namespace

int KindImageIndex(std::uint8_t kind)
{
    const int plain = kind & 0x7F;
    return plain < KindIconCount ? plain : 0;
}

QPixmap KindPixmap(std::uint8_t kind)
{
    return QPixmap::fromImage(KindImages()[static_cast<std::size_t>(KindImageIndex(kind))]);
}

QIcon KindIcon(std::uint8_t kind)
{
    return QIcon(KindPixmap(kind));
}

std::shared_ptr<const TImageList> KindImageList()
{
    static const std::shared_ptr<const TImageList> list = [] {
        auto images = std::make_shared<TImageList>(KindIconSize, KindIconSize);
        for (const QImage &image : KindImages())
            images->Add(image);
        return std::shared_ptr<const TImageList>(std::move(images));
    }();
    return list;
}
