// The map's path searches. findPath and findEveryPath run on the logic thread over the tiles and the
// minimap; findPathAsync takes a snapshot of the floor there and searches it on the thread pool,
// where it reads nothing of the map and the minimap only through its lock.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include <absl/container/flat_hash_map.h>

#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/exception.h>

#include <client/core/gameconfig.h>

#include "map.h"
#include "minimap.h"
#include "tile.h"

namespace {

// A total no route has reached yet.
constexpr float Unreached = 10000000.0f;

struct Node
{
    float cost { 0 };
    float totalCost { 0 };
    Position position;
    Node* previous { nullptr };
    // findPath: what a straight and a diagonal step onto the position cost, from its ground speed,
    // worked out when the position is first met.
    std::array<float, 2> stepCost { 0, 0 };
    int steps { 0 };
    int unseenRun { 0 };
    Qrv::Direction direction { Qrv::InvalidDirection };
};

// A search's nodes, which stay in place while it runs, and what it knows of each position it met:
// a node, closed without a node, or nothing yet. Positions are indexed in squares of 32 x 32 held
// in an open-addressing table; the last square of each of the four parities of square coordinates
// is kept at hand, as neighbours lie in at most four squares. A search that mostly stays near its
// start (findPath) may ask for a window around it, a plain array that answers first.
class NodeStore
{
public:
    NodeStore() = default;
    // With the window of WindowSide x WindowSide positions centred on the position.
    explicit NodeStore(const Position& centre)
        : m_window(std::make_unique<Slot[]>(WindowSide * WindowSide))
        , m_windowX(centre.x - WindowSide / 2)
        , m_windowY(centre.y - WindowSide / 2)
        , m_windowZ(centre.z)
    { }

    // One pointer a position: its node, none yet, or the mark of a closed position.
    struct Slot
    {
        Node* node { nullptr };
        bool closed() const { return node == &ClosedMark; }
        void close() { node = &ClosedMark; }
    };

    Slot& slot(const Position& position)
    {
        if (m_window) {
            const auto x = static_cast<uint32_t>(position.x - m_windowX);
            const auto y = static_cast<uint32_t>(position.y - m_windowY);
            if (x < WindowSide && y < WindowSide && position.z == m_windowZ) [[likely]]
                return m_window[y * WindowSide + x];
        }
        const auto squareX = static_cast<uint32_t>(position.x) >> Shift;
        const auto squareY = static_cast<uint32_t>(position.y) >> Shift;
        const uint64_t key
            = (static_cast<uint64_t>(squareX) << 32) | (static_cast<uint64_t>(squareY) << 8) | position.z;
        // A search near a corner of squares moves between four of them: each has its own entry.
        Recent& recent = m_recent[(squareX & 1) | (squareY & 1) << 1];
        if (key != recent.key || !recent.square) [[unlikely]]
            switchSquare(recent, key);
        return (*recent.square)[(position.y & Mask) * SquareSide + (position.x & Mask)];
    }
    Node* add(Slot& slot, const Node& node)
    {
        if (m_free == 0) [[unlikely]]
            grow();
        --m_free;
        slot.node = new (m_next++) Node(node);
        ++m_count;
        return slot.node;
    }
    Node* add(const Node& node) { return add(slot(node.position), node); }
    size_t size() const { return m_count; }

private:
    static constexpr int Shift = 5;
    static constexpr int SquareSide = 1 << Shift;
    static constexpr int Mask = SquareSide - 1;
    using Square = std::array<Slot, SquareSide * SquareSide>;

    struct Recent
    {
        uint64_t key { 0 };
        Square* square { nullptr };
    };

    [[gnu::noinline]] void switchSquare(Recent& recent, const uint64_t key)
    {
        std::unique_ptr<Square>& square = m_squares[key];
        if (!square)
            square = std::make_unique<Square>();
        recent.key = key;
        recent.square = square.get();
    }

    // Nodes live in chunks that double in size, never moved: a search of a few hundred nodes makes
    // one or two allocations, and one of thousands a handful.
    struct alignas(Node) NodeBytes
    {
        unsigned char bytes[sizeof(Node)];
    };
    static_assert(std::is_trivially_destructible_v<Node>);
    [[gnu::noinline]] void grow()
    {
        const size_t size = m_chunks.empty() ? FirstChunk : m_chunkSize * 2;
        m_chunks.push_back(std::make_unique_for_overwrite<NodeBytes[]>(size));
        m_chunkSize = size;
        m_next = reinterpret_cast<Node*>(m_chunks.back().get());
        m_free = size;
    }
    static constexpr size_t FirstChunk = 256;
    static constexpr uint32_t WindowSide = 64;

    static inline Node ClosedMark;

    std::vector<std::unique_ptr<NodeBytes[]>> m_chunks;
    Node* m_next { nullptr };
    size_t m_free { 0 };
    size_t m_chunkSize { 0 };
    size_t m_count { 0 };
    absl::flat_hash_map<uint64_t, std::unique_ptr<Square>> m_squares;
    std::array<Recent, 4> m_recent {};
    std::unique_ptr<Slot[]> m_window;
    int32_t m_windowX { 0 };
    int32_t m_windowY { 0 };
    uint8_t m_windowZ { 0 };
};

// The open list: entries keep the total they were pushed with, so a node improved later sits in the
// heap more than once and every entry is popped in order.
class OpenList
{
public:
    [[gnu::always_inline]] void push(Node* node, const float total)
    {
        m_heap.emplace_back(total, node);
        std::push_heap(m_heap.begin(), m_heap.end(), Greater {});
    }
    [[gnu::always_inline]] Node* pop()
    {
        std::pop_heap(m_heap.begin(), m_heap.end(), Greater {});
        Node* node = m_heap.back().second;
        m_heap.pop_back();
        return node;
    }
    bool empty() const { return m_heap.empty(); }

private:
    struct Greater
    {
        bool operator()(const std::pair<float, Node*>& a, const std::pair<float, Node*>& b) const
        {
            return a.first > b.first;
        }
    };
    std::vector<std::pair<float, Node*>> m_heap;
};

// Neighbour offsets in visiting order, x outer and y inner, with the direction of each step.
struct Step
{
    int dx;
    int dy;
    Qrv::Direction direction;
    bool diagonal;
};
constexpr Step Steps[8] = {
    { -1, -1, Qrv::NorthWest, true },
    { -1, 0, Qrv::West, false },
    { -1, 1, Qrv::SouthWest, true },
    { 0, -1, Qrv::North, false },
    { 0, 1, Qrv::South, false },
    { 1, -1, Qrv::NorthEast, true },
    { 1, 0, Qrv::East, false },
    { 1, 1, Qrv::SouthEast, true },
};

float distance(const Position& a, const Position& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// A neighbour the searches may step on: never a negative or out-of-map coordinate.
bool stepsInto(const Position& from, const Step& step, Position& to)
{
    to = Position(from.x + step.dx, from.y + step.dy, from.z);
    return to.x >= 0 && to.y >= 0 && to.x <= 65535 && to.y <= 65535;
}

std::string keyOf(const Position& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(static_cast<int>(p.z));
}

// What a search knows of a position from the map's tile, the minimap or neither.
struct Knowledge
{
    bool known { false };
    bool walkable { false };
    bool pathable { false };
    bool hasCreature { false };
    bool blockingCreature { false };
    uint8_t color { 0 };
    float cost { 100 };
};

Knowledge fromMinimap(const MinimapTile& tile)
{
    Knowledge k;
    k.known = (tile.flags & 7) != 0;
    k.pathable = (tile.flags & 2) == 0;
    k.walkable = (tile.flags & 4) == 0;
    k.color = tile.color;
    k.cost = tile.speed * 10.0f;
    return k;
}

// The goal test of both A* searches, made on the logic thread: the tile must exist and be walkable
// where the map is aware, and the minimap must not call it unwalkable elsewhere. A search that may
// enter unwalkable positions may end on one (a lever, a closed door): the tile need only exist.
bool acceptsGoal(const Map& map, const Position& goal, const bool ignoreCreatures, const bool allowNonWalkable)
{
    if (map.isAwareOfPosition(goal)) {
        const TilePtr& tile = map.getTile(goal);
        return tile && (allowNonWalkable || tile->isWalkable(ignoreCreatures));
    }
    return allowNonWalkable || (g_minimap.getTile(goal).flags & 4) == 0;
}

// The integers of an option, "x,y,z" and the like; a piece that is not an optional "-" followed
// by digits is a cast error for the whole call.
std::vector<int> integersOf(const std::string_view text)
{
    std::vector<int> values;
    if (text.empty())
        return values;
    size_t begin = 0;
    while (true) {
        const size_t end = text.find(',', begin);
        const std::string_view piece = text.substr(begin, end == std::string_view::npos ? end : end - begin);
        const std::string_view digits = piece.starts_with('-') ? piece.substr(1) : piece;
        if (digits.empty()
            || !std::all_of(digits.begin(), digits.end(), [](const char c) { return c >= '0' && c <= '9'; }))
            stdext::throw_cast_exception();
        int value = 0;
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc() || ptr != piece.data() + piece.size())
            stdext::throw_cast_exception();
        values.push_back(value);
        if (end == std::string_view::npos)
            break;
        begin = end + 1;
    }
    return values;
}

// A tile of the floor as the asynchronous search sees it: its cost and whether it may be entered.
struct SnapshotTile
{
    Position position;
    float cost;
    bool open;
};

std::vector<Qrv::Direction> collectPath(const Node* goal, const bool dropUnseen)
{
    std::vector<Qrv::Direction> path;
    for (const Node* node = goal; node && node->previous; node = node->previous) {
        // A route through positions nobody has seen is only known from the last seen one on.
        if (dropUnseen && node->unseenRun != 0)
            path.clear();
        else
            path.push_back(node->direction);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

PathFindResultPtr searchSnapshot(const Position& start, const Position& goal, const bool goalAccepted,
    const std::vector<SnapshotTile>& snapshot, const float diagonalFactor)
{
    auto result = std::make_shared<PathFindResult>();
    result->start = start;
    result->destination = goal;
    if (start == goal) {
        result->status = Qrv::PathFindResultSamePosition;
        return result;
    }
    if (start.z != goal.z || !goalAccepted)
        return result;

    NodeStore nodes;
    for (const SnapshotTile& tile : snapshot) {
        Node node;
        node.position = tile.position;
        node.cost = tile.cost;
        node.totalCost = tile.open ? Unreached : 0.0f;
        nodes.add(node);
    }
    OpenList open;
    Node startNode;
    startNode.position = start;
    startNode.cost = 1;
    open.push(nodes.add(startNode), 0.0f);

    const float reach = distance(start, goal) + 10000.0f;
    int budget = 50000;
    while (!open.empty() && budget > 1) {
        Node* current = open.pop();
        --budget;
        if (current->position == goal) {
            result->path = collectPath(current, true);
            result->status = Qrv::PathFindResultOk;
            break;
        }
        if (distance(current->position, goal) > reach)
            continue;
        for (const Step& step : Steps) {
            Position next;
            if (!stepsInto(current->position, step, next))
                continue;
            NodeStore::Slot& slot = nodes.slot(next);
            if (slot.closed())
                continue;
            Node* neighbour = slot.node;
            if (!neighbour) {
                MinimapTile tile;
                g_minimap.readTile(next, tile);
                if ((tile.flags & 0x0e) != 0 && next != goal) {
                    slot.close();
                    continue;
                }
                const bool known = (tile.flags & 1) != 0;
                Node made;
                made.position = next;
                made.cost = known ? tile.speed * 10.0f : 2000.0f;
                made.totalCost = Unreached;
                made.steps = current->steps + 1;
                made.unseenRun = known ? 0 : 1;
                neighbour = nodes.add(slot, made);
            }
            if (neighbour->unseenRun > 50)
                continue;
            const float factor = step.diagonal ? diagonalFactor : 1.0f;
            const float candidate
                = current->totalCost + factor * neighbour->cost + factor * 50.0f * std::max(5.0f, distance(next, goal));
            if (neighbour->totalCost > candidate + 50.0f) {
                neighbour->totalCost = candidate;
                neighbour->previous = current;
                neighbour->direction = step.direction;
                neighbour->steps = current->steps + 1;
                if (neighbour->unseenRun != 0)
                    neighbour->unseenRun = current->unseenRun + 1;
                open.push(neighbour, candidate);
            }
        }
    }
    result->complexity = 50001 - budget;
    return result;
}

} // namespace

std::pair<std::vector<Qrv::Direction>, Qrv::PathFindResult> Map::findPath(
    const Position& start, const Position& goal, const int maxComplexity, const int flags) const
{
    std::pair<std::vector<Qrv::Direction>, Qrv::PathFindResult> result { {}, Qrv::PathFindResultNoWay };
    if (start == goal) {
        result.second = Qrv::PathFindResultSamePosition;
        return result;
    }
    if (start.z != goal.z) {
        result.second = Qrv::PathFindResultImpossible;
        return result;
    }
    const bool ignoreCreatures = (flags & Qrv::PathFindIgnoreCreatures) != 0;
    if (!acceptsGoal(*this, goal, ignoreCreatures, (flags & Qrv::PathFindAllowNonWalkable) != 0))
        return result;

    // Neighbours lie in at most four map blocks: the last block of each parity of block coordinates
    // is kept at hand.
    const std::vector<Floor>::size_type floor = start.z;
    struct RecentBlock
    {
        uint32_t key { 0 };
        const TileBlock* block { nullptr };
        bool known { false };
    };
    std::array<RecentBlock, 4> recentBlocks {};
    const auto tileAt = [&](const Position& p) -> const Tile* {
        if (floor >= m_floors.size())
            return nullptr;
        const uint32_t key = blockKey(p);
        RecentBlock& recent = recentBlocks[(p.x / BlockSize & 1) | (p.y / BlockSize & 1) << 1];
        if (!recent.known || key != recent.key) {
            const auto it = m_floors[floor].blocks.find(key);
            recent.block = it == m_floors[floor].blocks.end() ? nullptr : it->second.get();
            recent.key = key;
            recent.known = true;
        }
        return recent.block ? (*recent.block)[slotOf(p)].get() : nullptr;
    };
    // Every position of the search is on the start's floor: on the central floor awareness is the
    // range's rectangle, worked out once; other floors take the whole test.
    const bool centralFloor = start.z == m_centralPosition.z;
    const bool floorAware = start.z >= getFirstAwareFloor() && start.z <= getLastAwareFloor();
    const int awareLeft = m_centralPosition.x - m_awareRange.left;
    const int awareRight = m_centralPosition.x + m_awareRange.right;
    const int awareTop = m_centralPosition.y - m_awareRange.top;
    const int awareBottom = m_centralPosition.y + m_awareRange.bottom;
    const auto aware = [&](const Position& p) {
        if (!centralFloor)
            return isAwareOfPosition(p);
        return floorAware && awareLeft <= p.x && p.x <= awareRight && awareTop <= p.y && p.y <= awareBottom;
    };
    const auto know = [&](const Position& p) {
        if (!aware(p))
            return fromMinimap(g_minimap.getTile(p));
        Knowledge k;
        k.known = true;
        if (const Tile* tile = tileAt(p)) {
            uint16_t speed = 0;
            tile->describeForPath(ignoreCreatures, k.walkable, k.pathable, k.hasCreature, speed);
            k.cost = speed;
        }
        return k;
    };
    const bool creatureBlocks = (flags & (Qrv::PathFindAllowCreatures | Qrv::PathFindIgnoreCreatures)) == 0;

    NodeStore nodes(start);
    OpenList open;
    Node startNode;
    startNode.position = start;
    Node* current = nodes.add(startNode);
    const Node* best = nullptr;
    while (true) {
        if (nodes.size() > static_cast<size_t>(std::max(maxComplexity, 0))) {
            result.second = Qrv::PathFindResultTooFar;
            break;
        }
        if (current->position == goal) {
            if (!best || current->cost < best->cost)
                best = current;
            if (current->totalCost >= best->cost)
                break;
        } else {
            for (const Step& step : Steps) {
                Position next;
                if (!stepsInto(current->position, step, next))
                    continue;
                // The tiles do not change while the search runs: a position is judged once.
                NodeStore::Slot& slot = nodes.slot(next);
                if (slot.closed())
                    continue;
                Node* neighbour = slot.node;
                float stepCost = neighbour ? neighbour->stepCost[step.diagonal] : 0.0f;
                std::array<float, 2> stepCosts {};
                if (!neighbour) {
                    const Knowledge k = know(next);
                    const bool refused = next != goal
                        ? (!k.known ? (flags & Qrv::PathFindAllowNotSeenTiles) == 0
                                    : (k.hasCreature && creatureBlocks)
                                    || (!k.pathable && (flags & Qrv::PathFindAllowNonPathable) == 0)
                                    || (!k.walkable && (flags & Qrv::PathFindAllowNonWalkable) == 0))
                        : (k.known ? !k.walkable && (flags & Qrv::PathFindAllowNonWalkable) == 0
                                   : (flags & Qrv::PathFindAllowNotSeenTiles) == 0);
                    if (refused) {
                        slot.close();
                        continue;
                    }
                    stepCosts = { k.cost * 1.0f / 100.0f, k.cost * 3.0f / 100.0f };
                    stepCost = stepCosts[step.diagonal];
                }
                const float cost = stepCost + current->cost;
                if (neighbour && cost >= neighbour->cost)
                    continue;
                if (!neighbour) {
                    Node made;
                    made.position = next;
                    made.stepCost = stepCosts;
                    neighbour = nodes.add(slot, made);
                }
                neighbour->previous = current;
                neighbour->cost = cost;
                neighbour->totalCost = cost + distance(next, goal);
                neighbour->direction = step.direction;
                open.push(neighbour, neighbour->totalCost);
            }
        }
        if (open.empty())
            break;
        current = open.pop();
    }

    if (best) {
        result.first = collectPath(best, false);
        result.second = Qrv::PathFindResultOk;
    }
    return result;
}

Map::EveryPathResult Map::findEveryPath(
    const Position& start, int maxDistance, const std::map<std::string, std::string>& options) const
{
    const auto flag = [&options](const std::string& key) {
        const auto it = options.find(key);
        return it != options.end() && !it->second.empty() && it->second != "0";
    };
    const bool ignoreLastCreature = flag("ignoreLastCreature");
    const bool ignoreCreatures = flag("ignoreCreatures");
    const bool ignoreNonPathable = flag("ignoreNonPathable");
    const bool ignoreNonWalkable = flag("ignoreNonWalkable");
    const bool ignoreStairs = flag("ignoreStairs");
    const bool ignoreCost = flag("ignoreCost");
    const bool allowUnseen = flag("allowUnseen");
    const bool allowOnlyVisibleTiles = flag("allowOnlyVisibleTiles");
    const bool margin = options.contains("marginMin") || options.contains("marginMax");

    Position destination;
    bool hasDestination = false;
    if (const auto it = options.find("destination"); it != options.end()) {
        const std::vector<int> values = integersOf(it->second);
        if (values.size() == 3) {
            destination = Position(values[0], values[1], static_cast<uint8_t>(values[2]));
            hasDestination = true;
        }
    }
    Position fromPoint;
    int fromDistance = 0;
    bool limitFrom = false;
    if (const auto it = options.find("maxDistanceFrom"); it != options.end()) {
        const std::vector<int> values = integersOf(it->second);
        if (values.size() == 4) {
            fromPoint = Position(values[0], values[1], static_cast<uint8_t>(values[2]));
            fromDistance = values[3];
            limitFrom = fromPoint != Position() && fromDistance != 0;
        }
    }

    const auto know = [&](const Position& p) {
        Knowledge k;
        k.cost = 1000;
        if (isAwareOfPosition(p)) {
            if (const TilePtr& tile = getTile(p)) {
                k.known = true;
                k.walkable = tile->isWalkable(true);
                k.pathable = tile->isPathable();
                k.color = tile->getMinimapColorByte();
                k.blockingCreature = tile->hasBlockingCreature();
                k.cost = tile->getGroundSpeed();
            }
            return k;
        }
        if (allowOnlyVisibleTiles)
            return k;
        return fromMinimap(g_minimap.getTile(p));
    };

    EveryPathResult result;
    NodeStore nodes;
    OpenList open;
    const float diagonalFactor = static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed());
    Node startNode;
    startNode.position = start;
    open.push(nodes.add(startNode), 0.0f);
    while (!open.empty()) {
        Node* current = open.pop();
        const std::string currentKey = keyOf(current->position);
        result[currentKey] = { static_cast<int>(current->totalCost), current->steps,
            current->previous ? static_cast<int>(current->direction) : -1,
            current->previous ? keyOf(current->previous->position) : std::string() };

        if (hasDestination && current->position == destination) {
            if (!margin)
                break;
            maxDistance = std::min(maxDistance, current->steps + 4);
        }
        if (current->steps >= maxDistance)
            continue;

        for (const Step& step : Steps) {
            Position next;
            if (!stepsInto(current->position, step, next))
                continue;
            NodeStore::Slot& slot = nodes.slot(next);
            if (slot.closed())
                continue;
            Node* neighbour = slot.node;
            if (!neighbour) {
                const Knowledge k = know(next);
                const bool isDestination = hasDestination && next == destination;
                const bool stairs = k.color >= 210 && k.color <= 213;
                const bool tooFar = limitFrom && fromDistance < distance(next, fromPoint);
                const bool blocksWalk = !k.walkable && !ignoreNonWalkable;
                bool closed = !((k.known || allowUnseen) && (!stairs || k.pathable || ignoreStairs || isDestination));
                if (!closed) {
                    if (!k.pathable && !ignoreNonPathable)
                        closed = !(isDestination && !tooFar && !blocksWalk);
                    else
                        closed = tooFar || blocksWalk;
                }
                if (!closed && k.blockingCreature && !ignoreCreatures) {
                    closed = true;
                    // The creature's square is a goal one step on, but never a way through.
                    if (ignoreLastCreature) {
                        result[keyOf(next)] = { static_cast<int>(current->totalCost + 100), current->steps + 1,
                            static_cast<int>(step.direction), currentKey };
                    }
                }
                if (closed) {
                    slot.close();
                    continue;
                }
                Node made;
                made.position = next;
                made.cost = k.cost;
                made.totalCost = Unreached;
                made.previous = current;
                made.direction = step.direction;
                made.steps = current->steps + 1;
                made.unseenRun = k.known ? 0 : 1;
                neighbour = nodes.add(slot, made);
            }
            const float stepCost = ignoreCost ? 1.0f : neighbour->cost * (step.diagonal ? diagonalFactor : 1.0f);
            if (neighbour->totalCost > current->totalCost + stepCost) {
                neighbour->totalCost = current->totalCost + stepCost;
                neighbour->previous = current;
                neighbour->direction = step.direction;
                neighbour->steps = current->steps + 1;
                if (neighbour->unseenRun != 0)
                    neighbour->unseenRun = current->unseenRun + 1;
                open.push(neighbour, neighbour->totalCost);
            }
        }
    }
    return result;
}

void Map::findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const
{
    // Everything of the map and the configuration the search needs is read here, on the logic
    // thread (the goal test included, as it reads the aware range and a tile's stack): the task
    // sees only this snapshot and the minimap, whose lock guards it.
    auto snapshot = std::make_shared<std::vector<SnapshotTile>>();
    bool goalAccepted = false;
    if (start != goal && start.z == goal.z && start.z <= g_gameConfig.getMapMaxZ()) {
        goalAccepted = acceptsGoal(*this, goal, false, false);
        if (goalAccepted) {
            for (const TilePtr& tile : getTiles(static_cast<int8_t>(start.z))) {
                const Position& position = tile->getPosition();
                if (position == start)
                    continue;
                const bool open = (tile->isWalkable(false) && tile->isPathable()) || position == goal;
                snapshot->push_back({ position, static_cast<float>(tile->getGroundSpeed()), open });
            }
        }
    }
    const auto diagonalFactor = static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed());
    g_threadPool.detach_task("findPathAsync",
        [start, goal, goalAccepted, snapshot, diagonalFactor, callback = std::move(callback)]() mutable {
            PathFindResultPtr result = searchSnapshot(start, goal, goalAccepted, *snapshot, diagonalFactor);
            // The callback may hold script state: it is run and let go of on the logic thread.
            g_dispatcher.addEvent([callback = std::move(callback), result = std::move(result)] {
                if (callback)
                    callback(result);
            });
        });
}
