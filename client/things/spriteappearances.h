// The sprite sheets of the newer game data: 384 x 384 pictures packed with LZMA, each holding a run
// of consecutive sprite ids in a grid. A sheet is decoded the first time one of its sprites is
// wanted and then serves every sprite cut from it. The global g_spriteAppearances; the sheet list is
// replaced on the logic thread while the logic thread and pool workers cut sprites.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <framework/graphics/declarations.h>
#include <framework/util/size.h>

#include "declarations.h"

class SpriteSheet
{
public:
    static constexpr int SheetSide = 384;
    static constexpr int SheetBytes = SheetSide * SheetSide * 4;
    // Sprite sizes by sprite type; a type outside the table is read as type 0.
    static constexpr int SpriteTypeCount = 36;

    enum LoadState : int32_t
    {
        NotLoaded = 0,
        Loading = 1,
        Loaded = 2,
    };

    SpriteSheet(int32_t firstId, int32_t lastId, int32_t spriteType, std::string file);

    int32_t getFirstId() const { return m_firstId; }
    int32_t getLastId() const { return m_lastId; }
    int32_t getSpriteType() const { return m_spriteType; }
    const std::string& getFile() const { return m_file; }
    Size getSpriteSize() const { return spriteSizeOf(m_spriteType); }
    int getSpritesPerSheet() const { return spritesPerSheetOf(m_spriteType); }
    int32_t getLoadState() const { return m_loadState.load(std::memory_order_acquire); }
    // The decoded pixels (red, green, blue, alpha, top row first), or null while not loaded.
    const uint8_t* getPixels() const { return getLoadState() == Loaded ? m_pixels.get() : nullptr; }

    static Size spriteSizeOf(int32_t spriteType);
    static int spritesPerSheetOf(int32_t spriteType);

private:
    friend class SpriteAppearances;

    int32_t m_firstId;
    int32_t m_lastId;
    int32_t m_spriteType;
    std::atomic<int32_t> m_loadState { NotLoaded };
    // Written only by the thread that took the load, and published by storing Loaded.
    std::unique_ptr<uint8_t[]> m_pixels;
    std::string m_file;
};

using SpriteSheetPtr = std::shared_ptr<SpriteSheet>;

class SpriteAppearances
{
public:
    // Registered sheets and the folder their file names are relative to, replaced as a whole.
    struct Registry
    {
        std::string path;
        std::vector<SpriteSheetPtr> sheets;
        int32_t spritesCount { 0 };
    };

    void init();
    void terminate();

    // Publishes a new set of sheets (in registration order) read from one folder; the sprite count
    // becomes the largest last id + 1. Readers still holding the old set finish with it.
    void setSheets(std::string path, std::vector<SpriteSheetPtr> sheets);
    // Appends one sheet to the current set; the logic thread's registration of a single sheet.
    void addSpriteSheet(const SpriteSheetPtr& sheet);

    // Puts back a set of sheets taken from getRegistry, pixels and all.
    void restoreRegistry(std::shared_ptr<const Registry> registry);

    int32_t getSpritesCount() const;
    std::string getPath() const;
    std::shared_ptr<const Registry> getRegistry() const;

    // Decodes the sheet's file unless its pixels are there; true when they are.
    bool loadSpriteSheet(const SpriteSheetPtr& sheet);
    // The first sheet holding the id; with load set, none when it cannot be loaded (busy set when
    // another thread is loading it right now).
    SpriteSheetPtr getSheetBySpriteId(int id, bool load, bool* busy = nullptr);
    // The sprite cut from its sheet, or null; busy is set when another thread is loading the sheet.
    ImagePtr getSpriteImage(int id, bool& busy);

    // Script helpers; nothing is written when there is no such sprite or sheet. Throw the PNG
    // writer's error.
    void saveSpriteToFile(int id, const std::string& file);
    void saveSheetToFileBySprite(int id, const std::string& file);

private:
    void decodeSheet(const std::string& path, SpriteSheet& sheet);

    mutable std::mutex m_registryMutex;
    std::shared_ptr<const Registry> m_registry { std::make_shared<Registry>() };
};

extern SpriteAppearances g_spriteAppearances;
