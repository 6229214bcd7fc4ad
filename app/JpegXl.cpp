// JPEG XL through libjxl, where the build found it.

#include "Picture.h"

#ifdef DORVANE_HAVE_JXL

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

std::optional<QImage> ReadJpegXl(const QByteArray& bytes)
{
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                           size_t(bytes.size())) != JXL_DEC_SUCCESS)
        return std::nullopt;
    JxlDecoderCloseInput(decoder.get());
    const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage image;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return std::nullopt;
            // The same bound as Qt's readers get: 1 GB decoded.
            if (info.xsize == 0 || info.ysize == 0 ||
                quint64(info.xsize) * info.ysize * 4 > (quint64(1) << 30))
                return std::nullopt;
            // The orientation is applied by the decoder: the size is as shown.
            const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
            image = QImage(int(turned ? info.ysize : info.xsize),
                           int(turned ? info.xsize : info.ysize), QImage::Format_RGBA8888);
            if (image.isNull()) return std::nullopt;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t needed = 0;
            if (image.isNull() ||
                JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != size_t(image.sizeInBytes()) ||
                JxlDecoderSetImageOutBuffer(decoder.get(), &format, image.bits(), needed) !=
                    JXL_DEC_SUCCESS)
                return std::nullopt;
            break;
        }
        case JXL_DEC_FULL_IMAGE: // the first frame of an animation is the picture
            return image;
        default: // an error, or input that ends early
            return std::nullopt;
        }
    }
}

#else

std::optional<QImage> ReadJpegXl(const QByteArray&)
{
    return std::nullopt;
}

#endif
