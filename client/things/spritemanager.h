// The sprite source of the classic game data: the run-length coded sprite file or its JQZ
// container of image files, read through one handle per pool worker so sprites decode in
// parallel. From protocol 1281 (unless sprites are forced from the file) requests go to the sprite
// sheets. The global g_sprites; loaders run on the logic thread, readers on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <framework/core/declarations.h>
#include <framework/core/repeatedlog.h>
#include <framework/graphics/declarations.h>

class SpriteManager
{
public:
    // Whether textures are prepared on the thread pool; the application registers the real setting.
    using AsyncTextureCheck = std::function<bool()>;

    struct JqzEntry
    {
        std::string name;
        uint32_t offset { 0 }; // from the data base offset
        uint32_t size { 0 };
        int32_t spriteId { 0 };
    };

    // One reader at a time owns a slot through its use state.
    struct Slot
    {
        enum UseState : int32_t
        {
            Fresh = 0,
            InUse = 1,
            Free = 2,
        };
        FileStreamPtr file;
        std::atomic<int32_t> state { Fresh };
    };
    using SlotPtr = std::shared_ptr<Slot>;
    using JqzMap = absl::flat_hash_map<uint32_t, JqzEntry>;

    // Coloured pixels of one run that a reader copies at most.
    static constexpr uint32_t MaxRunPixels = 4096;
    // Pixels of alpha 0 from which a sprite is flagged transparent.
    static constexpr uint32_t TransparentPixelsForFlag = 5;

    void init() { }
    void terminate() { unload(); }

    // Loads "<file>.jqz" when it exists, else "<file>.spr"; false, with the reason logged, when
    // neither does or the file is refused.
    bool loadSpr(std::string file);
    bool loadRegularSpr(const std::string& file);
    bool loadJqzSpr(const std::string& file);
    void unload();
    // Reopens the handle slots of the current path, as the asynchronous-texture setting asks.
    void reload();
    // The hook of a changed asynchronous-texture setting.
    void onAsyncTextureChanged();
    void setAsyncTextureCheck(AsyncTextureCheck check) { m_asyncTextureCheck = std::move(check); }
    // Whether textures are prepared on the thread pool, as the application's setting says.
    bool isLoadingAsyncTexture() const { return asyncTextures(); }
    // Whether sprites come from the sprite sheets (from protocol 1281, unless the game data asks
    // for the sprite file) rather than from the sprite file.
    static bool isUsingSheets();

    bool isLoaded() const { return m_loaded; }
    bool isJqz() const { return m_jqz; }
    uint32_t getSprSignature() const { return m_signature; }
    int getSpritesCount() const { return static_cast<int>(m_spritesCount); }
    const std::string& getPath() const { return m_path; }
    const JqzMap& getJqzEntries() const;
    size_t getSlotCount() const;
    // The handle slot readers currently use at an index, or null.
    SlotPtr getSlot(size_t index) const;

    // The sprite, or null; busy is set when its handle (or sheet) is in use by another thread at
    // this moment and the caller should ask again later. empty, when given, is set for a sprite the
    // file lists as empty (address 0), which has no image but is no failure either.
    ImagePtr getSpriteImage(int id, bool& busy, bool* empty = nullptr);
    ImagePtr getRegularSpriteImage(int id, size_t slot);
    ImagePtr getJqzSpriteImage(int id, size_t slot);

    // The slot a reader on the calling thread uses.
    size_t slotIndexForThisThread() const;

    // Where a sprite that cannot be read or drawn is reported: once per sprite id and reason, then
    // as a count, since every frame asks for it again. A new load forgets what was reported.
    RepeatedLog& failureLog() const { return m_failureLog; }

private:
    // What readers see of the current source, replaced whole by the loaders on the logic thread.
    struct Source
    {
        std::vector<SlotPtr> slots;
        std::shared_ptr<const JqzMap> jqzEntries;
        uint32_t spritesCount { 0 };
        uint32_t dataOffset { 0 };
        bool jqz { false };
    };
    using SourcePtr = std::shared_ptr<const Source>;

    bool asyncTextures() const { return m_asyncTextureCheck && m_asyncTextureCheck(); }
    std::vector<SlotPtr> openSlots(const std::vector<SlotPtr>& previous) const;
    void publish();
    SourcePtr source() const;
    // Takes the slot for one read and gives it back on every path.
    class SlotLease;
    ImagePtr readRegular(const Source& source, Slot& slot, int id, bool* empty = nullptr) const;
    ImagePtr readJqz(const Source& source, Slot& slot, int id) const;

    std::string m_path;
    bool m_jqz { false };
    bool m_loaded { false };
    uint32_t m_signature { 0 };
    uint32_t m_spritesCount { 0 };
    uint32_t m_dataOffset { 0 };
    std::vector<SlotPtr> m_slots;
    std::shared_ptr<const JqzMap> m_jqzEntries;
    AsyncTextureCheck m_asyncTextureCheck;
    mutable RepeatedLog m_failureLog { Fw::LogError };

    mutable std::mutex m_sourceMutex;
    SourcePtr m_source { std::make_shared<Source>() };
};

extern SpriteManager g_sprites;
