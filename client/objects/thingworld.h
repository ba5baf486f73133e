// What things ask of the map, the game session and the application, which live above them: the
// flags of the tile at a position (a wall's hooks turn what hangs on it), the map's table of pinned
// widgets, the game's open container of an id and its typing message, and how loaded the frame loop
// is and how large it draws texts. The map and the game register their answers at start-up; without
// them no tile has flags, no widget is pinned, no container is open, nothing is sent and the frame
// is never under load. The effect and missile opacities are the client layer's settings,
// kept here where the effects read them. Logic thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <client/core/position.h>
#include <framework/ui/declarations.h>

#include "declarations.h"

class ThingWorld
{
public:
    // The tile flags a hanging item reads: a wall with a hook to the south or to the east.
    static constexpr uint32_t TileHookEast = 1u << 15;
    static constexpr uint32_t TileHookSouth = 1u << 16;

    using TileFlags = std::function<uint32_t(const Position&)>;
    // A thing on the map took another type (an item's id, a creature's outfit).
    using TypeChange = std::function<void(const Thing&)>;
    using OpenContainer = std::function<ContainerPtr(int id)>;

    // The application's frame rate and switches as the timed objects weigh them.
    struct FrameLoad
    {
        bool optimized { false };
        bool forcedEffectOptimization { false };
        uint16_t fps { 0 };
        uint16_t maxFps { 0 };
        float staticTextScale { 1.0f };
        float animatedTextScale { 1.0f };
        float creatureInformationScale { 1.0f };
    };
    using Application = std::function<FrameLoad()>;
    // The map takes an expired effect or missile, or a text, off its lists.
    using RemoveThing = std::function<void(const ThingPtr&)>;
    using RemoveStaticText = std::function<void(const StaticTextPtr&)>;
    using RemoveAnimatedText = std::function<void(const AnimatedTextPtr&)>;
    // The map's table of widgets pinned over a tile or a thing; removing destroys the widget.
    using AttachWidget = std::function<void(const UIWidgetPtr&, const AttachableObjectPtr&)>;
    using DetachWidget = std::function<void(const UIWidgetPtr&)>;
    // The game tells the server whether the player is typing.
    using SendTyping = std::function<void(bool typing)>;
    // Effect sources 0 to 4 have their own opacity; missiles have one more.
    static constexpr int EffectKinds = 5;

    // An empty function takes the answer back.
    static void setTileFlags(TileFlags flags);
    static void setTypeChanges(TypeChange change);
    static void setOpenContainer(OpenContainer container);
    static void setApplication(Application application);
    static void setRemovals(RemoveThing thing, RemoveStaticText staticText, RemoveAnimatedText animatedText);
    static void setAttachedWidgets(AttachWidget attach, DetachWidget detach);
    static void setSendTyping(SendTyping send);

    static void removeThing(const ThingPtr& thing);
    static void removeStaticText(const StaticTextPtr& text);
    static void removeAnimatedText(const AnimatedTextPtr& text);
    static void addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& object);
    static void removeAttachedWidget(const UIWidgetPtr& widget);
    static void sendTyping(bool typing);

    // Told by a thing that stands on a tile's stack whenever its type changes.
    static void typeChanged(const Thing& thing);
    // 0 where there is no tile.
    static uint32_t getTileFlags(const Position& position);
    // Null for a container that is not open.
    static ContainerPtr getOpenContainer(int id);

    // The map's central position, which some sprites pick their patterns by.
    static void setCentralPosition(const Position& position);
    static const Position& getCentralPosition();

    static FrameLoad getFrameLoad();
    // Optimisation on and the frame rate below 58 and not above its maximum: timed things shorten.
    static bool isUnderLoad();

    // 1 for a kind outside 0..4.
    static float getEffectAlpha(int kind);
    static void setEffectAlpha(int kind, float alpha);
    static float getMissileAlpha();
    static void setMissileAlpha(float alpha);
};
