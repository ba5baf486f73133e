// The session's VIP list, kept from the server's VIP messages and edited by the scripts through
// requests, and the session's side of the outfit window and the modal dialogs. Logic thread only.
#include <client/core/luavaluecasts.h>
#include <client/objects/attachedeffect.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <client/things/thingluavaluecasts.h>

#include "game.h"
#include "protocolgame.h"

int push_luavalue(const VipEntry& entry)
{
    g_lua.createTable(6, 0);
    int index = 1;
    const auto add = [&index](const auto& value) {
        push_luavalue(value);
        g_lua.rawSeti(index++);
    };
    add(entry.name);
    add(entry.status);
    add(entry.description);
    add(entry.iconId);
    add(entry.notifyLogin);
    add(entry.groupIds);
    return 1;
}

void Game::processAddVip(const uint32_t id, const std::string& name, const uint32_t status,
    const std::string& description, const uint32_t iconId, const bool notifyLogin, const std::vector<uint8_t>& groupIds)
{
    m_vips[id] = VipEntry { name, status, description, iconId, notifyLogin, groupIds };
    g_lua.callGlobalField("g_game", "onAddVip", id, name, status, description, iconId, notifyLogin, groupIds);
}

void Game::processVipStateChange(const uint32_t id, const uint32_t status)
{
    VipEntry& entry = m_vips[id];
    entry.status = status;
    // A copy: a handler may edit or remove the entry while the event runs.
    const std::vector<uint8_t> groupIds = entry.groupIds;
    g_lua.callGlobalField("g_game", "onVipStateChange", id, status, groupIds);
}

void Game::processVipGroupChange(const std::vector<VipGroup>& groups, const uint8_t groupsLeft)
{
    g_lua.callGlobalField("g_game", "onVipGroupChange", groups, groupsLeft);
}

void Game::addVip(const std::string& name)
{
    ProtocolGame* const protocol = actionProtocol();
    if (protocol && !name.empty())
        protocol->sendAddVip(name);
}

void Game::removeVip(const uint32_t id)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || m_vips.erase(id) == 0)
        return;
    protocol->sendRemoveVip(id);
}

void Game::editVip(const uint32_t id, const std::string& description, const uint32_t iconId, const bool notifyLogin,
    const std::vector<uint8_t>& groupIds)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    const auto found = m_vips.find(id);
    if (found == m_vips.end())
        return;
    VipEntry& entry = found->second;
    entry.description = description;
    entry.iconId = iconId;
    entry.notifyLogin = notifyLogin;
    entry.groupIds = groupIds;
    // Servers without descriptions keep no edits; those without groups get none.
    if (getFeature(Qrv::GameAdditionalVipInfo))
        protocol->sendEditVip(
            id, description, iconId, notifyLogin, getFeature(Qrv::GameVipGroups) ? groupIds : std::vector<uint8_t>());
}

void Game::editVipGroups(const Qrv::GroupsEditInfoType_t action, const uint8_t groupId, const std::string& name)
{
    if (ProtocolGame* const protocol = actionProtocol())
        protocol->sendEditVipGroups(action, groupId, name);
}

namespace {

// A creature for the outfit window to show: facing south in the outfit.
CreaturePtr makePreviewCreature(const Outfit& outfit)
{
    const auto creature = std::make_shared<Creature>();
    creature->setDirection(Qrv::South);
    // Look type 0 is no mount: the creature stays without a look rather than asking for a type 0.
    if (outfit.getCategory() != ThingCategoryCreature || outfit.getId() != 0)
        creature->setOutfit(outfit);
    return creature;
}

} // namespace

void Game::processOpenOutfitWindow(const Outfit& current, const std::vector<OutfitWindowEntry>& outfits,
    const std::vector<OutfitWindowItem>& mounts, const std::vector<OutfitWindowItem>& familiars,
    const std::array<std::vector<OutfitWindowStyle>, 4>& styles)
{
    const CreaturePtr creature = makePreviewCreature(current);
    if (m_localPlayer) {
        // A copy of the list: attaching may run scripts.
        const std::vector<AttachedEffectPtr> effects = m_localPlayer->getAttachedEffects();
        for (const AttachedEffectPtr& effect : effects)
            creature->attachEffect(effect->clone());
    }
    CreaturePtr mountCreature;
    if (getFeature(Qrv::GamePlayerMounts)) {
        Outfit mountOutfit;
        mountOutfit.setCategory(ThingCategoryCreature);
        mountOutfit.setId(current.getMount());
        mountCreature = makePreviewCreature(mountOutfit);
    }
    g_lua.callGlobalField("g_game", "onOpenOutfitWindow", creature, outfits, mountCreature, mounts, familiars,
        styles[0], styles[1], styles[2], styles[3]);
}

void Game::processModalDialog(const uint32_t id, const std::string& title, const std::string& message,
    const std::vector<DialogEntry>& buttons, const uint8_t enterButton, const uint8_t escapeButton,
    const std::vector<DialogEntry>& choices, const bool priority)
{
    g_lua.callGlobalField(
        "g_game", "onModalDialog", id, title, message, buttons, enterButton, escapeButton, choices, priority);
}
