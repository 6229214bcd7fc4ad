// JPEG XL through libjxl, where the build found it.

#include "Picture.h"

#ifdef DORVANE_HAVE_JXL

#include <QLibrary>
#include <jxl/decode.h>
#include <memory>

namespace
{

// libjxl is loaded the first time a JPEG XL picture is met. Linked to the program, it and the
// libraries it brings would be loaded and relocated at every start, and one of them times its
// clock as it loads: a few milliseconds of each refresh, for a format few wallpapers are in.
struct TJxlDecoderApi {
    decltype(&JxlDecoderCreate) Create = nullptr;
    decltype(&JxlDecoderDestroy) Destroy = nullptr;
    decltype(&JxlDecoderSubscribeEvents) SubscribeEvents = nullptr;
    decltype(&JxlDecoderSetInput) SetInput = nullptr;
    decltype(&JxlDecoderCloseInput) CloseInput = nullptr;
    decltype(&JxlDecoderProcessInput) ProcessInput = nullptr;
    decltype(&JxlDecoderGetBasicInfo) GetBasicInfo = nullptr;
    decltype(&JxlDecoderImageOutBufferSize) ImageOutBufferSize = nullptr;
    decltype(&JxlDecoderSetImageOutBuffer) SetImageOutBuffer = nullptr;
};

// The decoder's functions; nullptr where the library is not installed.
const TJxlDecoderApi* JxlDecoderApi()
{
    static const std::optional<TJxlDecoderApi> loaded = []() -> std::optional<TJxlDecoderApi> {
        QLibrary library(QStringLiteral(DORVANE_JXL_LIBRARY)); // stays loaded
        if (!library.load()) return std::nullopt;
        TJxlDecoderApi api;
        bool complete = true;
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            complete = complete && function != nullptr;
        };
        resolve(api.Create, "JxlDecoderCreate");
        resolve(api.Destroy, "JxlDecoderDestroy");
        resolve(api.SubscribeEvents, "JxlDecoderSubscribeEvents");
        resolve(api.SetInput, "JxlDecoderSetInput");
        resolve(api.CloseInput, "JxlDecoderCloseInput");
        resolve(api.ProcessInput, "JxlDecoderProcessInput");
        resolve(api.GetBasicInfo, "JxlDecoderGetBasicInfo");
        resolve(api.ImageOutBufferSize, "JxlDecoderImageOutBufferSize");
        resolve(api.SetImageOutBuffer, "JxlDecoderSetImageOutBuffer");
        if (!complete) return std::nullopt;
        return api;
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace

std::optional<QImage> ReadJpegXl(const QByteArray& bytes)
{
    const TJxlDecoderApi* jxl = JxlDecoderApi();
    if (!jxl) return std::nullopt;
    const std::unique_ptr<JxlDecoder, decltype(jxl->Destroy)> decoder(jxl->Create(nullptr),
                                                                      jxl->Destroy);
    if (!decoder ||
        jxl->SubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        jxl->SetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                      size_t(bytes.size())) != JXL_DEC_SUCCESS)
        return std::nullopt;
    jxl->CloseInput(decoder.get());
    const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage image;
    for (;;) {
        switch (jxl->ProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (jxl->GetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return std::nullopt;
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
                jxl->ImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != size_t(image.sizeInBytes()) ||
                jxl->SetImageOutBuffer(decoder.get(), &format, image.bits(), needed) !=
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

bool JpegXlReadable()
{
    return JxlDecoderApi() != nullptr;
}

#else

std::optional<QImage> ReadJpegXl(const QByteArray&)
{
    return std::nullopt;
}

bool JpegXlReadable()
{
    return false;
}

#endif
