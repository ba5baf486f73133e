"""The tables compare.py works from: how the client's reading of a server message shows (the event of
g_game its fields reach, or the state a Lua expression reads back), the requests scripts make with the
messages they must send, the client's names of messages where they are worded otherwise than the
reference's, and the known disagreements."""
from __future__ import annotations

import fnmatch

# By the reference's message name, for the messages whose fields the reference raises no event with:
#   "event": the event of g_game the client raises, "args": for each of its arguments the reference's
#   field (a dotted path) or None where the argument carries nothing of the body;
#   "state": reference field -> a Lua expression that reads it back after the body, with {field} for
#   a reference field that picks the object; or (expression, how the client keeps the wire's value at the
#   profile).
#   "events": a list of (event, args[, whether the message's fields raise it]) where one message raises
#   several, or one only with some of its fields. A field path of "" is the whole
#   message; an event whose fields the reference has not at the profile is not looked for there.
SERVER: dict[str, dict] = {
    "party_analyzer": {"event": "onPartyAnalyzer",
                       "args": ["session_start", "leader_id", "price_type", "members", "names"]},
    "map_description": {"event": "onTeleport", "args": [None, "position", None],
                        "state": {"tiles[0].things[0].item_id":
                                  "g_map.getTile({tiles[0].position}):getThings()[1]:getId()",
                                  "tiles[0].position": "g_map.getTile({tiles[0].position}):getPosition()"}},
    "bosstiary_info": {"event": "onParseSendBosstiary", "args": ["entries"]},
    "inspection_list": {"events": [("onParseItemDetail", [""], lambda f: not f.get("is_player"))]},
    "player_goods": {"event": "onPlayerGoods", "args": [None, "entries"]},
    "open_forge": {"event": "onOpenForge", "args": [""]},
    "bless_dialog": {"event": "onUpdateBlessDialog", "args": [""]},
    "player_modes": {"events": [("onFightModeChange", ["fight_mode"]), ("onChaseModeChange", ["chase_mode"]),
                                ("onSafeFightChange", ["safe_fight"]), ("onPVPModeChange", ["pvp_mode"])]},
    "highscores": {"event": "onProcessHighscores", "args": ["a", "b", "m", "d", "f", "g", "h", "i", "j", "k"]},
    "cyclopedia_tracker": {"event": "onParseCyclopediaTracker", "args": ["value", "entries"]},
    "weapon_proficiency": {"event": "onWeaponProficiency", "args": ["item_id", "experience", "perks", None]},
    "open_outfit_window": {"event": "onOpenOutfitWindow",
                           "args": [None, "outfits", None, "mounts", "familiars", "wings", "auras", "effects",
                                    "shaders"]},
    "bestiary_races": {"event": "onParseBestiaryRaces", "args": ["races"]},
    "bestiary_overview": {"event": "onParseBestiaryOverview", "args": ["class_name", None, "last_value"]},
    "daily_reward": {"event": "onDailyReward", "args": [""]},
    "market_detail": {"event": "onMarketDetail", "args": ["item_id", "descriptions"]},
    "store_offers": {"events": [("onParseStoreCreateProducts", [""], lambda f: f["category_name"] != "Home"),
                               ("onParseStoreCreateHome", [""], lambda f: f["category_name"] == "Home")]},
    "world_light": {"event": "onWorldLightChange", "args": [""]},
    "update_tile": {"state": {"tile.things[0].item_id": "g_map.getTile({position}):getThings()[1]:getId()"}},
    "creature_move": {"state": {"new_position": "g_map.getCreatureById({thing.creature_id}):getPosition()"}},
    "open_container": {"state": {"name": "g_game.getContainer({container_id}):getName()",
                                 "capacity": "g_game.getContainer({container_id}):getCapacity()",
                                 "items[0].item_id": "g_game.getContainer({container_id}):getItem(0):getId()",
                                 "items[0].count": "g_game.getContainer({container_id}):getItem(0):getCount()",
                                 "items[2].item_id": "g_game.getContainer({container_id}):getItem(2):getId()"}},
    "container_add_item": {"state": {"item.item_id": "g_game.getContainer({container_id}):getItem({slot}):getId()"}},
    "creature_type": {"state": {"type": "g_map.getCreatureById({creature_id}):getType()"}},
    # The player's values as the client keeps them: free capacity in hundredths from 773, percents in
    # hundredths from 1281 (the level percent with feature 131).
    "player_stats": {"state": {"health": "player:getHealth()", "max_health": "player:getMaxHealth()",
                               "free_capacity": ("player:getFreeCapacity()",
                                                 lambda v, p: v // 100 if p.version >= 773 else v),
                               "experience": "player:getExperience()", "level": "player:getLevel()",
                               "level_percent": ("player:getLevelPercent()",
                                                 lambda v, p: v // 100 if p.has(131) else v),
                               "mana": "player:getMana()", "max_mana": "player:getMaxMana()",
                               "magic_level": "player:getMagicLevel()", "soul": "player:getSoul()",
                               "stamina": "player:getStamina()"}},
    "player_skills": {"state": {"skills[0].level": "player:getSkillLevel({skills[0].skill})",
                                "skills[0].base_level": "player:getSkillBaseLevel({skills[0].skill})",
                                "skills[0].percent": ("player:getSkillLevelPercent({skills[0].skill})",
                                                      lambda v, p: v // 100 if p.version >= 1281 else v),
                                "skills[6].level": "player:getSkillLevel({skills[6].skill})"}},
    "player_state": {"state": {"states": "player:getStates()"}},
    "map_move_north": {"state": {"tiles[0].things[0].item_id":
                               "g_map.getTile({tiles[0].position}):getThings()[1]:getId()"}},
    "map_move_east": {"state": {"tiles[0].things[0].item_id":
                               "g_map.getTile({tiles[0].position}):getThings()[1]:getId()"}},
    "map_move_south": {"state": {"tiles[0].things[0].item_id":
                               "g_map.getTile({tiles[0].position}):getThings()[1]:getId()"}},
    "map_move_west": {"state": {"tiles[0].things[0].item_id":
                               "g_map.getTile({tiles[0].position}):getThings()[1]:getId()"}},
    "floor_description": {"state": {"tiles[0].things[0].item_id":
                                    "g_map.getTile({tiles[0].position}):getThings()[1]:getId()"}},
    "resource_balance": {"event": "onResourcesBalanceChange", "args": ["value", None, "resource_type"]},
    "bestiary_charms_data": {"event": "onUpdateBestiaryCharmsData", "args": [""]},
    "container_update_item": {"state": {"item.item_id":
                                        "g_game.getContainer({container_id}):getItem({slot}):getId()"}},
    "tile_add_thing": {"state": {"thing.item_id": "(function() for _, t in ipairs(g_map.getTile({position}):getThings()) "
                                                  "do if t:getId() == {thing.item_id} then return t:getId() end end end)()"}},
    "player_basic_data": {"state": {"premium": "player:isPremium()", "vocation": "player:getVocation()"}},
    "creature_health": {"state": {"health_percent": "g_map.getCreatureById({creature_id}):getHealthPercent()"}},
    "creature_speed": {"state": {"speed": "g_map.getCreatureById({creature_id}):getSpeed()",
                                 "base_speed": "g_map.getCreatureById({creature_id}):getBaseSpeed()"}},
    "creature_skulls": {"state": {"skull": "g_map.getCreatureById({creature_id}):getSkull()"}},
    "creature_shields": {"state": {"shield": "g_map.getCreatureById({creature_id}):getShield()"}},
    "creature_outfit": {"state": {"outfit.look_type": "g_map.getCreatureById({creature_id}):getOutfit().type",
                                  "outfit.head": "g_map.getCreatureById({creature_id}):getOutfit().head",
                                  "outfit.feet": "g_map.getCreatureById({creature_id}):getOutfit().feet"}},
}

# The client's parser -> the reference's name, where the two word one message differently (names are
# compared without their underscores and case).
SAME_MESSAGE: dict[str, str] = {
    "skipOpcode85": "missile_short_record",  # the short record that 0x85 is with the missiles' own message
}

# The events the client raises only in a state of the session that the readings' fixture, a dispatcher
# without a connection, does not have: where the client raised nothing the event is not looked for, but
# the body is still read against the reference; where it raised the event its arguments are compared.
STATEFUL_EVENTS: dict[str, str] = {
    "onPingBack": "raised only for the answer to an outstanding ping, and only when the round trip changed",
    "onUnjustifiedPointsChange": "raised after the action check (a connected session), when a counter changed",
    "onOpenPvpSituationsChange": "raised after the action check (a connected session), when the count changed",
    "onWorldLightChange": "raised only when the light changed: the profiles after the first find it set",
}

# The parsers that skip the rest of the server message by design (no layout is known for what follows):
# the trailer that marks a whole read is skipped with it, so their read is checked by the warning they log.
SKIPS_REST: dict[str, str] = {
    "parseTaskBoardData": "no layout for the records of subtype",
    "parseOpenWheelWindow": "no layout for the wheel window",
}


def feature(n):
    return lambda p: p.has(n)


# The requests, each a Lua chunk as a module would write it, with the messages it must send as
# (reference name, fields): a function of the profile where the fields change with it. "gate": where it
# gives false nothing may be sent; "refusal": the text the client then logs.

ANY = "<any value>"  # the field must be there; its value is the session's, not the call's
HERE = {"x": 100, "y": 200, "z": 7}
THERE = {"x": 101, "y": 202, "z": 6}
NOWHERE = {"x": 65535, "y": 65535, "z": 255}
SAY, PRIVATE, CHANNEL = 1, 5, 7  # the session's message modes of a talk


def talk(mode, text, **fields):
    return lambda p: [("send_talk", dict(fields, message_mode=mode, text=text))]


# An item on the tile HERE under a newer one, as a module gets it from the map; a creature known by id.
ON_MAP = ("local coins = Item.create(103) coins:setCount(30) g_map.addThing(coins, {x = 100, y = 200, z = 7}, -1) "
          "g_map.addThing(Item.create(108), {x = 100, y = 200, z = 7}, -1) "
          "local bob = Creature.create() bob:setId(77) ")


def _call(id, chunk, sends, **rest):
    return dict(rest, id=id, chunk=chunk, sends=sends)


CALLS: list[dict] = [
    _call("talk", "g_game.talk('hello')", talk(SAY, "hello")),
    _call("talk 255 bytes", "g_game.talk(string.rep('a', 255))", talk(SAY, "a" * 255)),
    _call("talk 256 bytes", "g_game.talk(string.rep('a', 256))", [], gate=lambda p: False,
          refusal="message too large"),
    _call("talk empty", "g_game.talk('')", [], gate=lambda p: False),
    _call("talk channel", "g_game.talkChannel(7, 513, 'hi')", talk(CHANNEL, "hi", channel_id=513)),
    _call("talk private", "g_game.talkPrivate(5, 'Bob', 'psst')", talk(PRIVATE, "psst", receiver="Bob")),
    _call("turn", "g_game.turn(1) g_game.turn(0) g_game.turn(2) g_game.turn(3)",
          [("send_turn_east", {}), ("send_turn_north", {}), ("send_turn_south", {}), ("send_turn_west", {})]),
    _call("force walk", "for d = 0, 7 do g_game.forceWalk(d) end",
          [(f"send_walk_{d}", {}) for d in ("north", "east", "south", "west", "north_east", "south_east",
                                            "south_west", "north_west")]),
    _call("auto walk", "g_game.autoWalk({1, 2, 2, 7}, g_game.getLocalPlayer():getPosition())",
          [("send_auto_walk", {"directions": [1, 2, 2, 7]})]),
    _call("vip groups", "g_game.editVipGroups(1, 0, 'Friends') g_game.editVipGroups(2, 3, 'Foes') "
          "g_game.editVipGroups(3, 3, '')",
          [("send_edit_vip_groups", {"action": 1, "name": "Friends"}),
           ("send_edit_vip_groups", {"action": 2, "group_id": 3, "name": "Foes"}),
           ("send_edit_vip_groups", {"action": 3, "group_id": 3})]),
    _call("stop", "g_game.stop()", [("send_stop", {})]),
    _call("look", ON_MAP + "g_game.look(coins, false)",
          [("send_look", {"position": HERE, "item_id": 103, "stack_position": 1})]),
    # From the battle list; up to protocol 960 a creature is looked at on its tile.
    _call("look creature", ON_MAP + "g_game.look(bob, true)",
          lambda p: [("send_look_creature", {"creature_id": 77})] if p.protocol_version > 960
          else [("send_look", {"position": NOWHERE, "item_id": 0x63, "stack_position": 255})]),
    _call("move", ON_MAP + "g_game.move(coins, {x = 101, y = 202, z = 6}, 12)",
          [("send_move", {"position": HERE, "item_id": 103, "stack_position": 1, "to_position": THERE,
                          "count": 12})]),
    _call("rotate", ON_MAP + "g_game.rotate(coins)",
          [("send_rotate_item", {"position": HERE, "item_id": 103, "stack_position": 1})]),
    _call("wrap", ON_MAP + "g_game.wrap(coins)",
          [("send_wrapable_item", {"position": HERE, "item_id": 103, "stack_position": 1})]),
    _call("use with creature", ON_MAP + "g_game.useWith(coins, bob)",
          [("send_use_on_creature", {"position": HERE, "item_id": 103, "stack_position": 1, "creature_id": 77})]),
    _call("use", ON_MAP + "g_game.use(coins)",
          [("send_use_item", {"position": HERE, "item_id": 103, "stack_position": 1, "index": ANY})]),
    _call("open container", "local bag = Item.create(104) g_map.addThing(bag, {x = 100, y = 200, z = 7}, -1) "
          "g_game.open(bag, nil)",
          [("send_use_item", {"position": HERE, "item_id": 104, "stack_position": ANY, "index": ANY})]),
    _call("use with item", ON_MAP + "local apple = Item.create(109) g_map.addThing(apple, {x = 101, y = 202, z = 6}, -1) "
          "g_game.useWith(coins, apple)",
          [("send_use_item_with", {"position": HERE, "item_id": 103, "stack_position": 1, "to_position": THERE,
                                   "to_item_id": 109, "to_stack_position": 0})]),
    # A tier where the item has a classification (known from the asset folder's types) and the tier
    # feature is on; the count otherwise.
    _call("equip", "g_game.equipItemId(116, 2) g_game.equipItemId(108, 3)",
          lambda p: [("send_equip_item", {"item_id": 116, "tier" if p.version >= 1281 else "count": 2}),
                     ("send_equip_item", {"item_id": 108, "count": 3})]),
    _call("task board", "g_game.bountyTaskAction(3, 7) g_game.bountyTaskAction(1, 300) g_game.bountyTaskAction(0, 9) "
          "g_game.weeklyTaskAction(1, 300) g_game.weeklyTaskAction(2, 9)",
          [("send_task_board_action", {"option": 2, "value": 3}),
           ("send_task_board_action", {"option": 5, "value": 300}), ("send_task_board_action", {"option": 3}),
           ("send_task_board_action", {"option": 8, "value": 300}), ("send_task_board_action", {"option": 1})]),
    _call("attack", ON_MAP + "g_game.attack(bob)",
          lambda p: [("send_attack", dict(creature_id=77, **({"sequence": ANY} if p.has(32) else {})))]),
    _call("follow", ON_MAP + "g_game.follow(bob)",
          lambda p: [("send_follow", dict(creature_id=77, **({"sequence": ANY} if p.has(32) else {})))]),
    _call("cancel attack and follow", "g_game.cancelAttackAndFollow()", [("send_cancel_attack_and_follow", {})]),
    _call("fight mode", "g_game.setChaseMode(1) g_game.setSafeFight(false) g_game.setFightMode(3)",
          lambda p: [("send_change_fight_modes", {"chase_mode": 1})] * 1
          + [("send_change_fight_modes", {"chase_mode": 1, "safe_fight": 0})]
          + [("send_change_fight_modes", dict(chase_mode=1, safe_fight=0, **({} if p.has(136) else {"fight_mode": 3})))]),
    _call("party", "g_game.partyInvite(70001) g_game.partyJoin(70002) g_game.partyRevokeInvitation(70003) "
          "g_game.partyPassLeadership(70004) g_game.partyLeave()",
          [("send_invite_to_party", {"creature_id": 70001}), ("send_join_party", {"creature_id": 70002}),
           ("send_revoke_invitation", {"creature_id": 70003}), ("send_pass_leadership", {"creature_id": 70004}),
           ("send_leave_party", {})]),
    _call("share experience", "g_game.partyShareExperience(true)",
          lambda p: [("send_share_experience", dict(active=1, **({"unknown": 0} if p.version <= 909 else {})))]),
    _call("party analyzer", "g_game.sendPartyAnalyzerReset() g_game.sendPartyAnalyzerPriceType() "
          "g_game.sendPartyAnalyzerPriceValue()",
          [("send_party_analyzer_action", {"action": a, "items": []}) for a in (0, 1, 2)]),
    _call("channels", "g_game.requestChannels() g_game.joinChannel(513) g_game.leaveChannel(514) "
          "g_game.closeNpcChannel() g_game.openOwnChannel()",
          [("send_request_channels", {}), ("send_join_channel", {"channel_id": 513}),
           ("send_leave_channel", {"channel_id": 514}), ("send_close_npc_channel", {}),
           ("send_open_own_channel", {})]),
    _call("own channel", "g_game.inviteToOwnChannel('Ann') g_game.excludeFromOwnChannel('Bea') "
          "g_game.openPrivateChannel('Cid')",
          [("send_invite_to_own_channel", {"name": "Ann"}), ("send_exclude_from_own_channel", {"name": "Bea"}),
           ("send_open_private_channel", {"receiver": "Cid"})]),
    _call("rule violations", "g_game.openRuleViolation('Ann') g_game.closeRuleViolation('Bea') "
          "g_game.cancelRuleViolation()",
          [("send_open_rule_violation", {"reporter": "Ann"}), ("send_close_rule_violation", {"reporter": "Bea"}),
           ("send_cancel_rule_violation", {})]),
    _call("report rule violation", "g_game.reportRuleViolation('Ann', 4, 2, 'rude', 'hey', 513, true)",
          [("send_rule_violation", {"target": "Ann", "reason": 4, "action": 2, "comment": "rude",
                                    "statement": "hey", "statement_id": 513, "ip_banishment": 1})]),
    _call("bug report", "g_game.reportBug('broken')",
          lambda p: [("send_bug_report", dict(comment="broken", **({"category": 3} if p.protocol_version >= 1001 else {})))]),
    _call("debug report", "g_game.debugReport('a1', 'b2', 'c3', 'd4')",
          [("send_debug_report", {"a": "a1", "b": "b2", "c": "c3", "d": "d4"})]),
    _call("outfit window", "g_game.requestOutfit()", [("send_request_outfit", {})]),
    _call("change outfit", "g_game.changeOutfit({type = 130, head = 78, body = 69, legs = 58, feet = 76, addons = 3, "
          "mount = 368})",
          lambda p: [("send_change_outfit", dict(look_type=130, head=78, body=69, legs=58, feet=76,
                                                 **({"addons": 3} if p.has(44) else {}),
                                                 **({"mount": 368} if p.has(12) else {})))]),
    _call("mount", "g_game.mount(true)", [("send_mount_status", {"mount": 1})], gate=feature(12),
          refusal="ProtocolGame::sendMountStatus does not support the current protocol."),
    _call("npc trade", ON_MAP + "g_game.inspectNpcTrade(coins) g_game.buyItem(coins, 20, true, false) "
          "g_game.sellItem(Item.create(108), 7, true) g_game.closeNpcTrade()",
          [("send_inspect_npc_trade", {"item_id": 103, "count": 30}),
           ("send_buy_item", {"item_id": 103, "sub_type": 30, "amount": 20, "ignore_capacity": 1,
                              "buy_with_backpack": 0}),
           ("send_sell_item", {"item_id": 108, "sub_type": ANY, "amount": 7, "ignore_equipped": 1}),
           ("send_close_npc_trade", {})]),
    _call("trade", ON_MAP + "g_game.requestTrade(coins, bob) g_game.inspectTrade(true, 3) g_game.acceptTrade() "
          "g_game.rejectTrade()",
          [("send_request_trade", {"position": HERE, "item_id": 103, "stack_position": 1, "creature_id": 77}),
           ("send_inspect_trade", {"counter_offer": 1, "index": 3}), ("send_accept_trade", {}),
           ("send_reject_trade", {})]),
    _call("edit text", "g_game.editText(16909060, 'note') g_game.editList(9, 2, 'list')",
          [("send_edit_text", {"window_id": 16909060, "text": "note"}),
           ("send_edit_list", {"list_type": 2, "window_id": 9, "text": "list"})]),
    _call("quests", "g_game.requestQuestLog() g_game.requestQuestLine(1234)",
          [("send_request_quest_log", {}), ("send_request_quest_line", {"quest_id": 1234})]),
    _call("modal dialog", "g_game.answerModalDialog(70000, 2, 3)",
          [("send_answer_modal_dialog", {"dialog_id": 70000, "button": 2, "choice": 3})]),
    _call("browse field", "g_game.browseField({x = 100, y = 200, z = 7})",
          [("send_browse_field", {"position": HERE})], gate=feature(58)),
    _call("aware range", "g_game.changeMapAwareRange(9, 7)",
          [("send_change_map_aware_range", {"x_range": 9, "y_range": 7})], gate=feature(30)),
    _call("seek in container", "g_game.seekInContainer(3, 500)",
          lambda p: [("send_seek_in_container", dict(container_id=3, index=500,
                                                     **({"zero_byte": 0} if p.has(113) else {})))],
          gate=feature(40)),
    _call("gm teleport", "g_game.sendGmTeleport({x = 101, y = 202, z = 6})",
          [("send_gm_teleport", {"position": THERE})]),
    _call("offline training", "g_game.sendStartOfflineTraining(4) g_game.sendTutorialChangeVocation(2)",
          [("send_start_offline_training", {"skill": 4}), ("send_tutorial_change_vocation", {"vocation": 2})]),
    _call("quick loot lists", "g_game.requestQuickLootBlackWhiteList(1, 2, {103, 116})",
          [("send_quick_loot_black_whitelist", {"type": 1, "item_ids": [103, 116]})]),
    _call("quick loot", ON_MAP + "g_game.sendQuickLoot(1, coins)",
          lambda p: [("send_quick_loot", dict(position=HERE, item_id=103, stack_position=1,
                                              **({"variant": 1} if p.version >= 1332 else {})))]),
    _call("container quick loot", "g_game.openContainerQuickLoot(2, 5, {x = 100, y = 200, z = 7}, 104, 1, true)",
          [("send_open_container_quick_loot", {"action": 2, "category": 5, "position": HERE, "item_id": 104,
                                               "stack_position": 1})]),
    _call("item info", "local flask = Item.create(105) flask:setCount(5) g_game.requestItemInfo(flask, 2)",
          [("send_request_item_info", {"value": 2, "item_id": 105, "sub_type": 5})]),
    _call("inspection", "g_game.inspectionNormalObject({x = 100, y = 200, z = 7}) g_game.inspectionObject(1, 116, 2) "
          "g_game.inspectCharacter(70001, 1)",
          [("send_inspection_normal_object", {"zero_byte": 0, "position": HERE}),
           ("send_inspection_object", {"type": 1, "item_id": 116, "count": 2}),
           ("send_inspect_character", {"type": 1, "creature_id": 70001})]),
    _call("open store", "g_game.openStore(1, 'Mounts')",
          [("send_open_store", {"service_type": 1, "category": "Mounts"})], gate=feature(75)),
    _call("store requests", "g_game.requestStoreOffers('Mounts', 'Fast', 1, 2) g_game.sendRequestStorePremiumBoost() "
          "g_game.sendRequestUsefulThings(5) g_game.sendRequestStoreOfferById(70000, 1, 2) "
          "g_game.sendRequestStoreSearch('axe', 1, 2)",
          [("send_request_store_offers", {"sub_type": 2, "category": "Mounts", "sub_category": "Fast",
                                          "sort_order": 1, "service_type": 2}),
           ("send_request_store_premium_boost", {"sub_type": 1, "value": 1}),
           ("send_request_useful_things", {"sub_type": 3, "offer_id": 5}),
           ("send_request_store_offer_by_id", {"sub_type": 4, "offer_id": 70000, "sort_order": 1,
                                               "service_type": 2}),
           ("send_request_store_search", {"sub_type": 5, "text": "axe", "sort_order": 1, "service_type": 2})]),
    _call("store home", "g_game.sendRequestStoreHome()", [("send_request_store_home", {"value": ANY})]),
    _call("buy store offer", "g_game.buyStoreOffer(70000, 1, 'Rex', 2, 'home')",
          [("send_buy_store_offer", {"offer_id": 70000, "product_type": 1, "name": "Rex", "byte": 2,
                                     "text": "home"})]),
    _call("coins", "g_game.transferCoins('Bob', 250) g_game.openTransactionHistory(20) "
          "g_game.requestTransactionHistory(3, 20)",
          [("send_transfer_coins", {"recipient": "Bob", "amount": 250}),
           ("send_open_transaction_history", {"entries_per_page": 20}),
           ("send_request_transaction_history", {"page": 3, "entries_per_page": 20})]),
    _call("market", "g_game.leaveMarket() g_game.createMarketOffer(1, 116, 2, 5, 123456789012, 1) "
          "g_game.createMarketOffer(0, 103, 0, 6, 70000, 0) "
          "g_game.cancelMarketOffer(70000, 9) g_game.acceptMarketOffer(70001, 10, 4)",
          lambda p: [("send_market_leave", {}),
                     # The axe's classification is known from the asset folder's types only.
                     ("send_market_create_offer", dict(offer_type=1, item_id=116, amount=5, price=123456789012,
                                                       anonymous=1, **({"tier": 2} if p.version >= 1281 else {}))),
                     ("send_market_create_offer", {"offer_type": 0, "item_id": 103, "amount": 6, "price": 70000,
                                                   "anonymous": 0}),
                     ("send_market_cancel_offer", {"timestamp": 70000, "counter": 9}),
                     ("send_market_accept_offer", {"timestamp": 70001, "counter": 10, "amount": 4})]),
    _call("market browse", "g_game.browseMarket(3, 116, 2)",
          lambda p: [("send_market_browse", {"browse_id": 3} if p.version <= 1250
                      else {"browse_type": 3, "item_id": 116, "tier": 2})]),
    _call("prey", "g_game.preyAction(1, 2, 500) g_game.preyRequest()",
          [("send_prey_action", {"slot": 1, "action": 2, "option": 0, "value": 500}), ("send_prey_request", {})]),
    _call("soulseal", "g_game.soulsealFightAction(300)", [("send_soulseal_fight_action", {"value": 300})]),
    _call("forge", "g_game.openPortableForgeRequest() g_game.forgeRequest(1, true, 116, 2, 108, true, false) "
          "g_game.sendForgeBrowseHistoryRequest(3)",
          [("send_open_portable_forge", {}),
           ("send_forge_request", {"action_type": 1, "convergence": 1, "first_item": 116, "first_tier": 2,
                                   "second_item": 108, "improve_chance": 1, "tier_loss_reduction": 0}),
           ("send_forge_browse_history_request", {"page": 3})]),
    _call("imbuement", "g_game.applyImbuement(2, 70000, true) g_game.clearImbuement(1) g_game.closeImbuingWindow() "
          "g_game.imbuementDurations(true)",
          lambda p: [("send_apply_imbuement", dict(slot=2, imbuement_id=70000,
                                                   **({"protection_charm": 1} if p.version <= 1509 else {}))),
                     ("send_clear_imbuement", {"slot": 1}), ("send_close_imbuing_window", {}),
                     ("send_imbuement_durations", {"is_open": 1})]),
    _call("select imbuement", "g_game.selectImbuementItem(116, {x = 100, y = 200, z = 7}, 1) "
          "g_game.selectImbuementScroll()",
          [("send_select_imbuement", {"type": 1, "position": HERE, "item_id": 116, "stack_position": 1}),
           ("send_select_imbuement", {"type": 2, "position": NOWHERE, "item_id": 0, "stack_position": 0})]),
    _call("stash", "g_game.stashWithdraw(103, 50, 1) g_game.stashStowItem({x = 100, y = 200, z = 7}, 103, 5, 1, 2)",
          [("send_stash_withdraw", {"action": 3, "item_id": 103, "count": 50, "stack_position": 1}),
           ("send_stash_action", {"action": 2, "position": HERE, "item_id": 103, "stack_position": 1,
                                  "count": 5})]),
    _call("highscores", "g_game.requestHighscore(1, 2, 70000, 'Vorlen', 3, 4, 513, 20)",
          [("send_highscore_info", {"action": 1, "category": 2, "vocation": 70000, "world": "Vorlen",
                                    "world_type": 3, "battle_eye": 4, "page": 513, "entries_per_page": 20})]),
    _call("bestiary", "g_game.requestBestiary() g_game.requestBestiaryOverview('Rat', true, {1, 2}) "
          "g_game.requestBestiarySearch(42) g_game.BuyCharmRune(1, 2, 300)",
          [("send_request_bestiary", {}),
           ("send_request_bestiary_overview", {"flag": 1, "race_ids": [1, 2], "name": "Rat"}),
           ("send_request_bestiary_search", {"race_id": 42}),
           ("send_buy_charm_rune", {"action": 1, "charm_id": 2, "race_id": 300})]),
    _call("character info", "g_game.requestCharacterInfo(70001, 2, 10, 3)",
          [("send_cyclopedia_request_character_info", {"player_id": 70001, "type": 2, "entries_per_page": 10,
                                                       "page": 3})]),
    _call("house auction", "g_game.sendCyclopediaHouseAuction(1, 2, 3, 500, 'x')",
          [("send_cyclopedia_house_auction", {"type": 1, "house_id": 2, "time": 3, "value_3": 0, "value_4": 0,
                                              "text": "x", "text_2": "", "value_5": 0, "bid": 500})]),
    _call("bosstiary", "g_game.requestBosstiaryInfo() g_game.requestBossSlootInfo() "
          "g_game.requestBossSlotAction(2, 70000) g_game.sendStatusTrackerBestiary(300, true)",
          [("send_request_bosstiary_info", {}), ("send_request_boss_slot_info", {}),
           ("send_request_boss_slot_action", {"action": 2, "race_id": 70000}),
           ("send_status_tracker_bestiary", {"race_id": 300, "status": 1})]),
    _call("rewards", "g_game.sendOpenRewardWall() g_game.requestOpenRewardHistory() "
          "g_game.requestGetRewardDaily(1, {[103] = 2})",
          [("send_open_reward_wall", {}), ("send_open_reward_history", {}),
           ("send_get_reward_daily", {"bonus_shrine": 1, "items": [{"item_id": 103, "count": 2}]})]),
    _call("tracker quest log", "g_game.sendRequestTrackerQuestLog({513, 514}, 1, 2, 3)",
          lambda p: [("send_request_tracker_quest_log", dict(mission_ids=[513, 514],
                                                             **({"bytes": [1, 2, 3]} if p.version > 1409 else {})))]),
    _call("wheel", "g_game.openWheel(70001)", [("send_open_wheel", {"player_id": 70001})]),
    _call("wheel points", "g_game.sendApplyWheelPoints({5, 6, 7}, 513, 0, 514, 0)",
          [("send_apply_wheel_points", {"slot_points": [5, 6, 7] + [0] * 33, "gems": {"green": 513, "aqua": 514},
                                        "end_byte": 0})]),
    _call("gem action", "g_game.gemAction(2, 513, 0) g_game.gemAction(4, 9, 3)",
          [("send_wheel_gem_action", {"action_type": 2, "param": 513}),
           ("send_wheel_gem_action", {"action_type": 4, "param": 9, "pos": 3})]),
    _call("weapon proficiency", "g_game.sendWeaponProficiencyAction(1, 116) "
          "g_game.sendWeaponProficiencyApply(116, {1, 2}, {3})",
          [("send_weapon_proficiency_action", {"action": 1, "item_id": 116}),
           ("send_weapon_proficiency_apply", {"action": 3, "item_id": 116, "first_list": [1, 2],
                                              "second_list": [3]})]),
    _call("exiva options", "g_game.sendExivaOptions(true, false, true, false, false, true, {'Ann'}, {}, {'Bea', 'Cid'}, {})",
          [("send_exiva_options", {"switches": [1, 0, 1, 0, 0, 1], "list_1": ["Ann"], "list_2": [],
                                   "list_3": ["Bea", "Cid"], "list_4": []})],
          # Only while the server allows them: the stand-in's login does from 1281, where the flag is sent.
          gate=lambda p: p.version >= 1281),
    # A VIP that is not on the list is not removed: nothing is sent for it.
    _call("typing", "local me = g_game.getLocalPlayer() me:setTyping(true) me:sendTyping() me:setTyping(false) "
          "me:sendTyping()",
          [("send_typing", {"typing": 1}), ("send_typing", {"typing": 0})]),
    _call("vip", "g_game.addVip('Ann') g_game.removeVip(70001)", [("send_add_vip", {"name": "Ann"})]),
    _call("extended opcode", "g_game.getProtocolGame():sendExtendedOpcode(5, 'x')", [], gate=lambda p: False,
          refusal="Unable to send extended opcode 5, extended opcodes are not enabled"),
]


def expected_messages(call: dict, profile) -> list:
    if "gate" in call and not call["gate"](profile):
        return []
    sends = call["sends"]
    return sends(profile) if callable(sends) else sends


def calls_json() -> list:
    return [{k: v for k, v in call.items() if k in ("id", "chunk", "profiles")} for call in CALLS]


# The disagreements that DISAGREEMENTS.md holds open, by the label of the comparison (a pattern of
# its parts joined by spaces: side, profile, message, what): the reason. Each must still fail.
KNOWN: dict[str, str] = {}


def known(key: tuple):
    label = " ".join(str(k) for k in key)
    for pattern, reason in KNOWN.items():
        if fnmatch.fnmatchcase(label, pattern):
            return reason
    return None
