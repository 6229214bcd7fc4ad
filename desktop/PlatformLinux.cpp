#include "Desktop.h"

namespace {

class TLinuxKey : public TRegIniFile {
public:
    std::optional<std::string> ReadRaw(const std::string&) override { return std::nullopt; }
    bool WriteRaw(const std::string&, const std::string&) override { return false; }
};

class TLinuxDesktop : public TDesktopPlatform {
public:
    std::unique_ptr<TRegIniFile> OpenKey() override { return std::make_unique<TLinuxKey>(); }
    std::optional<std::string> CurrentWallpaper() override { return std::nullopt; }
    void SetDesktopWallpaper(const std::string&) override {}
    std::uint32_t DesktopColor() override { return 0; }
    TScreenSize PrimaryScreenSize() override { return {1024, 768}; }
};

} // namespace

std::unique_ptr<TDesktopPlatform> CreateDesktopPlatform()
{
    return std::make_unique<TLinuxDesktop>();
}
