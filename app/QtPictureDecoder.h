#pragma once

// The desktop's picture decoder: questionnaire pictures through QImage.

#include "platform/PictureDecoder.h"

// Decodes questionnaire pictures with QImage, by the format their kind names.
class QtPictureDecoder final : public vexaldrin::PictureDecoder
{
public:
    bool Decode(const QByteArray &data, vexaldrin::PictureKind kind, int &width,
                int &height) override;
};
