// The desktop's picture decoder: QImage by the picture's kind.

#include "app/QtPictureDecoder.h"

#include "model/questionnaire/Questionnaire.h"

#include <QImage>
#include <QImageReader>
#include <QBuffer>

bool QtPictureDecoder::Decode(const QByteArray &data, vexaldrin::PictureKind kind, int &width,
                              int &height)
{
    const char *format = kind == vexaldrin::PictureKind::Jpeg  ? "JPEG"
                         : kind == vexaldrin::PictureKind::Gif ? "GIF"
                                                               : "BMP";
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, format);
    // The stated size is checked before any pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > QuestionnaireLimits::MaxPictureSide ||
        size.height() > QuestionnaireLimits::MaxPictureSide)
        return false;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    width = image.width();
    height = image.height();
    return true;
}
