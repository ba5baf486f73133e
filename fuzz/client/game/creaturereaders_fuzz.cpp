// Reads the input with the creature reader and the records it shares with the creature messages, at
// one of the stand-in's profiles (the first byte picks it, the second the reader): a server message of
// creature messages, a creature record after its marker, an outfit, an icon list, a paperdoll
// description or a character inspection. A creature, an attached effect and a paperdoll of the ids the
// messages name are known, so that the paths that change them run too. Nothing may crash, hang or
// leak; the readers' own errors end the input as they end a message.
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/objects/attachedeffectmanager.h>
#include <client/objects/creature.h>
#include <client/objects/paperdollmanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "worldfuzz.h"

namespace {

constexpr uint32_t KnownCreature = 0x40000001;

void read(const ProtocolGamePtr& protocol, const InputMessagePtr& message, const uint8_t reader)
{
    switch (reader % 6) {
        case 0:
            protocol->dispatchServerMessage(message);
            return;
        case 1:
            protocol->getCreature(message, message->getU16());
            return;
        case 2:
            protocol->getOutfit(message, (reader & 0x10) != 0);
            return;
        case 3:
            protocol->addCreatureIcon(message, KnownCreature);
            return;
        case 4:
            protocol->getPaperdoll(message);
            return;
        default:
            protocol->getInspectionRecord(message, message->getU8(), KnownCreature);
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    worldfuzz::startOnce();
    if (size < 3 || size > InputMessage::BufferSize - 16)
        return 0;

    worldfuzz::useProfile(data[0]);
    const auto creature = std::make_shared<Monster>();
    creature->setId(KnownCreature);
    g_map.addCreature(creature);
    g_attachedEffects.registerByThing(1, "fuzz", 1, ThingCategoryEffect);
    g_paperdolls.registerPaperdoll(1, 1);

    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();
    message->reset();
    message->setHeaderSize(0);
    message->fillBuffer(data + 2, static_cast<uint32_t>(size - 2));
    try {
        read(protocol, message, data[1]);
    } catch (const stdext::exception&) { }

    creature->clearPaperdolls();
    g_paperdolls.clear();
    g_attachedEffects.clear();
    g_map.clean();
    g_dispatcher.poll();
    g_lua.collectGarbage();
    return 0;
}
