/*
 * Reads and writes trees of nodes in a byte stream, where marker bytes open and close a node and
 * an escape byte protects equal values in the data. A reader node keeps its start position; the
 * first value access copies its own bytes, unescaped and without those of its children, into a
 * buffer that the getters consume. getChildren scans the same range and creates a node per direct
 * child. The nodes share one stream, so each scan first seeks to its own start. The writer sends
 * bytes straight out and leaves it to the caller to match each node with endNode.
 */
#include "binarytree.h"

#include <cstring>
#include <limits>

#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

namespace {
constexpr uint8_t EscapeChar = 0xFD;
constexpr uint8_t NodeStart = 0xFE;
constexpr uint8_t NodeEnd = 0xFF;

bool needsEscape(const uint8_t byte)
{
    return byte == EscapeChar || byte == NodeStart || byte == NodeEnd;
}
} // namespace

// The stream must stand just behind the node's start marker, which makes the type byte the first
// byte of the data.
BinaryTree::BinaryTree(FileStreamPtr fin)
    : m_fin(std::move(fin))
    , m_startPos(m_fin->tell())
{ }

// Expects the start marker to be consumed already, hence depth 1. For the remaining bytes 01 FE 02
// FF FF the depth goes to 2, back to 1, then to 0.
void BinaryTree::skipNode()
{
    uint64_t depth = 1;
    while (depth > 0) {
        switch (m_fin->getU8()) {
            case EscapeChar:
                // Drops the escaped byte unseen, so an escaped FF does not close the node.
                m_fin->getU8();
                break;
            case NodeStart:
                ++depth;
                break;
            case NodeEnd:
                --depth;
                break;
            default:
                break;
        }
    }
}

void BinaryTree::readNodeData()
{
    // A position of zero or more marks the buffer as filled.
    if (m_pos >= 0)
        return;

    m_fin->seek(m_startPos);
    std::vector<uint8_t> data;
    for (;;) {
        const uint8_t byte = m_fin->getU8();
        if (byte == NodeEnd)
            break;
        if (byte == NodeStart)
            skipNode();
        else if (byte == EscapeChar)
            data.push_back(m_fin->getU8());
        else
            data.push_back(byte);
    }
    // Only a node read to its end counts as read, so a failed read can be retried.
    m_buffer = std::move(data);
    m_pos = 0;
}

BinaryTreeVec BinaryTree::getChildren()
{
    BinaryTreeVec children;
    m_fin->seek(m_startPos);
    for (;;) {
        const uint8_t byte = m_fin->getU8();
        if (byte == NodeEnd)
            break;
        if (byte == NodeStart) {
            // The child records the current stream position as its start, so it must be created
            // before skipNode moves on.
            children.emplace_back(std::make_shared<BinaryTree>(m_fin));
            skipNode();
        } else if (byte == EscapeChar) {
            m_fin->getU8();
        }
    }
    return children;
}

void BinaryTree::seek(const uint32_t pos)
{
    readNodeData();
    // The position just past the last byte is allowed; a value read from there throws.
    if (pos > m_buffer.size())
        throw stdext::exception("BinaryTree: seek failed");
    m_pos = static_cast<int32_t>(pos);
}

void BinaryTree::skip(const uint32_t len)
{
    readNodeData();
    // Added in 64 bits, as position 4 plus length 0xFFFFFFFF would wrap to 3 in 32 bits and pass
    // the test.
    if (static_cast<uint64_t>(m_pos) + len > m_buffer.size())
        throw stdext::exception("BinaryTree: seek failed");
    m_pos += static_cast<int32_t>(len);
}

template <typename T> T BinaryTree::getValue(const char* error)
{
    readNodeData();
    // The position never exceeds the buffer size, so this subtraction cannot wrap.
    if (m_buffer.size() - static_cast<size_t>(m_pos) < sizeof(T))
        throw stdext::exception(std::string(error));
    T value = 0;
    // Lowest byte first on any machine: 34 12 gives 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(m_buffer[m_pos + i]) << (8 * i));
    m_pos += sizeof(T);
    return value;
}

uint8_t BinaryTree::getU8()
{
    return getValue<uint8_t>("BinaryTree: getU8 failed");
}
uint16_t BinaryTree::getU16()
{
    return getValue<uint16_t>("BinaryTree: getU16 failed");
}
uint32_t BinaryTree::getU32()
{
    return getValue<uint32_t>("BinaryTree: getU32 failed");
}
uint64_t BinaryTree::getU64()
{
    return getValue<uint64_t>("BinaryTree: getU64 failed");
}

std::string BinaryTree::getString(uint16_t len)
{
    readNodeData();
    // Zero means that the length is stored in front of the text as 16 bits; any other value reads
    // exactly that many bytes.
    if (len == 0)
        len = getU16();
    if (m_buffer.size() - static_cast<size_t>(m_pos) < len)
        throw stdext::exception(std::string("BinaryTree: getString failed: string length exceeded buffer size."));
    std::string text(reinterpret_cast<const char*>(m_buffer.data() + m_pos), len);
    m_pos += len;
    return text;
}

BinaryTree::Point BinaryTree::getPoint()
{
    Point point;
    point.x = getU8();
    point.y = getU8();
    return point;
}

BinaryTreeWriter::BinaryTreeWriter(FileStreamPtr fout)
    : m_fout(std::move(fout))
{
    // Opens the root node with type 0, so the caller owes one endNode for it besides those for its
    // own nodes.
    m_fout->addU8(NodeStart);
    m_fout->addU8(0);
}

void BinaryTreeWriter::addEscaped(const uint8_t byte)
{
    // The value FE is written as FD FE, and the reader drops the FD.
    if (needsEscape(byte))
        m_fout->addU8(EscapeChar);
    m_fout->addU8(byte);
}

void BinaryTreeWriter::startNode(const uint8_t type)
{
    m_fout->addU8(NodeStart);
    addEscaped(type);
}

void BinaryTreeWriter::endNode()
{
    m_fout->addU8(NodeEnd);
}

void BinaryTreeWriter::addU8(const uint8_t value)
{
    addEscaped(value);
}

void BinaryTreeWriter::addU16(const uint16_t value)
{
    // Each byte is escaped by itself, low byte first: 0x12FF goes out as FD FF 12.
    addEscaped(static_cast<uint8_t>(value));
    addEscaped(static_cast<uint8_t>(value >> 8));
}

void BinaryTreeWriter::addU32(const uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        addEscaped(static_cast<uint8_t>(value >> shift));
}

void BinaryTreeWriter::addString(const std::string_view value)
{
    // The prefix has 16 bits, so 65535 bytes is the longest text. It counts bytes before escaping,
    // which is what getString sees in its buffer.
    if (value.size() > std::numeric_limits<uint16_t>::max())
        throw stdext::exception(std::string("too long string"));
    addU16(static_cast<uint16_t>(value.size()));
    for (const char c : value)
        addEscaped(static_cast<uint8_t>(c));
}

void BinaryTreeWriter::addPosition(const uint16_t x, const uint16_t y, const uint8_t z)
{
    addU16(x);
    addU16(y);
    addU8(z);
}

void BinaryTreeWriter::addPoint(const BinaryTree::Point& point)
{
    // Each coordinate is narrowed to one byte, so only 0 to 255 survives a round trip through
    // getPoint.
    addU8(static_cast<uint8_t>(point.x));
    addU8(static_cast<uint8_t>(point.y));
}
