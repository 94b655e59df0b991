#pragma once

// The picture decoder service: questionnaire pictures decoded for a core that links no image
// library.

#include "platform/ScopedService.h"

#include <QByteArray>

namespace vexaldrin {

// Picture kinds stored in questionnaires.
enum class PictureKind
{
    Bitmap = 0,
    Jpeg = 1,
    Gif = 2
};

// Decodes pictures for the core, which links no image library. The desktop program installs a
// decoder built on QImage at start-up.
class PictureDecoder
{
public:
    virtual ~PictureDecoder() = default;
    // True when the bytes hold a picture of that kind; its size is given back.
    virtual bool Decode(const QByteArray &data, PictureKind kind, int &width, int &height) = 0;
};

// The decoder in use: the installed one, else the headless default, which accepts data that
// start with the kind's signature and gives the size the header states.
PictureDecoder &CurrentPictureDecoder();
// Installs a decoder (not owned; nullptr goes back to the default) and returns the previous one.
PictureDecoder *SetPictureDecoder(PictureDecoder *decoder);
using ScopedPictureDecoder = ScopedService<&SetPictureDecoder>;

} // namespace vexaldrin
