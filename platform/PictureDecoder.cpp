// The picture decoder service: the headless default, which checks signatures and reads sizes from
// headers, and installing another.

#include "platform/PictureDecoder.h"

#include "platform/ScopedService.h"

#include <cstdint>
#include <limits>

namespace vexaldrin {

namespace {

std::int64_t LittleEndian(const QByteArray &data, int at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    // A four-byte field is signed.
    return size == 4 ? std::int64_t(std::int32_t(value)) : std::int64_t(value);
}

// Reads only the signature and the stated size; the desktop decoder reads the whole picture.
class SignatureDecoder final : public PictureDecoder
{
public:
    bool Decode(const QByteArray &data, PictureKind kind, int &width, int &height) override
    {
        width = 0;
        height = 0;
        switch (kind) {
        case PictureKind::Bitmap:
            if (data.size() < 26 || !data.startsWith("BM"))
                return false;
        {
            const std::int64_t w = LittleEndian(data, 18, 4);
            const std::int64_t h = LittleEndian(data, 22, 4);
            // A negative height marks a top-down bitmap.
            if (w < 0 || h == std::numeric_limits<std::int32_t>::min())
                return false;
            width = int(w);
            height = int(h < 0 ? -h : h);
            return true;
        }
        case PictureKind::Jpeg:
            return data.size() >= 4 && static_cast<unsigned char>(data[0]) == 0xFF &&
                   static_cast<unsigned char>(data[1]) == 0xD8;
        case PictureKind::Gif:
            if (data.size() < 10 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a")))
                return false;
            width = int(LittleEndian(data, 6, 2));
            height = int(LittleEndian(data, 8, 2));
            return true;
        }
        return false;
    }
};

using Slot = ServiceSlot<PictureDecoder, SignatureDecoder>;

} // namespace

PictureDecoder &CurrentPictureDecoder()
{
    return Slot::Current();
}

PictureDecoder *SetPictureDecoder(PictureDecoder *decoder)
{
    return Slot::Set(decoder);
}

} // namespace vexaldrin
