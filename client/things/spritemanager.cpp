/*
 * Opens a sprite file in one of two layouts and decodes single sprites from it for several
 * threads. Loading fills the member fields, and publish() then bundles them into a new Source that
 * readers pick up under a mutex, so a change to those fields reaches readers only after publish().
 * A reader takes the current source, picks a slot by its thread, leases it and decodes through
 * that slot's own file, since seeking moves a position that two readers cannot share. Newer
 * protocol versions bypass all this and get their sprites from g_spriteAppearances.
 */
#include "spritemanager.h"

#include <algorithm>
#include <cstring>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/threadpool.h>
#include <framework/graphics/image.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/threadid.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>

#include "spriteappearances.h"

SpriteManager g_sprites;

namespace {

// From this protocol version the sprites come from the sheets of the appearances catalogue.
constexpr uint16_t FirstSheetProtocolVersion = 1281;
// The smallest JQZ entry: offset, size and an empty name.
constexpr uint32_t MinJqzEntrySize = 4 + 4 + 2;
// Three bytes that the reader skips, then the 16-bit length of the pixel data that follows.
constexpr uint32_t RecordHeaderSize = 3 + 2;

// The pixel data of the record being decoded on this thread.
std::vector<uint8_t>& recordBuffer()
{
    // Reused from record to record to save allocations, so its contents last only until this
    // thread decodes the next one.
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

uint16_t readU16(const uint8_t* bytes)
{
    // Built byte by byte, low byte first, so the address needs no alignment: 0x34 0x12 reads as
    // 0x1234.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// A cut or damaged sprite file is refused when it is loaded rather than failing sprite by sprite
// while drawing: every address of the table, and the whole record at the last of them, must lie in
// the file.
void checkRecordsFit(FileStream& in, const uint32_t tableOffset, const uint32_t count)
{
    // The caller has already checked that the table fits in the file, which bounds this
    // allocation. The product is taken in size_t so that a large count does not wrap at 32 bits.
    std::vector<uint8_t> table(size_t { count } * 4);
    in.seek(tableOffset);
    if (!table.empty() && in.read(table.data(), 1, static_cast<uint32_t>(table.size())) != table.size())
        throw stdext::exception(std::string("read failed"));
    const uint64_t fileSize = in.size();
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &table[size_t { i } * 4];
        // The top byte is widened before its shift; as a plain int, a value of 0x80 or more would
        // be shifted into the sign bit.
        const uint32_t address
            = static_cast<uint32_t>(entry[0] | entry[1] << 8 | entry[2] << 16) | static_cast<uint32_t>(entry[3]) << 24;
        // Address 0 marks a sprite without a record, so it is not a position to check.
        if (address != 0 && uint64_t { address } + RecordHeaderSize > fileSize)
            throw stdext::exception(
                "sprite {} lies at {}, past the end of the file of {} bytes", i + 1, address, fileSize);
        last = std::max(last, address);
    }
    if (last == 0)
        return;
    // Only the length of the furthest record is read here; readRegular checks the others as they
    // are drawn. A last address of 1000 with a length of 200 needs a file of at least 1205 bytes.
    in.seek(last + 3);
    const uint16_t size = in.getU16();
    if (uint64_t { last } + RecordHeaderSize + size > fileSize)
        throw stdext::exception(
            "the record of {} bytes at {} runs past the end of the file of {} bytes", size, last, fileSize);
}

} // namespace

// Owns a slot for one read: a reader that finds it taken reports busy instead of waiting, and the
// slot is given back on every path, also when the read throws.
class SpriteManager::SlotLease
{
public:
    // The exchange marks the slot as used and returns its earlier state in one step, so of two
    // readers arriving together only one sees it free.
    explicit SlotLease(Slot& slot)
        : m_slot(slot)
        , m_taken(slot.state.exchange(Slot::InUse, std::memory_order_acquire) != Slot::InUse)
    { }
    ~SlotLease()
    {
        // Only the lease that took the slot may free it; otherwise a reader turned away would
        // release the slot under the one still reading.
        if (m_taken)
            m_slot.state.store(Slot::Free, std::memory_order_release);
    }
    // A copy would free the slot a second time, perhaps while another reader holds it.
    SlotLease(const SlotLease&) = delete;
    SlotLease& operator=(const SlotLease&) = delete;

    bool taken() const { return m_taken; }

private:
    Slot& m_slot;
    const bool m_taken;
};

// Resets the state of the previous file, then looks for the JQZ file first, so it wins when both
// files exist.
bool SpriteManager::loadSpr(std::string file)
{
    m_signature = 0;
    m_spritesCount = 0;
    m_jqz = false;
    m_loaded = false;
    m_failureLog.clear();

    const std::string jqzPath = ResourceManager::guessFilePath(file, "jqz");
    if (g_resources.fileExists(jqzPath)) {
        m_jqz = true;
        return loadJqzSpr(jqzPath);
    }
    const std::string sprPath = ResourceManager::guessFilePath(file, "spr");
    if (g_resources.fileExists(sprPath))
        return loadRegularSpr(sprPath);
    // The old slots may still be open, but the published count of 0 makes readRegular turn down
    // every id.
    publish();
    g_logger.error("Failed to load sprites from '{}': neither '{}' nor '{}' exists", file, sprPath, jqzPath);
    return false;
}

// Reads the header (signature, sprite count, then one 32-bit address per sprite) and checks the
// table before marking the file as loaded. Any exception on the way publishes a count of 0 and
// returns false.
bool SpriteManager::loadRegularSpr(const std::string& file)
{
    m_path = ResourceManager::guessFilePath(file, "spr");
    m_jqz = false;
    try {
        m_slots = openSlots(m_slots);
        FileStream& in = *m_slots.at(0)->file;
        in.seek(0);
        m_signature = in.getU32();
        // The feature must be set before loading, because the width of the count also moves the
        // table: it starts at byte 8 with a 32-bit count and at byte 6 with a 16-bit one.
        m_spritesCount = g_gameFeatures.getFeature(Qrv::GameSpritesU32) ? in.getU32() : in.getU16();
        m_dataOffset = in.tell();
        // Every address of the table must lie in the file, so that no count can send a reader
        // past it.
        if (static_cast<uint64_t>(m_dataOffset) + uint64_t { 4 } * m_spritesCount > in.size())
            throw stdext::exception("the offset table of {} sprites does not fit in the file", m_spritesCount);
        checkRecordsFit(in, m_dataOffset, m_spritesCount);
    } catch (const std::exception& e) {
        m_spritesCount = 0;
        publish();
        g_logger.error("Failed to load sprites from '{}': {}", m_path, e.what());
        return false;
    }
    m_loaded = true;
    // Published before the script callback, so that a handler asking for a sprite already reads
    // the new file.
    publish();
    g_lua.callGlobalField("g_sprites", "onLoadSpr", m_path);
    return true;
}

// Reads a version byte, a 16-bit sprite count and a 32-bit entry count, then the entries, each
// naming a sprite id and where its image lies. The images themselves are read later, by readJqz.
bool SpriteManager::loadJqzSpr(const std::string& file)
{
    // Drops the entries of the previous file at once, so that an early return or a damaged table
    // does not publish them again.
    m_jqzEntries = std::make_shared<JqzMap>();
    if (g_gameConfig.getSpriteSize() <= 32) {
        publish();
        g_logger.error("Change your sprite size to 64x64 or larger for JQZ support '{}'", file);
        return false;
    }

    m_path = ResourceManager::guessFilePath(file, "jqz");
    m_jqz = true;
    try {
        m_slots = openSlots(m_slots);
        FileStream& in = *m_slots.at(0)->file;
        in.seek(0);
        if (in.getU8() != 1) {
            publish();
            g_logger.error("Invalid JQZ file version - {}", m_path);
            return false;
        }
        m_spritesCount = in.getU16();
        const uint32_t entryCount = in.getU32();

        auto entries = std::make_shared<JqzMap>();
        // The count comes from the file: reserve no more than its bytes can hold.
        entries->reserve(std::min<uint32_t>(entryCount, (in.size() - in.tell()) / MinJqzEntrySize));
        // Entries gather in a local map that replaces the member only when all have been read. If
        // two names give the same id, the later entry wins.
        for (uint32_t i = 0; i < entryCount; ++i) {
            JqzEntry entry;
            entry.offset = in.getU32();
            entry.size = in.getU32();
            entry.name = in.getString();
            if (!stdext::cast(entry.name, entry.spriteId))
                throw stdext::exception("failed to cast '{}' to a sprite id", entry.name);
            (*entries)[static_cast<uint32_t>(entry.spriteId)] = std::move(entry);
        }
        // Entry offsets count from the end of the table, so this position is the base that readJqz
        // adds to them.
        m_dataOffset = in.tell();
        m_jqzEntries = std::move(entries);

        if (m_spritesCount == 0) {
            publish();
            g_logger.error("Failed to load sprites from '{}' - no sprites", m_path);
            return false;
        }
    } catch (const std::exception& e) {
        publish();
        g_logger.error("Failed to load sprites from '{}': {}", m_path, e.what());
        return false;
    }
    m_loaded = true;
    publish();
    g_lua.callGlobalField("g_sprites", "onLoadJQZSpr", m_path);
    return true;
}

// Readers that took the earlier source keep its files open until they finish; later ones find no
// slots and get null.
void SpriteManager::unload()
{
    m_signature = 0;
    m_spritesCount = 0;
    m_slots.clear();
    publish();
}

// Reopens the same path without parsing it again, so the count, offsets and entries stay. If
// opening throws, m_slots has not been assigned yet and the old slots go on serving.
void SpriteManager::reload()
{
    try {
        m_slots = openSlots(m_slots);
    } catch (const std::exception& e) {
        g_logger.error("Failed to reopen sprites from '{}': {}", m_path, e.what());
    }
    publish();
}

// The setting decides how many slots are opened and which one a thread uses, so the files are
// reopened to match. With no path there is nothing to reopen yet.
void SpriteManager::onAsyncTextureChanged()
{
    if (!m_path.empty())
        reload();
}

// Works on a copy of the list and returns it, so a failure halfway leaves the caller's slots as
// they were. The list has one place per pool thread, and at least one.
std::vector<SpriteManager::SlotPtr> SpriteManager::openSlots(const std::vector<SlotPtr>& previous) const
{
    // Readers holding an old record keep it alive until they are done with it; new records are
    // seen by readers only once published.
    std::vector<SlotPtr> slots = previous;
    slots.resize(std::max<size_t>(1, g_threadPool.get_thread_count()));
    const auto open = [this](const bool cached) {
        auto slot = std::make_shared<Slot>();
        slot->file = g_resources.openFile(m_path);
        if (cached)
            slot->file->cache();
        return slot;
    };
    if (asyncTextures()) {
        for (SlotPtr& slot : slots)
            slot = open(false);
    } else {
        // Without asynchronous textures slotIndexForThisThread gives 0 to everyone, so only this
        // slot is opened. The other places may be null, which is why readers test the pointer.
        slots[0] = open(true);
    }
    return slots;
}

// Builds the new source before taking the lock, so readers wait for no more than a pointer swap.
// Call it after changing any of the fields copied here.
void SpriteManager::publish()
{
    auto source = std::make_shared<Source>();
    source->slots = m_slots;
    source->jqzEntries = m_jqzEntries;
    source->spritesCount = m_spritesCount;
    source->dataOffset = m_dataOffset;
    source->jqz = m_jqz;
    const std::lock_guard lock(m_sourceMutex);
    m_source = std::move(source);
}

// The returned pointer keeps its slots and entries alive for the whole read, even if a new source
// is published meanwhile.
SpriteManager::SourcePtr SpriteManager::source() const
{
    const std::lock_guard lock(m_sourceMutex);
    return m_source;
}

size_t SpriteManager::getSlotCount() const
{
    return m_slots.size();
}

SpriteManager::SlotPtr SpriteManager::getSlot(const size_t index) const
{
    const SourcePtr current = source();
    return index < current->slots.size() ? current->slots[index] : nullptr;
}

const SpriteManager::JqzMap& SpriteManager::getJqzEntries() const
{
    static const JqzMap empty;
    // The reference into the member map is good only until the next load replaces that map.
    return m_jqzEntries ? *m_jqzEntries : empty;
}

size_t SpriteManager::slotIndexForThisThread() const
{
    // A negative thread id would become a huge index once cast, so it is raised to 0 first.
    return asyncTextures() ? static_cast<size_t>(std::max<int16_t>(0, stdext::getThreadId())) : 0;
}

bool SpriteManager::isUsingSheets()
{
    return g_gameFeatures.getProtocolVersion() >= FirstSheetProtocolVersion
        && !g_gameFeatures.getFeature(Qrv::GameLoadSprInsteadProtobuf);
}

// A null image with busy set means that another thread holds the slot and a later try may succeed;
// null without it means there is no image to give. Both flags are only ever set to true here, so
// the caller must clear them first. The empty flag is filled for regular files alone.
ImagePtr SpriteManager::getSpriteImage(const int id, bool& busy, bool* empty)
{
    if (isUsingSheets())
        return g_spriteAppearances.getSpriteImage(id, busy);

    const SourcePtr current = source();
    if (current->slots.empty())
        return nullptr;
    // The modulo keeps thread ids beyond the list in range: with 8 slots, thread 9 uses slot 1.
    // Threads that meet on a slot this way are kept apart by the lease.
    const SlotPtr& slot = current->slots[slotIndexForThisThread() % current->slots.size()];
    if (!slot || !slot->file)
        return nullptr;
    // Held until the function returns, so it covers the seek, the read and the decoding below.
    const SlotLease lease(*slot);
    if (!lease.taken()) {
        busy = true;
        return nullptr;
    }
    return current->jqz ? readJqz(*current, *slot, id) : readRegular(*current, *slot, id, empty);
}

// Reads through a slot the caller names. A slot in use gives null just as a missing sprite does,
// since there is no busy flag to tell them apart.
ImagePtr SpriteManager::getRegularSpriteImage(const int id, const size_t slotIndex)
{
    const SourcePtr current = source();
    if (slotIndex >= current->slots.size() || !current->slots[slotIndex])
        return nullptr;
    Slot& slot = *current->slots[slotIndex];
    const SlotLease lease(slot);
    return lease.taken() ? readRegular(*current, slot, id) : nullptr;
}

ImagePtr SpriteManager::getJqzSpriteImage(const int id, const size_t slotIndex)
{
    const SourcePtr current = source();
    if (slotIndex >= current->slots.size() || !current->slots[slotIndex])
        return nullptr;
    Slot& slot = *current->slots[slotIndex];
    const SlotLease lease(slot);
    return lease.taken() ? readJqz(*current, slot, id) : nullptr;
}

ImagePtr SpriteManager::readJqz(const Source& source, Slot& slot, const int id) const
{
    if (!source.jqzEntries || !slot.file)
        return nullptr;
    // The keys were cast from the parsed id in the same way, so the lookup matches them.
    const auto found = source.jqzEntries->find(static_cast<uint32_t>(id));
    if (found == source.jqzEntries->end())
        return nullptr;
    const JqzEntry& entry = found->second;

    try {
        FileStream& in = *slot.file;
        // Added in 64 bits, because the sum of two 32-bit values from the file could wrap and slip
        // past the check below.
        const uint64_t start = uint64_t { source.dataOffset } + entry.offset;
        // The size comes from the file: check it against the file before allocating for it.
        if (start + entry.size > in.size())
            throw stdext::exception(
                "entry '{}' of {} bytes at {} lies past the end of the file", entry.name, entry.size, start);
        in.seek(static_cast<uint32_t>(start));
        std::vector<uint8_t>& bytes = recordBuffer();
        bytes.resize(entry.size);
        if (entry.size > 0 && in.read(bytes.data(), 1, entry.size) != entry.size)
            throw stdext::exception(std::string("read failed"));
        return Image::loadFromMemory(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), entry.name);
    } catch (const std::exception& e) {
        m_failureLog.log(
            fmt::format("read {}", id), "Failed to read sprite id {} from '{}': {}", id, slot.file->name(), e.what());
        return nullptr;
    }
}

// Looks up the record's address, copies the record into this thread's buffer, then unpacks its
// runs into a square RGBA image. Ids start at 1. File errors are logged and give null, while a
// record that ends early still gives an image whose remainder is transparent.
ImagePtr SpriteManager::readRegular(const Source& source, Slot& slot, const int id, bool* empty) const
{
    if (id <= 0 || static_cast<uint32_t>(id) > source.spritesCount || !slot.file)
        return nullptr;

    uint32_t size = 0;
    std::vector<uint8_t>& data = recordBuffer();
    try {
        FileStream& in = *slot.file;
        // With the table at byte 6, id 3 has its address at 6 + 4 * 2 = 14.
        in.seek(source.dataOffset + 4 * (static_cast<uint32_t>(id) - 1));
        const uint32_t address = in.getU32();
        // A sprite without a record is a normal case: it is reported through the flag and not
        // logged.
        if (address == 0) {
            if (empty)
                *empty = true;
            return nullptr;
        }
        if (uint64_t { address } + RecordHeaderSize > in.size())
            throw stdext::exception("record address {} lies past the end of the file", address);
        in.seek(address);
        in.skip(3);
        size = in.getU16();
        if (uint64_t { address } + RecordHeaderSize + size > in.size())
            throw stdext::exception("record of {} bytes at {} lies past the end of the file", size, address);
        data.resize(size);
        if (size > 0 && in.read(data.data(), 1, size) != size)
            throw stdext::exception(std::string("read failed"));
    } catch (const std::exception& e) {
        m_failureLog.log(
            fmt::format("read {}", id), "Failed to read sprite id {} from '{}': {}", id, slot.file->name(), e.what());
        return nullptr;
    }

    const int spriteSize = g_gameConfig.getSpriteSize();
    auto image = std::make_shared<Image>(Size(spriteSize, spriteSize), 4);
    uint8_t* const pixels = image->getPixelData();
    // In bytes: a sprite size of 32 gives 32 * 32 * 4 = 4096.
    const uint32_t total = static_cast<uint32_t>(spriteSize) * spriteSize * 4;
    const uint32_t bpp = g_gameFeatures.getFeature(Qrv::GameSpritesAlphaChannel) ? 4 : 3;

    uint32_t read = 0;
    uint32_t write = 0;
    uint32_t transparent = 0;
    bool translucent = false;
    // A run starts with four bytes, two 16-bit counts, so a shorter record holds none and the
    // picture stays transparent.
    if (size >= 4 && total != 0) {
        while (true) {
            const uint32_t transparentRun = readU16(&data[read]);
            // A transparent run that would leave the picture ends the decoding: at byte 4000 of
            // 4096, a run of 30 pixels would reach 4120.
            if (write + 4 * transparentRun > total)
                break;
            const uint32_t coloured = readU16(&data[read + 2]);
            std::memset(pixels + write, 0, 4 * transparentRun);
            write += 4 * transparentRun;
            transparent += transparentRun;

            const uint32_t count = std::min(coloured, MaxRunPixels);
            // The pixels of the run must lie within the record; a run cut short is left out whole.
            if (read + 4 + bpp * count > size)
                break;
            const uint8_t* source = &data[read + 4];
            // Also stops at the end of the picture, so a coloured run that is too long is clipped
            // and not refused.
            for (uint32_t i = 0; i < count && write + 4 <= total; ++i, source += bpp) {
                pixels[write] = source[0];
                pixels[write + 1] = source[1];
                pixels[write + 2] = source[2];
                const uint8_t alpha = bpp == 4 ? source[3] : 255;
                pixels[write + 3] = alpha;
                translucent = translucent || alpha != 255;
                write += 4;
            }
            // Moves past the counts and the pixels. With 3 bytes per pixel, a first run of 2
            // transparent and 3 coloured pixels leaves read at 13 and write at 20.
            read += 4 + bpp * count;
            if (read + 4 > size || write >= total)
                break;
        }
    }
    // Clears whatever the runs did not reach and counts it as transparent, so a record without
    // runs counts every pixel.
    if (write < total) {
        std::memset(pixels + write, 0, total - write);
        transparent += (total - write) / 4;
    }
    // A few clear pixels alone do not set the flag, but a single coloured pixel with alpha below
    // 255 does.
    image->setTransparentPixel(transparent >= TransparentPixelsForFlag || translucent);
    return image;
}
