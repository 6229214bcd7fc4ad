#pragma once
// A headless stand-in for the desktop: settings in memory with every write recorded in order,
// a fixed screen, and a wallpaper setter that only records.

#include "Desktop.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TFakeStore {
    std::map<std::string, std::string> Values;
    std::vector<std::pair<std::string, std::string>> Writes;
    bool RefuseWrites = false; // as a settings file that cannot be written

    std::vector<std::string> WrittenNames() const
    {
        std::vector<std::string> names;
        for (const auto& w : Writes)
            names.push_back(w.first);
        return names;
    }
};

class TFakeKey : public TRegIniFile
{
public:
    explicit TFakeKey(TFakeStore& store) : FStore(store) {}
    std::optional<std::string> ReadRaw(const std::string& name) override
    {
        const auto it = FStore.Values.find(name);
        if (it == FStore.Values.end()) return std::nullopt;
        return it->second;
    }
    bool WriteRaw(const std::string& name, const std::string& value) override
    {
        if (FStore.RefuseWrites) return false;
        FStore.Values[name] = value;
        FStore.Writes.emplace_back(name, value);
        return true;
    }

private:
    TFakeStore& FStore;
};

class TFakePlatform : public TDesktopPlatform
{
public:
    TFakeStore Store;
    TScreenSize Screen{1280, 1024};
    std::uint32_t Desktop = 0x403020; // blue 0x40, green 0x30, red 0x20
    std::vector<std::string> WallpapersSet;
    bool Refuse = false;             // the desktop does not take the picture
    std::optional<TScreenRect> Area; // the work area, where panels leave part of the screen
    std::optional<std::string> Dark; // the picture of the desktop's dark style, where it has one

    std::unique_ptr<TRegIniFile> OpenKey() override { return std::make_unique<TFakeKey>(Store); }
    std::optional<std::string> CurrentWallpaper() override { return std::nullopt; }
    std::optional<std::string> CurrentDarkWallpaper() override { return Dark; }
    void SetDesktopWallpaper(const std::string& path) override
    {
        WallpapersSet.push_back(path);
        FWallpaperFailed = Refuse;
        if (Refuse) NotifyFailure("The wallpaper was not set: refused");
    }
    std::uint32_t DesktopColor() override { return Desktop; }
    TScreenSize PrimaryScreenSize() override { return Screen; }
    std::optional<TScreenRect> WorkArea() override { return Area; }
};
